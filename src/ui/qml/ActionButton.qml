import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// A flat button with an optional symbol, in the given colours, lighter while hovered, darker while
// pressed, with a copper ring outside it while it has keyboard focus: the ring lies on the window's
// dark ground, never on the button's own fill, so it keeps its contrast on a copper button too.
Button {
    id: control
    property string symbol: ""
    property color foreground: WarmPalette.paper
    property color fill: WarmPalette.row
    property color border: WarmPalette.alpha(WarmPalette.tertiary, 0.25)
    property int textSize: 12
    property int weight: Font.DemiBold
    property bool busy: false
    /// What the button does to what ("Delete llama3:latest"); its text when it says enough.
    property string accessibleName: text
    Accessible.name: accessibleName
    /// Shown while hovered, for a button that shows only its symbol.
    property string tip: ""
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 500
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 8
    leftPadding: 12
    rightPadding: 12
    opacity: enabled ? 1 : 0.45
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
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
            objectName: "buttonLabel"
            visible: control.text !== ""
            text: control.text
            color: control.foreground
            font.pixelSize: control.textSize
            font.weight: control.weight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 7
        color: control.pressed ? Qt.darker(control.fill, 1.2)
             : control.hovered && control.enabled ? Qt.lighter(control.fill, control.fill.a < 0.5 ? 1.6 : 1.12)
             : control.fill
        border.width: 1
        border.color: control.border
        FocusRing { visible: control.visualFocus; parentRadius: parent.radius }
    }
}
