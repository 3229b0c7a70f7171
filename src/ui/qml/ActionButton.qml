import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// A flat button with an optional symbol, in the given colours.
Button {
    id: control
    property string symbol: ""
    property color foreground: WarmPalette.paper
    property color fill: WarmPalette.row
    property color border: WarmPalette.alpha(WarmPalette.tertiary, 0.25)
    property int textSize: 12
    property bool bold: true
    property bool busy: false
    hoverEnabled: true
    padding: 8
    leftPadding: 12
    rightPadding: 12
    opacity: enabled ? 1 : 0.45
    contentItem: Row {
        spacing: 6
        Spinner {
            visible: control.busy
            size: control.textSize + 1
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon {
            visible: control.symbol !== ""
            symbol: control.symbol
            size: control.textSize + 1
            color: control.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            color: control.foreground
            font.pixelSize: control.textSize
            font.bold: control.bold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 7
        color: control.fill
        border.width: 1
        border.color: control.border
    }
}
