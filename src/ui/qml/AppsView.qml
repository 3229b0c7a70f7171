import QtQuick
import Tarnwick
import QtQuick.Controls.Basic
import QtQuick.Layouts

Item {
    id: view
    required property var bridge

    SpaceBar {
        id: spaceBar
        bridge: view.bridge
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    ListView {
        id: list
        objectName: "appsList"
        anchors.top: spaceBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: barLine.top
        topMargin: 12
        bottomMargin: 12
        spacing: 3
        clip: true
        // Still scrollable while busy; only the selection waits.
        model: view.bridge.apps
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        currentIndex: 0
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: "Applications"
        Keys.onSpacePressed: if (currentItem) view.bridge.toggleApp(currentItem.source)
        Keys.onReturnPressed: if (currentItem) view.bridge.toggleApp(currentItem.source)
        // In the right padding, clear of the rows.
        ScrollBar.vertical: DarkScrollBar { rightPadding: 8 }
        delegate: Rectangle {
            id: row
            required property int index
            required property string displayName
            required property string description
            required property string category
            required property string installedVia
            required property string status
            required property string administratorNote
            required property string administratorPaths
            required property string sizeText
            required property string lastUsedText
            required property bool isDetected
            required property bool hasResidualData
            required property bool isSelected
            required property string checkSymbol
            required property string accessibleName
            required property string accessibleValue
            required property int source
            readonly property bool selectable: isDetected && !view.bridge.isBusy
            readonly property bool focused: list.activeFocus && ListView.isCurrentItem
            x: 22
            width: list.width - 44
            height: 52
            enabled: isDetected
            radius: 7
            color: isSelected ? (tap.pressed ? Qt.darker(WarmPalette.selected, 1.1) : WarmPalette.selected)
                 : tap.pressed ? Qt.darker(WarmPalette.row, 1.1)
                 : WarmPalette.alpha(WarmPalette.row, hover.hovered && selectable ? 0.85 : 1)
            opacity: isDetected ? 1 : 0.9
            border.width: focused ? 2 : 1
            border.color: focused ? WarmPalette.copper
                        : isSelected ? WarmPalette.alpha(WarmPalette.copper, 0.7) : WarmPalette.alpha(WarmPalette.tertiary, 0.22)
            Accessible.role: Accessible.CheckBox
            Accessible.name: accessibleName
            Accessible.description: accessibleValue
            Accessible.checkable: isDetected
            Accessible.checked: isSelected
            ToolTip.visible: hover.hovered && list.enabled
            ToolTip.text: adminHover.hovered && administratorPaths !== ""
                ? "Needs administrator rights to remove:\n" + administratorPaths : description
            ToolTip.delay: 600
            HoverHandler { id: hover }
            TapHandler {
                id: tap
                enabled: row.selectable
                onTapped: { list.currentIndex = row.index; view.bridge.toggleApp(row.source) }
            }
            CheckSymbol {
                id: box
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                symbol: row.checkSymbol
                color: row.isSelected ? WarmPalette.copper : WarmPalette.tertiary
            }
            Column {
                anchors.left: box.right
                anchors.leftMargin: 10
                anchors.right: statusText.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ElidedText {
                    objectName: "appName"
                    width: parent.width
                    text: row.displayName
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: row.isDetected ? WarmPalette.paper : WarmPalette.tertiary
                }
                Row {
                    width: parent.width
                    spacing: 6
                    Text { Accessible.role: Accessible.StaticText; Accessible.name: text; id: categoryText; text: row.category; font.pixelSize: 11; color: WarmPalette.tertiary }
                    ElidedText {
                        visible: row.installedVia !== ""
                        width: Math.min(implicitWidth, parent.width - categoryText.width - (adminText.visible ? adminText.implicitWidth + 6 : 0) - 6)
                        text: "via " + row.installedVia
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: WarmPalette.copper
                    }
                    Text {
                        id: adminText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        objectName: "administratorNote"
                        visible: row.administratorNote !== ""
                        text: "\u00B7 " + row.administratorNote
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: WarmPalette.secondary
                        HoverHandler { id: adminHover }
                    }
                }
            }
            Row {
                id: statusText
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "appSize"
                    visible: row.sizeText !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.sizeText
                    font.pixelSize: 12
                    color: WarmPalette.secondary
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "appLastUsed"
                    visible: row.lastUsedText !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.lastUsedText
                    font.pixelSize: 12
                    color: WarmPalette.tertiary
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.status
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: row.hasResidualData ? WarmPalette.copper : WarmPalette.secondary
                }
            }
        }
    }

    Rectangle { id: barLine; anchors.bottom: bar.top; width: parent.width; height: 1; color: WarmPalette.tertiary }

    Rectangle {
        id: bar
        objectName: "actionBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.max(64, barRow.implicitHeight + 20)
        color: WarmPalette.sidebar
        // Room for more switches beside the Shield: each takes a share of the width and wraps its line.
        RowLayout {
            id: barRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            spacing: 18
            RowLayout {
                id: switches
                Layout.fillWidth: true
                spacing: 18
                LabelledSwitch {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: "Safety Shield"
                    detail: view.bridge.shieldStateText
                    checked: view.bridge.preserveCredentials
                    toggle.objectName: "shieldSwitch"
                    toggle.enabled: !view.bridge.isBusy
                    accessibleName: "Safety Shield, retains recognized credentials and uncertain data when on"
                    onToggled: (checked) => view.bridge.setPreserveCredentials(checked)
                }
                // As wide as its short line, so the Shield's longer one keeps the rest.
                LabelledSwitch {
                    Layout.fillWidth: false
                    title: "Move to Trash"
                    detail: view.bridge.trashStateText
                    checked: view.bridge.moveToTrash
                    toggle.objectName: "trashSwitch"
                    toggle.enabled: !view.bridge.isBusy
                    accessibleName: "Move to Trash, moves removed items to the Trash so that Restore can bring them back"
                    onToggled: (checked) => view.bridge.setMoveToTrash(checked)
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "selectionCount"
                text: view.bridge.selectionText
                color: WarmPalette.secondary
                font.pixelSize: 11
                Layout.alignment: Qt.AlignVCenter
            }
            ActionButton {
                objectName: "uninstallSelectedButton"
                text: "Uninstall Selected"
                accessibleName: "Uninstall the " + view.bridge.selectionText + " applications"
                textSize: 13
                foreground: WarmPalette.canvas
                fill: view.bridge.selectedCount > 0 ? WarmPalette.action : WarmPalette.tertiary
                border: "transparent"
                enabled: view.bridge.canUninstallSelected
                Layout.alignment: Qt.AlignVCenter
                onClicked: view.bridge.requestUninstallSelected()
            }
        }
    }
}
