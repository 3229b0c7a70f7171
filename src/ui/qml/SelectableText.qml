import QtQuick
import Tarnwick

// Read-only text that can be selected with the mouse or keyboard and copied. A long path wraps
// after one of its "/" rather than inside a name: a zero-width space follows each separator on
// screen, and never reaches the clipboard or a screen reader. A wrapped line goes on indented
// under its start, so each line of the content still reads as one.
TextEdit {
    id: text
    /// What is shown and copied.
    property string content
    /// How far a wrapped line's continuation is set in.
    property real hangingIndent: 18
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: false
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    textFormat: TextEdit.RichText
    text: paragraphs(content)

    // Each line of `value` as a paragraph with a hanging indent, its characters escaped.
    function paragraphs(value) {
        const style = "margin-top:0; margin-bottom:0; white-space:pre-wrap; margin-left:" + hangingIndent +
                      "px; text-indent:-" + hangingIndent + "px"
        return value.split("\n").map(line => "<p style=\"" + style + "\">" +
            line.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\//g, "/\u200B") +
            "</p>").join("")
    }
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
        clipboardHelper.text = value.replace(/\u200B/g, "").replace(/\u2029/g, "\n")
        clipboardHelper.selectAll()
        clipboardHelper.copy()
    }
    /// Puts the whole text on the clipboard.
    function copyAll() { copyClean(content) }

    TextEdit { id: clipboardHelper; visible: false; textFormat: TextEdit.PlainText; Accessible.ignored: true }
}
