import QtQuick
import Tarnwick

// Read-only text that can be selected with the mouse or keyboard and copied. A long path wraps
// after one of its "/" rather than inside a name: a zero-width space follows each separator on
// screen, and never reaches the clipboard or a screen reader.
TextEdit {
    id: text
    /// What is shown and copied.
    property string content
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: false
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    textFormat: TextEdit.PlainText
    text: content.replace(/\//g, "/\u200B")
    selectionColor: WarmPalette.alpha(WarmPalette.copper, 0.45)
    selectedTextColor: WarmPalette.paper
    Accessible.role: Accessible.StaticText
    Accessible.name: text.content
    // Read-only: Return, Enter and Escape belong to the window (they close a result).
    Keys.onShortcutOverride: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
            event.accepted = false
        else if (event.matches(StandardKey.Copy))
            event.accepted = true
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape) {
            event.accepted = false
        } else if (event.matches(StandardKey.Copy)) {
            text.copyClean(text.selectedText)
            event.accepted = true
        }
    }

    // The clipboard gets the text without the wrapping marks.
    function copyClean(value) {
        clipboardHelper.text = value.replace(/\u200B/g, "")
        clipboardHelper.selectAll()
        clipboardHelper.copy()
    }
    /// Puts the whole text on the clipboard.
    function copyAll() { copyClean(content) }

    TextEdit { id: clipboardHelper; visible: false; textFormat: TextEdit.PlainText; Accessible.ignored: true }
}
