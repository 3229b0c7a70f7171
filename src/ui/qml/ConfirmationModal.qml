import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Column {
    id: modal
    required property var bridge
    // The most the card leaves for this column; the message scrolls when everything does not fit.
    property real maximumHeight: Infinity
    spacing: 18
    width: parent ? parent.width : 404
    readonly property real middleRoom: maximumHeight - (symbol.height + title.height + prompt.height
        + code.height + codeField.height + note.height + buttons.height + 8 * spacing)
    // The plan takes most of the middle; the message the rest.
    readonly property real messageRoom: middleRoom - (planList.visible ? planList.height : 0)

    Icon { id: symbol; symbol: "exclamationmark.triangle.fill"; size: 34; color: WarmPalette.copper; anchors.horizontalCenter: parent.horizontalCenter }
    Text {
        id: title
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "modalTitle"
        text: modal.bridge.modalTitle
        color: WarmPalette.paper; font.pixelSize: 20; font.bold: true
        width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText; maximumLineCount: 3; elide: Text.ElideRight
    }
    Flickable {
        id: messageScroll
        objectName: "confirmationMessageScroll"
        width: parent.width
        height: Math.min(message.implicitHeight, Math.max(40, modal.messageRoom))
        contentHeight: message.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DarkScrollBar {}
        TextEdit {
            id: message
            objectName: "confirmationMessage"
            text: modal.bridge.modalMessage
            x: 6
            width: messageScroll.width - 12  // room for the scroll bar
            readOnly: true; selectByMouse: true; activeFocusOnTab: false; textFormat: TextEdit.PlainText
            color: WarmPalette.secondary; font.pixelSize: 13
            selectionColor: WarmPalette.alpha(WarmPalette.copper, 0.45); selectedTextColor: WarmPalette.paper
            wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
        }
    }
    PlanList {
        id: planList
        bridge: modal.bridge
        width: parent.width
        maximumHeight: Math.max(96, modal.middleRoom * 0.7)
    }
    Text {
        id: prompt
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: "Type this code manually to authorize the action:"
        color: WarmPalette.paper; font.pixelSize: 12; font.weight: Font.DemiBold
        width: Math.min(implicitWidth, parent.width); wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        id: code
        Accessible.role: Accessible.StaticText
        objectName: "confirmationCode"
        text: modal.bridge.confirmationCode
        color: WarmPalette.paper; font.pixelSize: 26; font.bold: true; font.family: "monospace"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: modal.bridge.confirmationCodeAccessibleName
    }
    CodeField { id: codeField; bridge: modal.bridge; anchors.horizontalCenter: parent.horizontalCenter }
    Text {
        id: note
        Accessible.name: text
        objectName: "codeNote"
        // A full-length code that is not the one shown says so where the eye is.
        text: modal.bridge.codeMismatch !== "" ? modal.bridge.codeMismatch : "Paste and drag-and-drop are disabled."
        Accessible.role: modal.bridge.codeMismatch !== "" ? Accessible.AlertMessage : Accessible.StaticText
        color: modal.bridge.codeMismatch !== "" ? WarmPalette.danger : WarmPalette.tertiary
        font.pixelSize: modal.bridge.codeMismatch !== "" ? 12 : 11
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Row {
        id: buttons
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
            // The danger colour on its own tint.
            foreground: WarmPalette.danger
            fill: WarmPalette.alpha(WarmPalette.danger, 0.16)
            border: WarmPalette.alpha(WarmPalette.danger, 0.45)
            enabled: modal.bridge.canConfirm
            onClicked: modal.bridge.confirm()
        }
    }
    Component.onCompleted: codeField.forceActiveFocus()
}
