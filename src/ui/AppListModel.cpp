#include "ui/AppListModel.h"

#include <QStringList>
#include <algorithm>

#include "platform/ByteCount.h"
#include "platform/PathText.h"
#include "platform/UserLocations.h"
#include "ui/LastUseText.h"
#include "ui/ShownText.h"

namespace tarnwick {

namespace {

// A desktop application found here only as a program in a bin folder is the command-line tool it
// is on this machine, and is called that.
QString shownCategory(const AppInfo& app) {
    if (app.category != AppCategory::desktop || !app.isDetected) return plainText(rawValue(app.category));
    bool found = false, onlyPrograms = true;
    for (const auto& location : app.detectPaths) {
        std::string path = expandPath(location);
        if (std::find(app.existingPaths.begin(), app.existingPaths.end(), path) == app.existingPaths.end())
            continue;
        found = true;
        onlyPrograms = onlyPrograms && lastComponent(parentOf(path)) == "bin";
    }
    return plainText(rawValue(found && onlyPrograms ? AppCategory::terminal : app.category));
}

AppRow rowFor(const AppInfo& app, int source) {
    AppRow row;
    row.source = source;
    row.key = QByteArray::fromStdString(app.name);
    row.name = shownText(app.name);
    row.displayName = shownText(app.displayName);
    row.description = shownText(app.description);
    row.category = shownCategory(app);
    row.installedVia = shownText(app.installedVia.value_or(""));
    row.status = plainText(statusText(app));
    if (app.isDetected && app.sizeBytes) row.sizeText = plainText(formatByteCount(*app.sizeBytes));
    if (app.isDetected) row.lastUsedText = lastUseText(QStringLiteral("Last used"), app.lastUsed);
    if (!app.administratorPaths.empty()) {
        row.administratorNote = "needs administrator rights";
        QStringList paths;
        for (const auto& path : app.administratorPaths) paths << shownText(path);
        row.administratorPaths = paths.join('\n');
    }
    row.isDetected = app.isDetected;
    row.hasResidualData = app.hasResidualData;
    row.isSelected = app.isSelected;
    row.checkSymbol = app.isSelected ? "checkmark.square.fill" : app.isDetected ? "square" : "minus.square";
    row.accessibleName = row.displayName + ", " + row.category + ", " + row.status;
    row.accessibleValue = app.isSelected ? "Selected" : "Not selected";
    return row;
}

}  // namespace

void AppListModel::update(const std::vector<AppInfo>& apps, const std::vector<int>& order) {
    std::vector<AppRow> rows;
    rows.reserve(order.size());
    for (int i : order) rows.push_back(rowFor(apps[static_cast<size_t>(i)], i));
    replace(std::move(rows));
}

QVariant AppListModel::value(const AppRow& row, Role role) {
    switch (role) {
        case Role::name: return row.name;
        case Role::displayName: return row.displayName;
        case Role::description: return row.description;
        case Role::category: return row.category;
        case Role::installedVia: return row.installedVia;
        case Role::status: return row.status;
        case Role::administratorNote: return row.administratorNote;
        case Role::administratorPaths: return row.administratorPaths;
        case Role::sizeText: return row.sizeText;
        case Role::lastUsedText: return row.lastUsedText;
        case Role::isDetected: return row.isDetected;
        case Role::hasResidualData: return row.hasResidualData;
        case Role::isSelected: return row.isSelected;
        case Role::checkSymbol: return row.checkSymbol;
        case Role::accessibleName: return row.accessibleName;
        case Role::accessibleValue: return row.accessibleValue;
        case Role::source: return row.source;
    }
    return {};
}

}  // namespace tarnwick
