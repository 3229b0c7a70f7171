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
        id: flick
        objectName: "dockerLists"
        anchors.fill: parent
        visible: view.bridge.isDockerInstalled && view.bridge.dockerDaemonRunning
        contentHeight: lists.implicitHeight + 60
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // In the right padding, clear of the rows.
        ScrollBar.vertical: DarkScrollBar { rightPadding: 12 }
        Column {
            id: lists
            x: 30; y: 30
            width: flick.width - 60
            spacing: 10
            Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: view.bridge.dockerStatusMessage; width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText; color: WarmPalette.secondary; font.pixelSize: 13 }
            Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: "Containers (" + view.bridge.containers.count + ")"; color: WarmPalette.paper; font.pixelSize: 15; font.weight: Font.DemiBold }
            Rectangle {
                visible: view.bridge.containers.count === 0
                width: parent.width; height: 54; radius: 7; color: WarmPalette.row
                Text { Accessible.role: Accessible.StaticText; Accessible.name: text; x: 18; anchors.verticalCenter: parent.verticalCenter; text: "No Docker containers detected."; color: WarmPalette.secondary; font.pixelSize: 13 }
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
                    required property int source
                    width: lists.width
                    symbol: isRunning ? "shippingbox.fill" : "shippingbox"
                    symbolColor: isRunning ? WarmPalette.copper : WarmPalette.tertiary
                    ElidedText {
                        objectName: "containerName"
                        width: parent.width
                        text: row.name; color: WarmPalette.paper; font.pixelSize: 14; font.weight: Font.DemiBold
                    }
                    Row {
                        width: parent.width
                        spacing: 8
                        ElidedText {
                            objectName: "containerImage"
                            text: row.image
                            width: Math.min(implicitWidth, 150, parent.width - statusBadge.width - 8)
                            elide: Text.ElideMiddle
                            color: WarmPalette.tertiary; font.pixelSize: 11; font.weight: Font.Medium
                        }
                        ElidedText {
                            id: statusBadge
                            text: row.status
                            width: Math.min(implicitWidth, parent.width / 2)
                            color: row.isRunning ? WarmPalette.copper : WarmPalette.tertiary; font.pixelSize: 10; font.bold: true
                        }
                    }
                    buttons: [
                        ActionButton {
                            visible: row.isRunning
                            enabled: !view.bridge.isBusy
                            text: "Stop"; symbol: "stop.fill"; weight: Font.Bold
                            accessibleName: "Stop " + row.name
                            foreground: WarmPalette.canvas; fill: WarmPalette.copper; border: "transparent"
                            onClicked: view.bridge.stopContainer(row.source)
                        },
                        ActionButton {
                            enabled: !view.bridge.isBusy
                            text: "Delete"; symbol: "trash.fill"; weight: Font.Bold; foreground: WarmPalette.danger
                            accessibleName: "Delete " + row.name
                            onClicked: view.bridge.requestDeleteContainer(row.source)
                            Keys.onDeletePressed: view.bridge.requestDeleteContainer(row.source)
                        }
                    ]
                }
            }
            Item {
                objectName: "dockerDivider"
                width: parent.width
                height: 17
                Rectangle { y: 8; width: parent.width; height: 1; color: WarmPalette.tertiary }
            }
            Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: "Images (" + view.bridge.images.count + ")"; color: WarmPalette.paper; font.pixelSize: 15; font.weight: Font.DemiBold }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Image sizes are virtual and layers may be shared. Their sum is not guaranteed reclaimable disk space."
                color: WarmPalette.tertiary; font.pixelSize: 11; width: parent.width; wrapMode: Text.Wrap
            }
            Row {
                visible: view.bridge.dockerImageWarning !== ""
                spacing: 6
                Icon { symbol: "exclamationmark.triangle.fill"; size: 12; color: WarmPalette.copper }
                Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: view.bridge.dockerImageWarning; textFormat: Text.PlainText; color: WarmPalette.copper; font.pixelSize: 12; font.weight: Font.Medium; width: lists.width - 30; wrapMode: Text.Wrap }
            }
            Rectangle {
                visible: view.bridge.images.count === 0
                width: parent.width; height: 54; radius: 7; color: WarmPalette.row
                Text { Accessible.role: Accessible.StaticText; Accessible.name: text; x: 18; anchors.verticalCenter: parent.verticalCenter; text: "No Docker images detected."; color: WarmPalette.secondary; font.pixelSize: 13 }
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
                    required property string createdText
                    required property int source
                    width: lists.width
                    symbol: "square.stack.3d.up.fill"
                    Text {
                        id: imageTitle
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        objectName: "imageTitle"
                        // At most two lines, cut in the middle: the tag's end is the telling part.
                        width: parent.width
                        text: titleMetrics.elidedText
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: WarmPalette.paper; font.pixelSize: 14; font.weight: Font.DemiBold
                        TextMetrics {
                            id: titleMetrics
                            font: imageTitle.font
                            text: imageRow.title
                            elide: Text.ElideMiddle
                            elideWidth: imageTitle.width * 2 - 24
                        }
                        HoverHandler { id: titleHover }
                        ToolTip.visible: titleHover.hovered && titleMetrics.elidedText !== imageRow.title
                        ToolTip.text: imageRow.title
                        ToolTip.delay: 500
                    }
                    Row {
                        spacing: 8
                        Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: imageRow.shortID; color: WarmPalette.tertiary; font.pixelSize: 11; font.weight: Font.Medium }
                        Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: imageRow.size; textFormat: Text.PlainText; color: WarmPalette.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
                        Text { Accessible.role: Accessible.StaticText; Accessible.name: text; objectName: "imageCreated"; text: imageRow.createdText; color: WarmPalette.tertiary; font.pixelSize: 11 }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: imageRow.usageBadge; font.pixelSize: 10; font.bold: true
                            color: imageRow.usage === "unused" ? WarmPalette.copper : imageRow.usage === "inUse" ? WarmPalette.secondary : WarmPalette.tertiary
                        }
                    }
                    buttons: [
                        // The tooltip sits on a wrapper: a disabled button gets no hover.
                        Item {
                            width: removeButton.width
                            height: removeButton.height
                            HoverHandler { id: removeHover }
                            ToolTip.visible: removeHover.hovered && enabled
                            ToolTip.text: imageRow.removeTooltip
                            ActionButton {
                                id: removeButton
                                text: "Remove"; symbol: "trash.fill"; weight: Font.Bold
                                accessibleName: "Remove " + imageRow.title + " (" + imageRow.shortID + ")"
                                Accessible.description: imageRow.canRemove ? "" : imageRow.removeTooltip
                                enabled: imageRow.canRemove && !view.bridge.isBusy
                                Keys.onDeletePressed: view.bridge.requestRemoveImage(imageRow.source)
                                foreground: imageRow.canRemove ? WarmPalette.danger : WarmPalette.tertiary
                                onClicked: view.bridge.requestRemoveImage(imageRow.source)
                            }
                        }
                    ]
                }
            }
        }
    }
}
