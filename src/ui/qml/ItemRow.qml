import QtQuick
import Tarnwick
import QtQuick.Layouts

// The common look of model, container and image rows: a tile with a symbol, then the texts, which
// take what the buttons at the right end leave.
Rectangle {
    id: row
    property string symbol
    property color symbolColor: WarmPalette.copper
    default property alias content: texts.data
    property alias buttons: buttonRow.data
    readonly property alias textsHeight: texts.implicitHeight
    height: 66
    radius: 7
    color: WarmPalette.alpha(WarmPalette.row, hover.hovered && enabled ? 0.9 : 0.6)
    border.width: 1
    border.color: WarmPalette.alpha(WarmPalette.tertiary, 0.22)
    HoverHandler { id: hover }
    Rectangle {
        id: tile
        x: 11
        width: 44; height: 44; radius: 7
        anchors.verticalCenter: parent.verticalCenter
        color: WarmPalette.row
        Icon { anchors.centerIn: parent; symbol: row.symbol; size: 18; color: row.symbolColor }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: buttonRow.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
    Row {
        id: buttonRow
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
