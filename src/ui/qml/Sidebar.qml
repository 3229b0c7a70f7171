import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Rectangle {
    id: sidebar
    required property var bridge
    width: 198
    color: WarmPalette.sidebar

    Column {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        anchors.topMargin: 30
        spacing: 22

        Column {
            spacing: 2
            Text { text: "Tarnwick"; color: WarmPalette.paper; font.pixelSize: 19; font.weight: Font.DemiBold }
            Text { text: "SYSTEM UTILITY"; color: WarmPalette.tertiary; font.pixelSize: 10; font.weight: Font.Medium; font.letterSpacing: 1.2 }
        }
    }

    Flickable {
        id: tabList
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.topMargin: 22
        anchors.bottom: about.visible ? about.top : parent.bottom
        anchors.bottomMargin: 16
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentHeight: tabs.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DarkScrollBar {}
        Column {
            id: tabs
            width: tabList.width
            spacing: 4
            Repeater {
                model: sidebar.bridge.tabs
                // A tab button, so that it reads as a page tab with its selected state.
                delegate: TabButton {
                    id: item
                    required property string identifier
                    required property string title
                    required property string symbol
                    required property bool isSelected
                    objectName: "tab-" + identifier
                    width: tabs.width
                    height: 32
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    checkable: false
                    padding: 0
                    Accessible.role: Accessible.PageTab
                    Accessible.name: item.title
                    Accessible.selectable: true
                    Accessible.selected: item.isSelected
                    onClicked: sidebar.bridge.selectTab(item.identifier)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    background: Rectangle {
                        radius: 7
                        color: item.isSelected ? (item.pressed ? Qt.darker(WarmPalette.selected, 1.1) : WarmPalette.selected)
                             : item.pressed ? Qt.darker(WarmPalette.row, 1.1)
                             : item.hovered ? WarmPalette.row : "transparent"
                        FocusRing { visible: item.visualFocus; gap: -2 }
                    }
                    contentItem: Row {
                        leftPadding: 8
                        spacing: 8
                        Icon {
                            symbol: item.symbol
                            size: 13
                            width: 20; height: 20
                            anchors.verticalCenter: parent.verticalCenter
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
        id: about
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
            weight: Font.Medium
            enabled: !sidebar.bridge.isBusy
            onClicked: sidebar.bridge.requestSelfUninstall()
        }
    }
}
