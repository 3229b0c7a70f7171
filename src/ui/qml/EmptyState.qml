import QtQuick
import Tarnwick

Column {
    id: empty
    property string symbol
    property color symbolColor: WarmPalette.tertiary
    property string title
    property string detail
    spacing: 20
    width: parent ? parent.width : 400
    Icon { symbol: empty.symbol; size: 64; color: empty.symbolColor; anchors.horizontalCenter: parent.horizontalCenter }
    Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: empty.title; color: WarmPalette.paper; font.pixelSize: 18; anchors.horizontalCenter: parent.horizontalCenter }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: empty.detail
        color: WarmPalette.secondary
        font.pixelSize: 13
        width: parent.width - 120
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
