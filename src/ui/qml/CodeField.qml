import QtQuick
import Tarnwick

// The manual code field. It is not a text editor: it has no clipboard, drop, selection-paste,
// context menu or input-method route at all. Each key press goes to the bridge, which lets in a
// single typed digit at a time under the code entry rules.
Rectangle {
    id: field
    required property var bridge
    objectName: "codeField"
    width: 210
    height: 30
    radius: 5
    color: WarmPalette.canvas
    border.width: 1
    border.color: activeFocus ? WarmPalette.copper : WarmPalette.alpha(WarmPalette.tertiary, 0.5)
    focus: true
    activeFocusOnTab: true
    Accessible.role: Accessible.EditableText
    Accessible.name: "Type the eight digit confirmation code manually"

    Keys.onPressed: (event) => {
        event.accepted = true
        const shift = (event.modifiers & Qt.ShiftModifier) !== 0
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) { field.bridge.confirm(); return }
        if (event.key === Qt.Key_Escape) { field.bridge.dismissModal(); return }
        if (event.key === Qt.Key_Backspace) { field.bridge.deleteCodeBackward(); return }
        if (event.key === Qt.Key_Delete) { field.bridge.deleteCodeForward(); return }
        if (event.key === Qt.Key_Left) { field.bridge.moveCodeCursor(-1, shift); return }
        if (event.key === Qt.Key_Right) { field.bridge.moveCodeCursor(1, shift); return }
        // Shortcuts (Ctrl+V, Shift+Insert and the like) never bring text in.
        if (event.key === Qt.Key_Insert) return
        if ((event.modifiers & (Qt.ControlModifier | Qt.MetaModifier | Qt.AltModifier)) !== 0) return
        field.bridge.typeCode(event.text)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons  // a middle click pastes nothing; any click only focuses
        onPressed: field.forceActiveFocus()
    }

    Text {
        id: digits
        anchors.centerIn: parent
        text: field.bridge.confirmationInput
        color: WarmPalette.paper
        font.family: "monospace"
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    TextMetrics { id: before; font: digits.font; text: field.bridge.confirmationInput.substring(0, field.bridge.confirmationCursor) }
    Rectangle {
        visible: field.activeFocus
        width: 1.5
        height: 20
        color: WarmPalette.copper
        anchors.verticalCenter: parent.verticalCenter
        x: (field.width - digits.implicitWidth) / 2 + before.advanceWidth
    }
}
