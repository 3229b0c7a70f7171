import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// One line that elides before it runs into what follows it; when cut, the full text is its tooltip.
Text {
    id: label
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    elide: Text.ElideRight
    textFormat: Text.PlainText
    maximumLineCount: 1
    HoverHandler { id: hover; enabled: label.truncated }
    ToolTip.visible: hover.hovered && label.truncated && label.enabled
    ToolTip.text: label.text
    ToolTip.delay: 500
}
