import QtQuick
import Tarnwick

// The top of the Local Models tab: what the stores hold that nothing uses, a row per kind.
Column {
    id: section
    objectName: "reclaimSection"
    required property var bridge
    spacing: 8
    visible: section.bridge.reclaim.count > 0
    height: visible ? implicitHeight : 0

    Row {
        spacing: 10
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: "Reclaimable"
            color: WarmPalette.paper
            font.pixelSize: 16
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: section.bridge.reclaimTotal
            color: WarmPalette.secondary
            font.pixelSize: 13
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Repeater {
        model: section.bridge.reclaim
        delegate: ItemRow {
            id: row
            required property string kind
            required property string title
            required property string sizeText
            required property string countText
            width: section.width
            symbol: "internaldrive.fill"
            ElidedText {
                width: parent.width
                text: row.title
                color: WarmPalette.paper; font.pixelSize: 14; font.weight: Font.DemiBold
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: row.sizeText + " \u00b7 " + row.countText
                wrapMode: Text.NoWrap
                color: WarmPalette.secondary; font.pixelSize: 12; font.weight: Font.DemiBold
            }
            buttons: [
                ActionButton {
                    text: "Clean"
                    symbol: "trash.fill"
                    weight: Font.Bold
                    enabled: !section.bridge.isBusy
                    foreground: WarmPalette.danger
                    onClicked: section.bridge.requestReclaim(row.kind)
                }
            ]
        }
    }

    Item { width: 1; height: 10 }
}
