import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// The model stores' findings, then every model. A plain column in a flickable: it opens at its
// top, and the Reclaimable section above the models moves nothing when it appears after a scan.
Item {
    id: view
    required property var bridge

    EmptyState {
        visible: view.bridge.models.count === 0 && view.bridge.reclaim.count === 0
        anchors.centerIn: parent
        symbol: "cube.transparent"
        title: view.bridge.searchText === "" ? "No local models detected." : "No model matches the search."
        detail: "Scanned Ollama, HuggingFace, and LM Studio directories."
    }

    Flickable {
        id: list
        objectName: "modelsList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        visible: view.bridge.models.count > 0 || view.bridge.reclaim.count > 0
        contentHeight: column.implicitHeight + 60
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // In the right padding, clear of the rows.
        ScrollBar.vertical: DarkScrollBar { rightPadding: 12 }
        Column {
            id: column
            x: 30; y: 30
            width: list.width - 60
            spacing: 10
            FreeUpSpaceSection { bridge: view.bridge; width: parent.width }
            ReclaimSection { bridge: view.bridge; width: parent.width }
            Repeater {
                model: view.bridge.models
                delegate: ItemRow {
                    id: row
                    required property string name
                    required property string source
                    required property string sizeText
                    required property string path
                    required property string location
                    required property string lastUsedText
                    required property bool canDelete
                    required property string cannotDeleteReason
                    required property int sourceRow
                    width: column.width
                    height: 84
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
                            Text { Accessible.role: Accessible.StaticText; Accessible.name: text; id: badge; anchors.centerIn: parent; text: row.source; color: WarmPalette.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
                        }
                    }
                    Row {
                        spacing: 4
                        Icon { symbol: "internaldrive.fill"; size: 10; color: WarmPalette.secondary; anchors.verticalCenter: parent.verticalCenter }
                        Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: row.sizeText; wrapMode: Text.NoWrap; color: WarmPalette.secondary; font.pixelSize: 12; font.weight: Font.DemiBold }
                        Text { Accessible.role: Accessible.StaticText; Accessible.name: text; objectName: "modelLastUsed"; leftPadding: 8; text: row.lastUsedText; wrapMode: Text.NoWrap; color: WarmPalette.tertiary; font.pixelSize: 12 }
                    }
                    ElidedText {
                        objectName: "modelLocation"
                        width: parent.width
                        text: row.location
                        elide: Text.ElideMiddle
                        color: WarmPalette.tertiary; font.pixelSize: 11
                        HoverHandler { id: locationHover }
                        ToolTip.visible: locationHover.hovered
                        ToolTip.text: row.path
                        ToolTip.delay: 500
                    }
                    buttons: [
                        ActionButton {
                            objectName: "copyPathButton"
                            // Words where the row has room for them beside the name; else the symbol.
                            text: row.width > 760 ? "Copy path" : ""
                            tip: text === "" ? "Copy path" : ""
                            symbol: "doc.on.doc"
                            textSize: 11
                            foreground: WarmPalette.secondary
                            accessibleName: "Copy the path of " + row.name
                            onClicked: view.bridge.copyText(row.path)
                        },
                        ActionButton {
                            objectName: "showInFilesButton"
                            text: row.width > 760 ? "Show in Files" : ""
                            tip: text === "" ? "Show in Files" : ""
                            symbol: "folder"
                            textSize: 11
                            foreground: WarmPalette.secondary
                            accessibleName: "Show " + row.name + " in the file manager"
                            onClicked: view.bridge.showInFiles(row.sourceRow)
                        },
                        // The tooltip sits on a wrapper: a disabled button gets no hover.
                        Item {
                            width: deleteButton.width
                            height: deleteButton.height
                            HoverHandler { id: deleteHover }
                            ToolTip.visible: deleteHover.hovered && !row.canDelete && enabled
                            ToolTip.text: row.cannotDeleteReason
                            ActionButton {
                                id: deleteButton
                                objectName: "deleteModelButton"
                                text: "Delete"
                                symbol: "trash.fill"
                                weight: Font.Bold
                                accessibleName: "Delete " + row.name
                                Accessible.description: row.canDelete ? "" : row.cannotDeleteReason
                                // Said before any code is asked: this model cannot go from here.
                                enabled: row.canDelete && !view.bridge.isBusy
                                foreground: row.canDelete ? WarmPalette.danger : WarmPalette.tertiary
                                onClicked: view.bridge.requestDeleteModel(row.sourceRow)
                                Keys.onDeletePressed: view.bridge.requestDeleteModel(row.sourceRow)
                            }
                        }
                    ]
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "sharedBlobsNote"
                visible: view.bridge.modelsShareBlobs
                width: parent.width
                text: "Ollama tags may share blobs. \u201cIts own\u201d is what removing that tag alone frees; shared blobs stay while another tag uses them."
                color: WarmPalette.tertiary; font.pixelSize: 11; wrapMode: Text.Wrap
            }
        }
    }

    TrashBar { id: bar; bridge: view.bridge; anchors.bottom: parent.bottom; width: parent.width }
}
