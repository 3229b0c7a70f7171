import QtQuick
import Tarnwick

// Read-only text that can be selected with the mouse or keyboard and copied.
TextEdit {
    id: text
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: false
    wrapMode: Text.Wrap
    textFormat: TextEdit.PlainText
    selectionColor: WarmPalette.alpha(WarmPalette.copper, 0.45)
    selectedTextColor: WarmPalette.paper
    Accessible.role: Accessible.StaticText
    Accessible.name: text.text
    // Read-only: Return, Enter and Escape belong to the window (they close a result).
    Keys.onShortcutOverride: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
            event.accepted = false
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
            event.accepted = false
    }

    /// Puts the whole text on the clipboard and leaves the selection as it was.
    function copyAll() {
        const start = selectionStart, end = selectionEnd
        selectAll()
        copy()
        select(start, end)
    }
}
