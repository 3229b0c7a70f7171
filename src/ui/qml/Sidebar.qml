import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Rectangle {
    id: sidebar
    required property var bridge
    width: 198
    color: WarmPalette.sidebar

    Column {
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: 30
        spacing: 22

        Column {
            spacing: 2
            Text { text: "Tarnwick"; color: WarmPalette.paper; font.pixelSize: 19; font.weight: Font.DemiBold }
            Text { text: "SYSTEM UTILITY"; color: WarmPalette.tertiary; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1.2 }
        }

        Column {
            width: parent.width
            spacing: 4
            Repeater {
                model: sidebar.bridge.tabs
                delegate: Rectangle {
                    id: item
                    required property string identifier
                    required property string title
                    required property string symbol
                    required property bool isSelected
                    width: parent.width
                    height: 32
                    radius: 7
                    color: isSelected ? WarmPalette.selected : (hover.hovered ? WarmPalette.row : "transparent")
                    Accessible.role: Accessible.Button
                    Accessible.name: item.title
                    HoverHandler { id: hover }
                    TapHandler { onTapped: sidebar.bridge.selectTab(item.identifier) }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 8
                        spacing: 8
                        Icon {
                            symbol: item.symbol
                            width: 20; height: 20
                            color: item.isSelected ? WarmPalette.copper : WarmPalette.tertiary
                        }
                        Text {
                            text: item.title
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 13
                            font.weight: item.isSelected ? Font.DemiBold : Font.Normal
                            color: item.isSelected ? WarmPalette.paper : WarmPalette.secondary
                        }
                    }
                }
            }
        }
    }

    Column {
        // Only an installed copy can remove itself; a build folder has nothing to offer here.
        visible: sidebar.bridge.canSelfUninstall
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 8
        Text { text: "ABOUT THIS APP"; color: WarmPalette.tertiary; font.pixelSize: 10; font.weight: Font.DemiBold; font.letterSpacing: 1.0 }
        ActionButton {
            objectName: "uninstallTarnwickButton"
            width: parent.width
            text: "Uninstall Tarnwick"
            symbol: "trash.slash.fill"
            foreground: WarmPalette.danger
            fill: WarmPalette.alpha(WarmPalette.danger, 0.07)
            border: WarmPalette.alpha(WarmPalette.danger, 0.4)
            bold: false
            enabled: !sidebar.bridge.isBusy
            onClicked: sidebar.bridge.requestSelfUninstall()
        }
    }
}
