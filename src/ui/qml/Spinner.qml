import QtQuick
import Tarnwick

// A small turning progress symbol.
Icon {
    id: spinner
    symbol: "arrow.clockwise"
    color: WarmPalette.secondary
    NumberAnimation on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.visible
    }
}
