import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// What Tarnwick moved to the Trash, an operation a row: when, what it was, what it holds, its
// size; Restore brings one back, Empty deletes them all for good through the typed code.
Item {
    id: view
    required property var bridge

    EmptyState {
        visible: view.bridge.trash.count === 0
        anchors.centerIn: parent
        symbol: "trash"
        title: "Tarnwick has nothing in the Trash."
        detail: "With Move to Trash on, what an operation removes goes there, and comes back from here."
    }

    Flickable {
        id: flick
        objectName: "trashList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        visible: view.bridge.trash.count > 0
        contentHeight: column.implicitHeight + 60
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DarkScrollBar { rightPadding: 12 }
        Column {
            id: column
            x: 30; y: 30
            width: flick.width - 60
            spacing: 10
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: view.bridge.trashProblems !== ""
                width: parent.width
                text: view.bridge.trashProblems
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: WarmPalette.copper; font.pixelSize: 12
            }
            Repeater {
                model: view.bridge.trash
                delegate: ItemRow {
                    id: row
                    required property int number
                    required property string date
                    required property string sizeText
                    required property string description
                    required property string countText
                    required property string contents
                    width: column.width
                    height: Math.max(66, row.textsHeight + 24)
                    symbol: "trash.fill"
                    ElidedText {
                        objectName: "trashDescription"
                        width: parent.width
                        text: row.description
                        color: WarmPalette.paper; font.pixelSize: 14; font.weight: Font.DemiBold
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: row.date + " \u00b7 " + row.countText + " \u00b7 " + row.sizeText
                        color: WarmPalette.secondary; font.pixelSize: 12; font.weight: Font.DemiBold
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        objectName: "trashContents"
                        width: parent.width
                        text: row.contents
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        color: WarmPalette.tertiary; font.pixelSize: 11
                    }
                    buttons: [
                        ActionButton {
                            objectName: "restoreOperationButton"
                            text: "Restore"
                            symbol: "arrow.uturn.backward"
                            enabled: !view.bridge.isBusy
                            accessibleName: "Restore " + row.description + " from the Trash"
                            onClicked: view.bridge.restoreTrashOperation(row.number)
                        }
                    ]
                }
            }
        }
    }

    Rectangle {
        id: bar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 60
        color: WarmPalette.sidebar
        Rectangle { width: parent.width; height: 1; color: WarmPalette.tertiary }
        ActionButton {
            objectName: "emptyTrashButton"
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            text: "Empty"
            symbol: "trash.slash.fill"
            foreground: WarmPalette.danger
            enabled: view.bridge.trash.count > 0 && !view.bridge.isBusy
            accessibleName: "Empty Tarnwick's entries from the Trash for good"
            onClicked: view.bridge.requestEmptyTrash()
        }
    }
}
