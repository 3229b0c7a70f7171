import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// One bar of the space the scan found, split by kind; each part, and its key below, opens its tab.
Rectangle {
    id: space
    required property var bridge
    objectName: "spaceBar"
    readonly property var parts: bridge.spaceParts
    // The kinds' colours, in the bar's order, each distinct on the canvas.
    readonly property var colors: [WarmPalette.copper, "#8fb39a", "#7fa1c4", "#c48fa8", "#b7a46a", "#9d8fc4",
                                   "#6fb5b0", WarmPalette.secondary]
    function colorOf(i) { return i === parts.length - 1 && parts[i].title === "Reclaimable"
                                 ? WarmPalette.danger : colors[i % colors.length] }
    visible: parts.length > 0
    implicitHeight: visible ? content.implicitHeight + 20 : 0
    color: WarmPalette.canvas

    Column {
        id: content
        x: 22
        y: 12
        width: space.width - 44
        spacing: 8
        Text {
            objectName: "spaceTotal"
            Accessible.role: Accessible.StaticText
            Accessible.name: "Space found: " + text
            text: space.bridge.spaceTotal
            color: WarmPalette.paper; font.pixelSize: 12; font.weight: Font.DemiBold
        }
        Row {
            id: bar
            objectName: "spaceBarParts"
            width: parent.width
            height: 14
            Repeater {
                model: space.parts
                delegate: AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: "spacePart"
                    text: modelData.title
                    width: bar.width * modelData.share
                    height: bar.height
                    activeFocusOnTab: false
                    Accessible.name: modelData.accessibleName
                    onClicked: space.bridge.selectTab(modelData.tab)
                    background: Rectangle {
                        color: parent.hovered ? Qt.lighter(space.colorOf(index), 1.15) : space.colorOf(index)
                        border.width: 1
                        border.color: WarmPalette.canvas
                    }
                    HoverHandler { id: partHover }
                    ToolTip.visible: partHover.hovered
                    ToolTip.text: modelData.title + " \u00b7 " + modelData.sizeText
                    ToolTip.delay: 300
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 14
            Repeater {
                model: space.parts
                delegate: AbstractButton {
                    id: key
                    required property var modelData
                    required property int index
                    objectName: "spaceKey"
                    text: modelData.title
                    Accessible.name: modelData.accessibleName
                    implicitWidth: keyRow.implicitWidth + 8
                    implicitHeight: keyRow.implicitHeight + 4
                    onClicked: space.bridge.selectTab(modelData.tab)
                    background: Item { FocusRing { visible: key.visualFocus; parentRadius: 3 } }
                    contentItem: Item {}
                    Row {
                        id: keyRow
                        x: 4
                        y: 2
                        spacing: 6
                        Rectangle { width: 10; height: 10; radius: 2; color: space.colorOf(key.index); anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            Accessible.ignored: true
                            text: key.modelData.title + "  " + key.modelData.sizeText
                            color: key.hovered ? WarmPalette.paper : WarmPalette.secondary
                            font.pixelSize: 11
                            font.underline: key.hovered
                        }
                    }
                }
            }
        }
    }
}
