#include "ui/TabListModel.h"

#include <vector>

namespace tarnwick {

namespace {

struct Tab {
    const char* identifier;
    const char* title;
    const char* symbol;
    const char* headerTitle;
    const char* headerSubtitle;
    const char* view;
};

constexpr Tab kTabs[] = {
    {"apps", "Applications", "app.badge.fill", "Applications",
     "Select tools for removal. Review before confirming.", "AppsView.qml"},
    {"models", "Local Models", "cube.box.fill", "Clean Large Local Models",
     "Free up gigabytes by deleting local LLM weights.", "ModelsView.qml"},
    {"containers", "Docker", "shippingbox.fill", "Manage Docker",
     "Inspect containers and remove individual Docker images safely.", "DockerView.qml"},
    {"trash", "Trash", "trash.fill", "Tarnwick's Trash",
     "What Tarnwick moved to the Trash: restore an operation, or empty them for good.", "TrashView.qml"},
    {"console", "Activity Console", "terminal.fill", "Execution Console Logs",
     "View a real-time log of background processes.", "ConsoleView.qml"},
};

const Tab& tabFor(const QString& identifier) {
    for (const auto& tab : kTabs) {
        if (identifier == QLatin1String(tab.identifier)) return tab;
    }
    return std::end(kTabs)[-1];
}

}  // namespace

TabListModel::TabListModel(QObject* parent) : RowListModel(parent) {
    select(QString::fromLatin1(kTabs[0].identifier));
}

void TabListModel::select(const QString& identifier) {
    selected_ = identifier;
    std::vector<TabRow> rows;
    for (const auto& tab : kTabs) {
        rows.push_back({tab.identifier, tab.identifier, tab.title, tab.symbol,
                        QUrl(QString::fromLatin1(tab.view)), identifier == QLatin1String(tab.identifier)});
    }
    replace(std::move(rows));
}

QString TabListModel::headerTitle() const { return QString::fromUtf8(tabFor(selected_).headerTitle); }
QString TabListModel::headerSubtitle() const { return QString::fromUtf8(tabFor(selected_).headerSubtitle); }

QVariant TabListModel::value(const TabRow& row, Role role) {
    switch (role) {
        case Role::identifier: return row.identifier;
        case Role::title: return row.title;
        case Role::symbol: return row.symbol;
        case Role::view: return row.view;
        case Role::isSelected: return row.isSelected;
    }
    return {};
}

}  // namespace tarnwick
