#pragma once

#include <QString>
#include <QUrl>

#include "ui/RowListModel.h"

namespace tarnwick {

/// One tab of the window as the sidebar and the content area show it.
struct TabRow {
    QByteArray key;  // the tab's identifier
    QString identifier;
    QString title;
    QString symbol;
    QUrl view;  // the QML file of its content, next to the window's
    bool isSelected = false;

    bool operator==(const TabRow&) const = default;
};

/// The window's tabs, in sidebar order, and which one is visible: the one table the sidebar, the
/// header and the content area read.
class TabListModel : public RowListModel<TabListModel, TabRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tabs come from the bridge")

public:
    enum class Role { identifier = Qt::UserRole + 1, title, symbol, view, isSelected };
    Q_ENUM(Role)

    /// The four tabs, "apps" visible.
    explicit TabListModel(QObject* parent = nullptr);

    [[nodiscard]] const QString& selected() const { return selected_; }
    /// Makes `identifier` the visible tab; one that names no tab shows no content.
    void select(const QString& identifier);
    /// The visible tab's header; one that names no tab gets the last tab's.
    [[nodiscard]] QString headerTitle() const;
    [[nodiscard]] QString headerSubtitle() const;

    [[nodiscard]] static QVariant value(const TabRow& row, Role role);

private:
    QString selected_;
};

}  // namespace tarnwick
