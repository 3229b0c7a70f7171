import QtQuick
import Tarnwick

// The keyboard focus ring: a 2 px line in the ring colour, `gap` px outside its parent, so what it
// touches is the ground the control stands on rather than the control's own fill.
Rectangle {
    property real gap: 2
    property real parentRadius: 7
    anchors.fill: parent
    anchors.margins: -(gap + 2)
    radius: parentRadius + gap + 2
    color: "transparent"
    border.width: 2
    border.color: WarmPalette.focusRing
    Accessible.ignored: true
}
