import QtQuick
import Tarnwick
import QtQuick.Layouts

// A title above a state line, then their switch; the line wraps in the width it is given.
RowLayout {
    id: group
    property alias title: titleText.text
    property alias detail: detailText.text
    /// What the switch shows; a toggle asks for a change through `toggled` and shows this again.
    property bool checked
    property alias toggle: toggle
    property string accessibleName
    signal toggled(bool checked)
    spacing: 10
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Text {
            id: titleText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            color: WarmPalette.paper; font.pixelSize: 13; font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            id: detailText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "switchDetail"
            Layout.fillWidth: true
            color: WarmPalette.secondary; font.pixelSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
    ToggleSwitch {
        id: toggle
        Layout.alignment: Qt.AlignVCenter
        checked: group.checked
        Accessible.name: group.accessibleName
        onToggled: {
            group.toggled(checked)
            checked = Qt.binding(() => group.checked)
        }
    }
}
