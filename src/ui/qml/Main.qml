import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window
    required property var bridge
    width: 950
    height: 700
    minimumWidth: 900
    minimumHeight: 650
    visible: true
    title: "Tarnwick - Environment Cleaner"
    color: WarmPalette.canvas

    Item {
        id: content
        anchors.fill: parent
        enabled: !window.bridge.modalOpen
        Accessible.ignored: window.bridge.modalOpen

        Sidebar { id: sidebar; bridge: window.bridge; anchors.top: parent.top; anchors.bottom: parent.bottom }
        Rectangle { id: line; anchors.left: sidebar.right; width: 1; height: parent.height; color: WarmPalette.alpha(WarmPalette.tertiary, 0.2) }
        Item {
            anchors.left: line.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            Header { id: header; bridge: window.bridge; width: parent.width }
            Rectangle { id: divider; anchors.top: header.bottom; width: parent.width; height: 1; color: WarmPalette.alpha(WarmPalette.tertiary, 0.2) }
            Item {
                anchors.top: divider.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                // One view per tab, each kept while hidden so that it keeps its scroll position.
                Repeater {
                    model: window.bridge.tabs
                    delegate: Loader {
                        required property url view
                        required property bool isSelected
                        anchors.fill: parent
                        visible: isSelected
                        Component.onCompleted: setSource(view, { bridge: window.bridge })
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "busyPanel"
        visible: window.bridge.showsBusyPanel
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        width: busyRow.implicitWidth + 36
        height: busyRow.implicitHeight + 24
        radius: 10
        color: WarmPalette.alpha(WarmPalette.row, 0.96)
        Row {
            id: busyRow
            anchors.centerIn: parent
            spacing: 10
            Spinner { size: 16; anchors.verticalCenter: parent.verticalCenter }
            Text { text: window.bridge.operationDescription; color: WarmPalette.paper; font.pixelSize: 13; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Rectangle {
        objectName: "modalOverlay"
        anchors.fill: parent
        visible: window.bridge.modalOpen
        color: Qt.rgba(0, 0, 0, 0.62)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }  // nothing behind it is reachable
        Rectangle {
            id: card
            anchors.centerIn: parent
            width: 460
            height: cardContent.implicitHeight + 56
            color: WarmPalette.sidebar
            radius: 14
            border.width: 1
            border.color: WarmPalette.alpha(WarmPalette.tertiary, 0.22)
            Loader {
                id: cardContent
                x: 28; y: 28
                width: card.width - 56
                active: window.bridge.modalOpen
                sourceComponent: window.bridge.confirmationOpen ? confirmation : result
            }
        }
    }

    Component { id: confirmation; ConfirmationModal { bridge: window.bridge } }
    Component { id: result; ResultModal { bridge: window.bridge } }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: window.bridge.modalOpen && !window.bridge.confirmationOpen
        onActivated: window.bridge.dismissModal()
    }
    Shortcut {
        sequence: "Escape"
        enabled: window.bridge.confirmationOpen
        onActivated: window.bridge.dismissModal()
    }
}
