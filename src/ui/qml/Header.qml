import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Rectangle {
    id: header
    required property var bridge
    color: WarmPalette.canvas
    implicitHeight: titles.implicitHeight + 42

    Column {
        id: titles
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.right: controls.left
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        ElidedText { width: parent.width; text: header.bridge.headerTitle; color: WarmPalette.paper; font.pixelSize: 21; font.weight: Font.DemiBold }
        ElidedText { width: parent.width; text: header.bridge.headerSubtitle; color: WarmPalette.secondary; font.pixelSize: 13; font.weight: Font.Medium }
    }

    Item {
        id: controls
        anchors.right: parent.right
        anchors.rightMargin: 26
        anchors.verticalCenter: parent.verticalCenter
        width: header.bridge.showsCancel ? cancelRow.width : scan.width
        height: Math.max(cancelRow.height, scan.height)

        Row {
            id: cancelRow
            objectName: "cancelRow"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            visible: header.bridge.showsCancel
            Spinner { size: 14; anchors.verticalCenter: parent.verticalCenter }
            ElidedText {
                objectName: "headerOperation"
                text: header.bridge.operationDescription
                // Half the header at most: the title keeps the rest.
                width: Math.min(implicitWidth, header.width / 2 - 120)
                color: WarmPalette.secondary
                font.pixelSize: 12
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
            ActionButton {
                objectName: "cancelButton"
                // "Cancelling…" and disabled from the click on, until the operation stops.
                text: header.bridge.cancelText
                enabled: header.bridge.cancelEnabled
                accessibleName: header.bridge.cancelEnabled ? "Cancel " + header.bridge.operationDescription : text
                onClicked: header.bridge.cancelOperation()
            }
        }

        ActionButton {
            id: scan
            objectName: "scanButton"
            visible: !header.bridge.showsCancel
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            enabled: !header.bridge.isBusy
            text: header.bridge.isScanning ? "Scanning..." : "Scan System"
            symbol: header.bridge.isScanning ? "" : "arrow.clockwise"
            busy: header.bridge.isScanning
            onClicked: header.bridge.scan()
        }
    }
}
