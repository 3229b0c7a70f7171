import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// A switch in the action colour with hover, pressed and keyboard focus states; its own label hidden.
Switch {
    id: toggle
    padding: 0
    implicitWidth: 38
    implicitHeight: 22
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45
    indicator: Rectangle {
        x: 0
        y: 0
        implicitWidth: 38
        implicitHeight: 22
        radius: 11
        color: {
            const base = toggle.checked ? WarmPalette.action : WarmPalette.row
            return toggle.pressed ? Qt.darker(base, 1.15) : toggle.hovered ? Qt.lighter(base, 1.12) : base
        }
        border.width: 1
        border.color: WarmPalette.alpha(WarmPalette.tertiary, 0.4)
        FocusRing { visible: toggle.visualFocus; parentRadius: 11 }
        Rectangle {
            x: toggle.checked ? parent.width - width - 2 : 2
            y: 2; width: 18; height: 18; radius: 9
            color: WarmPalette.paper
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}
