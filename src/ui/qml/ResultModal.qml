import QtQuick
import Tarnwick
import QtQuick.Controls.Basic

Column {
    id: modal
    required property var bridge
    // The most the card leaves for this column: the errors and the message scroll, OK stays.
    property real maximumHeight: Infinity
    spacing: 15
    width: parent ? parent.width : 404
    readonly property color outcomeColor: bridge.resultOutcome === "complete" ? WarmPalette.systemGreen
        : bridge.resultOutcome === "dataRemaining" ? WarmPalette.copper
        : bridge.resultOutcome === "errors" ? WarmPalette.danger
        : bridge.resultOutcome === "cancelled" ? WarmPalette.paper : WarmPalette.secondary
    readonly property real bodyRoom: maximumHeight - (header.height + divider.height + okRow.height
        + (scrollNote.visible ? scrollNote.height + spacing : 0) + 3 * spacing)

    Row {
        id: header
        spacing: 14
        Icon {
            symbol: modal.bridge.resultSymbol
            size: 28
            color: modal.outcomeColor
            Accessible.ignored: false
            Accessible.name: modal.bridge.resultStatusLabel
        }
        Column {
            spacing: 5
            width: modal.width - 56
            Text { Accessible.role: Accessible.StaticText; Accessible.name: text; text: modal.bridge.resultStatusLabel; color: modal.outcomeColor; font.pixelSize: 11; font.weight: Font.DemiBold; font.letterSpacing: 0.8 }
            Text { Accessible.role: Accessible.StaticText; Accessible.name: text; objectName: "resultTitle"; text: modal.bridge.modalTitle; color: WarmPalette.paper; font.pixelSize: 19; font.weight: Font.DemiBold; width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText }
        }
    }

    Flickable {
        id: body
        objectName: "resultBody"
        width: parent.width
        height: Math.min(bodyColumn.implicitHeight, Math.max(60, modal.bodyRoom))
        contentHeight: bodyColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DarkScrollBar {}
        Column {
            id: bodyColumn
            width: body.width
            spacing: 15
            SelectableText {
                visible: modal.bridge.resultRetainedSummary !== ""
                content: modal.bridge.resultRetainedSummary
                color: WarmPalette.copper; font.pixelSize: 12; font.weight: Font.Medium
                width: parent.width - 12  // room for the scroll bar
            }
            SelectableText {
                objectName: "resultErrors"
                visible: modal.bridge.resultErrorText !== ""
                content: modal.bridge.resultErrorText
                color: WarmPalette.danger; font.pixelSize: 12
                width: parent.width - 12
            }
            SelectableText {
                objectName: "resultMessage"
                visible: !modal.bridge.resultScrolls
                content: modal.bridge.resultSummary
                color: WarmPalette.secondary; font.pixelSize: 12
                width: parent.width - 12
            }
            Rectangle {
                objectName: "resultScrollArea"
                visible: modal.bridge.resultScrolls
                width: parent.width
                height: Math.min(290, summary.implicitHeight + 24)
                radius: 7
                color: WarmPalette.canvas
                border.width: 1
                border.color: WarmPalette.alpha(WarmPalette.tertiary, 0.28)
                Flickable {
                    id: retained
                    anchors.fill: parent
                    anchors.margins: 12
                    contentHeight: summary.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: DarkScrollBar {}
                    SelectableText {
                        id: summary
                        objectName: "retainedPaths"
                        content: modal.bridge.resultSummary
                        color: WarmPalette.secondary; font.pixelSize: 12
                        width: retained.width - 12  // room for the scroll bar
                    }
                }
            }
        }
    }
    Item {
        id: scrollNote
        visible: modal.bridge.resultScrolls
        width: parent.width
        height: Math.max(noteText.height, copy.height)
        Text {
            id: noteText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.left: parent.left
            anchors.right: copy.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "Scroll to inspect all retained paths. Dismissing does not delete them."
            color: WarmPalette.tertiary; font.pixelSize: 11
            wrapMode: Text.Wrap
        }
        ActionButton {
            id: copy
            objectName: "copyPathsButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: copied ? "Copied" : "Copy"
            symbol: "doc.on.doc"
            textSize: 11
            foreground: WarmPalette.secondary
            property bool copied: false
            onClicked: { summary.copyAll(); copied = true }
        }
    }
    Rectangle { id: divider; width: parent.width; height: 1; color: WarmPalette.alpha(WarmPalette.tertiary, 0.24) }
    Item {
        id: okRow
        width: parent.width
        height: ok.height
        ActionButton {
            objectName: "restoreButton"
            visible: modal.bridge.canRestore
            anchors.right: ok.left
            anchors.rightMargin: 10
            text: "Restore"
            textSize: 13
            onClicked: modal.bridge.restoreFromTrash()
        }
        ActionButton {
            id: ok
            objectName: "okButton"
            anchors.right: parent.right
            text: "OK"
            textSize: 13
            foreground: WarmPalette.canvas
            fill: WarmPalette.action
            border: "transparent"
            onClicked: modal.bridge.dismissModal()
        }
    }
    // Return and Escape still close it after text in it was selected (the text then has the focus).
    Keys.onReturnPressed: modal.bridge.dismissModal()
    Keys.onEnterPressed: modal.bridge.dismissModal()
    Keys.onEscapePressed: modal.bridge.dismissModal()
    Component.onCompleted: ok.forceActiveFocus()
}
