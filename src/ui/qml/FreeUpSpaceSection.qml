import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

// "Free up space" on the Local Models tab: the days and the budget of a prune and the stores it
// looks at (the bridge keeps them between runs); its button shows the plan and asks for the code.
Column {
    id: section
    objectName: "freeUpSpaceSection"
    required property var bridge
    spacing: 8

    Text {
        text: "Free up space"
        color: WarmPalette.paper
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    Flow {
        width: section.width
        spacing: 12

        Row {
            spacing: 6
            Text {
                text: "Unused for"
                color: WarmPalette.secondary; font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            SpinBox {
                objectName: "pruneDays"
                from: 0
                to: 36500
                editable: true
                value: section.bridge.pruneDays
                onValueModified: section.bridge.setPruneDays(value)
                Accessible.name: "Unused for days"
            }
            Text {
                text: "days"
                color: WarmPalette.secondary; font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Row {
            spacing: 6
            Text {
                text: "Keep under"
                color: WarmPalette.secondary; font.pixelSize: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            TextField {
                objectName: "pruneBudget"
                width: 110
                placeholderText: "100GB"
                // Set once: a binding would move the cursor on every change it reports back.
                Component.onCompleted: text = section.bridge.pruneBudget
                onTextEdited: section.bridge.setPruneBudget(text)
                Accessible.name: "Keep the stores under"
            }
        }

        Repeater {
            model: section.bridge.pruneStoreCodes
            delegate: CheckBox {
                id: store
                required property string modelData
                objectName: "pruneStore"
                text: modelData
                checked: section.bridge.pruneStores.indexOf(modelData) >= 0
                onToggled: section.bridge.setPruneStore(modelData, checked)
                contentItem: Text {
                    text: store.text
                    leftPadding: store.indicator.width + store.spacing
                    color: WarmPalette.paper; font.pixelSize: 12
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        ActionButton {
            objectName: "freeUpSpaceButton"
            text: "Free up space"
            symbol: "trash.fill"
            weight: Font.Bold
            enabled: !section.bridge.isBusy
            foreground: WarmPalette.danger
            onClicked: section.bridge.requestPrune()
        }
    }

    Text {
        objectName: "pruneProblem"
        visible: text !== ""
        width: section.width
        text: section.bridge.pruneProblem
        color: WarmPalette.tertiary; font.pixelSize: 11; wrapMode: Text.Wrap
    }

    Text {
        width: section.width
        text: "No store selected means every store. Pinned models (tarnwick pin) and models in use always stay."
        color: WarmPalette.tertiary; font.pixelSize: 11; wrapMode: Text.Wrap
    }

    Item { width: 1; height: 10 }
}
