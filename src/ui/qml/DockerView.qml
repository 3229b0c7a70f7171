import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Item {
    id: view
    required property var bridge

    EmptyState {
        visible: !view.bridge.isDockerInstalled
        anchors.centerIn: parent
        symbol: "shippingbox.and.arrow.backward"
        title: "Docker CLI Not Found"
        detail: view.bridge.dockerStatusMessage
    }
    EmptyState {
        visible: view.bridge.isDockerInstalled && !view.bridge.dockerDaemonRunning
        anchors.centerIn: parent
        symbol: "exclamationmark.triangle"
        symbolColor: WarmPalette.alpha(WarmPalette.copper, 0.7)
        title: "Docker Daemon Unavailable"
        detail: view.bridge.dockerStatusMessage
    }

    Flickable {
        anchors.fill: parent
        visible: view.bridge.isDockerInstalled && view.bridge.dockerDaemonRunning
        contentHeight: lists.implicitHeight + 60
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
        Column {
            id: lists
            x: 30; y: 30
            width: parent.width - 72
            spacing: 10
            Text { text: view.bridge.dockerStatusMessage; color: WarmPalette.secondary; font.pixelSize: 13 }
            Text { text: "Containers (" + view.bridge.containers.count + ")"; color: WarmPalette.paper; font.pixelSize: 15; font.weight: Font.DemiBold }
            Rectangle {
                visible: view.bridge.containers.count === 0
                width: parent.width; height: 54; radius: 7; color: WarmPalette.row
                Text { x: 18; anchors.verticalCenter: parent.verticalCenter; text: "No Docker containers detected."; color: WarmPalette.secondary; font.pixelSize: 13 }
            }
            Repeater {
                model: view.bridge.containers
                delegate: ItemRow {
                    id: row
                    required property int index
                    required property string name
                    required property string image
                    required property string status
                    required property bool isRunning
                    width: lists.width
                    enabled: !view.bridge.isBusy
                    symbol: isRunning ? "shippingbox.fill" : "shippingbox"
                    symbolColor: isRunning ? WarmPalette.copper : WarmPalette.tertiary
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text { text: row.name; color: WarmPalette.paper; font.pixelSize: 14; font.weight: Font.DemiBold }
                        Row {
                            spacing: 8
                            Text { text: row.image; width: Math.min(implicitWidth, 150); elide: Text.ElideRight; color: WarmPalette.tertiary; font.pixelSize: 11; font.weight: Font.Medium }
                            Text { text: row.status; color: row.isRunning ? WarmPalette.copper : WarmPalette.tertiary; font.pixelSize: 10; font.bold: true }
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        ActionButton {
                            visible: row.isRunning
                            text: "Stop"; symbol: "stop.fill"
                            foreground: WarmPalette.canvas; fill: WarmPalette.copper; border: "transparent"
                            onClicked: view.bridge.stopContainer(row.index)
                        }
                        ActionButton {
                            text: "Delete"; symbol: "trash.fill"; foreground: WarmPalette.danger
                            onClicked: view.bridge.requestDeleteContainer(row.index)
                        }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: WarmPalette.tertiary }
            Text { text: "Images (" + view.bridge.images.count + ")"; color: WarmPalette.paper; font.pixelSize: 15; font.weight: Font.DemiBold }
            Text {
                text: "Image sizes are virtual and layers may be shared. Their sum is not guaranteed reclaimable disk space."
                color: WarmPalette.tertiary; font.pixelSize: 11; width: parent.width; wrapMode: Text.Wrap
            }
            Row {
                visible: view.bridge.dockerImageWarning !== ""
                spacing: 6
                Icon { symbol: "exclamationmark.triangle.fill"; size: 12; color: WarmPalette.copper }
                Text { text: view.bridge.dockerImageWarning; color: WarmPalette.copper; font.pixelSize: 12; font.weight: Font.Medium; width: lists.width - 30; wrapMode: Text.Wrap }
            }
            Rectangle {
                visible: view.bridge.images.count === 0
                width: parent.width; height: 54; radius: 7; color: WarmPalette.row
                Text { x: 18; anchors.verticalCenter: parent.verticalCenter; text: "No Docker images detected."; color: WarmPalette.secondary; font.pixelSize: 13 }
            }
            Repeater {
                model: view.bridge.images
                delegate: ItemRow {
                    id: imageRow
                    required property int index
                    required property string title
                    required property string shortID
                    required property string size
                    required property string usage
                    required property string usageBadge
                    required property bool canRemove
                    required property string removeTooltip
                    width: lists.width
                    enabled: !view.bridge.isBusy
                    symbol: "square.stack.3d.up.fill"
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 120
                        spacing: 4
                        Text { text: imageRow.title; width: parent.width; maximumLineCount: 2; elide: Text.ElideMiddle; wrapMode: Text.Wrap; color: WarmPalette.paper; font.pixelSize: 14; font.weight: Font.DemiBold }
                        Row {
                            spacing: 8
                            Text { text: imageRow.shortID; color: WarmPalette.tertiary; font.pixelSize: 11; font.weight: Font.Medium }
                            Text { text: imageRow.size; color: WarmPalette.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
                            Text {
                                text: imageRow.usageBadge; font.pixelSize: 10; font.bold: true
                                color: imageRow.usage === "unused" ? WarmPalette.copper : imageRow.usage === "inUse" ? WarmPalette.secondary : WarmPalette.tertiary
                            }
                        }
                    }
                    ActionButton {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Remove"; symbol: "trash.fill"
                        enabled: imageRow.canRemove
                        foreground: imageRow.canRemove ? WarmPalette.danger : WarmPalette.tertiary
                        ToolTip.visible: hovered
                        ToolTip.text: imageRow.removeTooltip
                        onClicked: view.bridge.requestRemoveImage(imageRow.index)
                    }
                }
            }
        }
    }
}
