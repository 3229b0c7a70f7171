import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// The plan the code is shown for: its totals, each entry with its size and what happens to it
// (kept ones with their reason), and the notes; the entries scroll inside the card.
Column {
    id: plan
    required property var bridge
    // The most the list may take; the entries scroll beyond it.
    property real maximumHeight: 220
    spacing: 6
    visible: plan.bridge.planTotal.length > 0

    Text {
        id: total
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "planTotal"
        text: plan.bridge.planTotal
        color: WarmPalette.paper; font.pixelSize: 12; font.weight: Font.DemiBold
        width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Rectangle {
        id: frame
        objectName: "planFrame"
        width: parent.width
        visible: list.count > 0
        height: Math.min(list.contentHeight + 8,
                         Math.max(48, plan.maximumHeight - total.height - notes.height - 2 * plan.spacing))
        radius: 8
        color: WarmPalette.alpha(WarmPalette.canvas, 0.55)
        border.color: WarmPalette.alpha(WarmPalette.tertiary, 0.25)
        ListView {
            id: list
            objectName: "planList"
            anchors.fill: parent
            anchors.margins: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: plan.bridge.plan
            ScrollBar.vertical: DarkScrollBar {}
            delegate: Item {
                id: entry
                required property string path
                required property string fullPath
                required property string size
                required property string fate
                required property string reason
                required property bool nested
                objectName: "planEntry"
                width: list.width - 10
                height: Math.max(pathText.implicitHeight, sizeText.implicitHeight)
                        + (reasonText.visible ? reasonText.implicitHeight : 0) + 6
                Text {
                    id: sizeText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    x: 0; y: 3; width: 62
                    text: entry.size
                    horizontalAlignment: Text.AlignRight
                    color: WarmPalette.secondary; font.pixelSize: 11; font.family: "monospace"
                }
                Text {
                    id: fateText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    x: 70; y: 3; width: 54
                    text: entry.fate
                    color: entry.fate === "kept" ? WarmPalette.systemGreen
                         : entry.fate === "fails" || entry.fate === "refused" ? WarmPalette.copper : WarmPalette.danger
                    font.pixelSize: 11; font.weight: Font.DemiBold
                }
                Text {
                    id: pathText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    x: 128 + (entry.nested ? 12 : 0); y: 3
                    width: entry.width - x
                    text: entry.path
                    color: entry.nested ? WarmPalette.secondary : WarmPalette.paper
                    font.pixelSize: 11; textFormat: Text.PlainText; elide: Text.ElideMiddle
                    HoverHandler { id: pathHover }
                    ToolTip.visible: pathHover.hovered
                    ToolTip.text: entry.fullPath
                    ToolTip.delay: 500
                }
                Text {
                    id: reasonText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.left: pathText.left; anchors.top: pathText.bottom
                    width: pathText.width
                    visible: entry.reason.length > 0
                    text: entry.reason
                    color: WarmPalette.tertiary; font.pixelSize: 10; textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
        }
    }
    Text {
        id: notes
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "planNotes"
        text: plan.bridge.planNotes
        visible: text.length > 0
        color: WarmPalette.tertiary; font.pixelSize: 11
        width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText; maximumLineCount: 4; elide: Text.ElideRight
    }
}
