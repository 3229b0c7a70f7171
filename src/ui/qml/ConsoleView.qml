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
        topMargin: 24
        bottomMargin: 24
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: view.bridge.logs
        // In the right padding, clear of the lines.
        ScrollBar.vertical: DarkScrollBar { rightPadding: 10 }
        delegate: Row {
            required property string line
            x: 24
            width: lines.width - 48
            spacing: 6
            Text { Accessible.role: Accessible.StaticText; Accessible.name: text; id: prompt; text: ">"; color: WarmPalette.copper; font.family: "monospace"; font.pixelSize: 12 }
            // Lines break between words; a path longer than the line breaks anywhere.
            SelectableText {
                content: parent.line; color: WarmPalette.paper; font.family: "monospace"; font.pixelSize: 12
                width: parent.width - prompt.width - parent.spacing
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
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
