import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// Above a tab's lists: a search by name (Ctrl+F), the order, and what the rows shown take.
Rectangle {
    id: bar
    required property var bridge
    objectName: "searchBar"
    implicitHeight: 46
    color: WarmPalette.canvas
    function focusSearch() { field.forceActiveFocus(); field.selectAll() }

    TextField {
        id: field
        objectName: "searchField"
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(280, bar.width / 3)
        placeholderText: "Search by name (Ctrl+F)"
        placeholderTextColor: WarmPalette.tertiary
        color: WarmPalette.paper
        font.pixelSize: 12
        selectByMouse: true
        text: bar.bridge.searchText
        Accessible.name: "Search this tab by name"
        onTextEdited: bar.bridge.setSearchText(text)
        Keys.onEscapePressed: (event) => {
            event.accepted = text !== ""
            bar.bridge.setSearchText("")
        }
        background: Rectangle {
            radius: 6
            color: WarmPalette.row
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? WarmPalette.focusRing : WarmPalette.alpha(WarmPalette.tertiary, 0.4)
        }
    }
    Text {
        id: sortLabel
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.left: field.right
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "Sort"
        color: WarmPalette.secondary; font.pixelSize: 12
    }
    ComboBox {
        id: sort
        objectName: "sortBox"
        anchors.left: sortLabel.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 136
        font.pixelSize: 12
        textRole: "title"
        valueRole: "order"
        model: [{ title: "As listed", order: "listed" }, { title: "By size", order: "size" },
                { title: "By last used", order: "used" }, { title: "By name", order: "name" }]
        currentIndex: Math.max(0, indexOfValue(bar.bridge.sortOrder))
        Accessible.name: "Sort order: " + displayText
        onActivated: bar.bridge.setSortOrder(currentValue)
        background: Rectangle {
            implicitHeight: 30
            radius: 6
            color: sort.pressed ? Qt.darker(WarmPalette.row, 1.1) : WarmPalette.row
            border.width: sort.visualFocus ? 2 : 1
            border.color: sort.visualFocus ? WarmPalette.focusRing : WarmPalette.alpha(WarmPalette.tertiary, 0.4)
        }
    }
    ElidedText {
        objectName: "tabTotal"
        anchors.left: sort.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 26
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: bar.bridge.tabTotal
        color: WarmPalette.secondary; font.pixelSize: 12; font.weight: Font.DemiBold
    }
}
