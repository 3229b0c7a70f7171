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
    // Tooltips and the stock controls take the warm dark palette, not the light default.
    palette.toolTipBase: WarmPalette.row
    palette.toolTipText: WarmPalette.paper
    palette.window: WarmPalette.sidebar
    palette.windowText: WarmPalette.paper
    palette.base: WarmPalette.canvas
    palette.text: WarmPalette.paper
    palette.button: WarmPalette.row
    palette.buttonText: WarmPalette.paper
    palette.highlight: WarmPalette.alpha(WarmPalette.copper, 0.45)
    palette.highlightedText: WarmPalette.paper
    palette.mid: WarmPalette.alpha(WarmPalette.tertiary, 0.5)
    palette.dark: WarmPalette.alpha(WarmPalette.tertiary, 0.35)
    palette.light: WarmPalette.selected

    // Behind an open modal the window is a picture of itself: the live controls are hidden, so a
    // screen reader finds only the modal, and the picture keeps the dimmed view of what is behind.
    property bool backdropShown: false
    Connections {
        target: window.bridge
        function onModalChanged() {
            if (!window.bridge.modalOpen) {
                window.backdropShown = false
                backdrop.source = ""
            } else if (!window.backdropShown) {
                content.grabToImage((grabbed) => {
                    if (!window.bridge.modalOpen) return
                    backdrop.source = grabbed.url
                    window.backdropShown = true
                })
            }
        }
    }
    Image {
        id: backdrop
        objectName: "modalBackdrop"
        anchors.fill: parent
        visible: window.backdropShown
        cache: false
        Accessible.ignored: true
    }

    Item {
        id: content
        objectName: "windowContent"
        anchors.fill: parent
        enabled: !window.bridge.modalOpen
        visible: !window.backdropShown

        Sidebar { id: sidebar; bridge: window.bridge; anchors.top: parent.top; anchors.bottom: parent.bottom }
        Rectangle { id: line; anchors.left: sidebar.right; width: 1; height: parent.height; color: WarmPalette.alpha(WarmPalette.tertiary, 0.2) }
        Item {
            id: main
            anchors.left: line.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            Header { id: header; bridge: window.bridge; width: parent.width }
            Rectangle { id: divider; anchors.top: header.bottom; width: parent.width; height: 1; color: WarmPalette.alpha(WarmPalette.tertiary, 0.2) }
            SearchBar {
                id: searchBar
                bridge: window.bridge
                anchors.top: divider.bottom
                width: parent.width
                visible: window.bridge.searchable
                height: visible ? implicitHeight : 0
            }
            Item {
                anchors.top: searchBar.bottom
                // The floating panel gets its own room: it covers no row.
                anchors.topMargin: busyPanel.visible ? busyPanel.height + 12 : 0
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

            // Below the header's divider, so the header's description, Cancel and scan button stay
            // visible and usable. It takes no pointer input: the list under it still scrolls.
            Rectangle {
                id: busyPanel
                objectName: "busyPanel"
                visible: window.bridge.showsBusyPanel
                anchors.top: searchBar.bottom
                anchors.right: parent.right
                anchors.topMargin: 12
                anchors.rightMargin: 26
                width: Math.min(busyRow.implicitWidth + 36, main.width - 52)
                height: busyRow.implicitHeight + 24
                radius: 10
                color: WarmPalette.alpha(Qt.lighter(WarmPalette.row, 1.25), 0.96)
                z: 2
                Row {
                    id: busyRow
                    anchors.centerIn: parent
                    spacing: 10
                    Spinner { size: 16; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: window.bridge.operationDescription
                        width: Math.min(implicitWidth, main.width - 52 - 36 - 26)
                        elide: Text.ElideRight
                        color: WarmPalette.paper; font.pixelSize: 13; font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Shadow { target: busyPanel; radius: 10; opacity0: 0.33; cornerRadius: 10; offsetY: 2 }
        }
    }

    Rectangle {
        id: overlay
        objectName: "modalOverlay"
        anchors.fill: parent
        visible: window.bridge.modalOpen
        color: Qt.rgba(0, 0, 0, 0.62)
        // Nothing under the overlay reacts to the pointer: no hover, tooltip, wheel or click.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: (wheel) => { wheel.accepted = true }
        }
        Shadow { target: card; radius: 24; opacity0: 0.5; cornerRadius: 14; offsetY: 10 }
        Rectangle {
            id: card
            objectName: "modalCard"
            readonly property int margin: 24
            readonly property real contentRoom: window.height - 2 * margin - 56
            anchors.centerIn: parent
            // Grows with the window, so a plan's paths are cut only where the window is narrow.
            width: Math.min(Math.max(460, window.width * 0.55), 980, window.width - 2 * margin)
            Accessible.role: Accessible.Dialog
            Accessible.name: window.bridge.modalTitle
            // Never taller than the window: the modal's middle part scrolls instead.
            height: Math.min(cardContent.implicitHeight + 56, window.height - 2 * margin)
            color: WarmPalette.sidebar
            radius: 14
            border.width: 1
            border.color: WarmPalette.alpha(WarmPalette.tertiary, 0.22)
            Loader {
                id: cardContent
                x: 28; y: 28
                width: card.width - 56
                height: card.height - 56
                active: window.bridge.modalOpen
                sourceComponent: window.bridge.confirmationOpen ? confirmation : result
            }
        }
    }

    Component { id: confirmation; ConfirmationModal { bridge: window.bridge; maximumHeight: card.contentRoom } }
    Component { id: result; ResultModal { bridge: window.bridge; maximumHeight: card.contentRoom } }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: window.bridge.modalOpen && !window.bridge.confirmationOpen
        onActivated: window.bridge.dismissModal()
    }
    // Escape closes either modal; a result has nothing more to decide.
    Shortcut {
        sequence: "Escape"
        enabled: window.bridge.modalOpen
        onActivated: window.bridge.dismissModal()
    }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: Qt.quit() }
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: !window.bridge.modalOpen && !window.bridge.isBusy
        onActivated: window.bridge.scan()
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: !window.bridge.modalOpen && window.bridge.searchable
        onActivated: searchBar.focusSearch()
    }
    // A text field that has the focus keeps its own Delete and Ctrl+A.
    Shortcut {
        sequence: "Delete"
        enabled: !window.bridge.modalOpen && window.bridge.selectedTab === "apps" && window.bridge.canUninstallSelected
        onActivated: window.bridge.requestUninstallSelected()
    }
    Shortcut {
        sequence: "Ctrl+A"
        enabled: !window.bridge.modalOpen && window.bridge.selectedTab === "apps" && !window.bridge.isBusy
        onActivated: window.bridge.selectAllApps()
    }
}
