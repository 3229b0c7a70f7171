import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Item {
    id: view
    required property var bridge

    ListView {
        id: lines
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: toolbar.top
        anchors.margins: 24
        spacing: 8
        clip: true
        model: view.bridge.logs
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
        delegate: Row {
            required property string line
            spacing: 6
            Text { text: ">"; color: WarmPalette.copper; font.family: "monospace"; font.pixelSize: 12 }
            Text { text: parent.line; color: WarmPalette.paper; font.family: "monospace"; font.pixelSize: 12; width: lines.width - 30; wrapMode: Text.WrapAnywhere }
        }
    }
    Text {
        visible: view.bridge.logs.count === 0
        x: 24; y: 24
        text: "Awaiting activity..."
        color: WarmPalette.tertiary
        font.pixelSize: 13
    }

    // A translucent panel of our own stands where a platform material backdrop would.
    Rectangle {
        id: toolbar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 60
        color: WarmPalette.alpha(WarmPalette.sidebar, 0.92)
        ActionButton {
            objectName: "clearConsoleButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Clear Console"; symbol: "trash"
            foreground: WarmPalette.secondary
            onClicked: view.bridge.clearConsole()
        }
    }
}
