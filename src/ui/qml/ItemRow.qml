import QtQuick
import Tarnwick

// The common look of model, container and image rows: a tile with a symbol, then the content.
Rectangle {
    id: row
    property string symbol
    property color symbolColor: WarmPalette.copper
    default property alias content: body.data
    height: 66
    radius: 7
    color: WarmPalette.alpha(WarmPalette.row, hover.hovered ? 0.9 : 0.6)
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
    Item {
        id: body
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.top: parent.top
        anchors.bottom: parent.bottom
    }
}
