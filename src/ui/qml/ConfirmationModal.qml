import QtQuick
import Tarnwick

Column {
    id: modal
    required property var bridge
    spacing: 18
    width: parent ? parent.width : 404

    Icon { symbol: "exclamationmark.triangle.fill"; size: 34; color: WarmPalette.copper; anchors.horizontalCenter: parent.horizontalCenter }
    Text {
        objectName: "modalTitle"
        text: modal.bridge.modalTitle
        color: WarmPalette.paper; font.pixelSize: 20; font.bold: true
        width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
    }
    Text {
        text: modal.bridge.modalMessage
        color: WarmPalette.secondary; font.pixelSize: 13
        width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
    }
    Text {
        text: "Type this code manually to authorize the action:"
        color: WarmPalette.paper; font.pixelSize: 12; font.weight: Font.DemiBold
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        objectName: "confirmationCode"
        text: modal.bridge.confirmationCode
        color: WarmPalette.paper; font.pixelSize: 26; font.bold: true; font.family: "monospace"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: modal.bridge.confirmationCodeAccessibleName
    }
    CodeField { id: codeField; bridge: modal.bridge; anchors.horizontalCenter: parent.horizontalCenter }
    Text {
        text: "Paste and drag-and-drop are disabled."
        color: WarmPalette.tertiary; font.pixelSize: 11
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Row {
        spacing: 12
        anchors.horizontalCenter: parent.horizontalCenter
        ActionButton {
            objectName: "cancelConfirmationButton"
            text: "Cancel"
            onClicked: modal.bridge.dismissModal()
        }
        ActionButton {
            objectName: "confirmButton"
            text: modal.bridge.actionTitle
            foreground: WarmPalette.canvas
            fill: WarmPalette.danger
            border: "transparent"
            enabled: modal.bridge.canConfirm
            onClicked: modal.bridge.confirm()
        }
    }
    Component.onCompleted: codeField.forceActiveFocus()
}
