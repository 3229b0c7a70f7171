import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Item {
    id: view
    required property var bridge

    EmptyState {
        visible: view.bridge.models.count === 0 && view.bridge.reclaim.count === 0
        anchors.centerIn: parent
        symbol: "cube.transparent"
        title: "No local models detected."
        detail: "Scanned Ollama, HuggingFace, and LM Studio directories."
    }

    ListView {
        id: list
        objectName: "modelsList"
        anchors.fill: parent
        topMargin: 30
        bottomMargin: 30
        visible: view.bridge.models.count > 0 || view.bridge.reclaim.count > 0
        spacing: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: view.bridge.models
        header: Column {
            x: 30
            width: list.width - 60
            FreeUpSpaceSection { bridge: view.bridge; width: parent.width }
            ReclaimSection { bridge: view.bridge; width: parent.width }
        }
        footer: Text {
            objectName: "sharedBlobsNote"
            visible: view.bridge.modelsShareBlobs
            height: visible ? implicitHeight : 0
            topPadding: 14
            x: 30
            width: list.width - 60
            text: "Ollama tags may share blobs. \u201cIts own\u201d is what removing that tag alone frees; shared blobs stay while another tag uses them."
            color: WarmPalette.tertiary; font.pixelSize: 11; wrapMode: Text.Wrap
        }
        // In the right padding, clear of the rows.
        ScrollBar.vertical: DarkScrollBar { rightPadding: 12 }
        delegate: ItemRow {
            id: row
            required property int index
            required property string name
            required property string source
            required property string sizeText
            required property bool canDelete
            required property string cannotDeleteReason
            x: 30
            width: list.width - 60
            symbol: "cube.box.fill"
            Row {
                width: parent.width
                spacing: 8
                ElidedText {
                    objectName: "modelName"
                    // The badge always keeps its room.
                    width: Math.min(implicitWidth, parent.width - badgeBox.width - parent.spacing)
                    text: row.name
                    color: WarmPalette.paper; font.pixelSize: 14; font.weight: Font.DemiBold
                }
                Rectangle {
                    id: badgeBox
                    objectName: "sourceBadge"
                    color: WarmPalette.row; radius: 4
                    border.width: 1; border.color: WarmPalette.alpha(WarmPalette.tertiary, 0.2)
                    width: badge.implicitWidth + 10; height: badge.implicitHeight + 4
                    anchors.verticalCenter: parent.verticalCenter
                    Text { id: badge; anchors.centerIn: parent; text: row.source; color: WarmPalette.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
                }
            }
            Row {
                spacing: 4
                Icon { symbol: "internaldrive.fill"; size: 10; color: WarmPalette.secondary; anchors.verticalCenter: parent.verticalCenter }
                Text { text: row.sizeText; wrapMode: Text.NoWrap; color: WarmPalette.secondary; font.pixelSize: 12; font.weight: Font.DemiBold }
            }
            buttons: [
                // The tooltip sits on a wrapper: a disabled button gets no hover.
                Item {
                    width: deleteButton.width
                    height: deleteButton.height
                    HoverHandler { id: deleteHover }
                    ToolTip.visible: deleteHover.hovered && !row.canDelete && enabled
                    ToolTip.text: row.cannotDeleteReason
                    ActionButton {
                        id: deleteButton
                        text: "Delete"
                        symbol: "trash.fill"
                        weight: Font.Bold
                        // Said before any code is asked: this model cannot go from here.
                        enabled: row.canDelete && !view.bridge.isBusy
                        foreground: row.canDelete ? WarmPalette.danger : WarmPalette.tertiary
                        onClicked: view.bridge.requestDeleteModel(row.index)
                    }
                }
            ]
        }
    }
}
