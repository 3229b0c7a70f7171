import QtQuick
import Tarnwick
import QtQuick.Layouts

// The Move to Trash switch where it governs what the tab removes (models and their findings).
Rectangle {
    id: bar
    required property var bridge
    objectName: "modelsTrashBar"
    height: Math.max(56, barRow.implicitHeight + 18)
    color: WarmPalette.sidebar
    Rectangle { width: parent.width; height: 1; color: WarmPalette.tertiary }
    RowLayout {
        id: barRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.verticalCenter: parent.verticalCenter
        LabelledSwitch {
            Layout.fillWidth: true
            title: "Move to Trash"
            detail: bar.bridge.trashStateText
            checked: bar.bridge.moveToTrash
            toggle.objectName: "modelsTrashSwitch"
            toggle.enabled: !bar.bridge.isBusy
            accessibleName: "Move to Trash, moves deleted models and cleaned findings to the Trash so that Restore can bring them back"
            onToggled: (checked) => bar.bridge.setMoveToTrash(checked)
        }
    }
}
