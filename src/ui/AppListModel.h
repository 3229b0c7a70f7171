#pragma once

#include <QString>
#include <vector>

#include "catalogue/AppInfo.h"
#include "ui/RowListModel.h"

namespace tarnwick {

/// One row of the Applications list, as shown.
struct AppRow {
    QByteArray key;  // the catalogue name
    QString name;
    QString displayName;
    QString description;
    QString category;
    QString installedVia;
    QString status;
    /// "needs administrator rights" when an uninstall would leave system locations, else empty.
    QString administratorNote;
    /// Those locations, one a line.
    QString administratorPaths;
    QString sizeText;  // empty until sized
    /// "Last used: 3 days ago" for an installed one, else empty.
    QString lastUsedText;
    bool isDetected = false;
    bool hasResidualData = false;
    bool isSelected = false;
    QString checkSymbol;
    QString accessibleName;
    QString accessibleValue;
    /// Where the row is in the controller's list: what an action on it names.
    int source = 0;

    bool operator==(const AppRow&) const = default;
};

/// The Applications list: every catalogue entry, installed or not, in the order shown.
class AppListModel : public RowListModel<AppListModel, AppRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")

public:
    enum class Role {
        name = Qt::UserRole + 1,
        displayName,
        description,
        category,
        installedVia,
        status,
        administratorNote,
        administratorPaths,
        sizeText,
        lastUsedText,
        isDetected,
        hasResidualData,
        isSelected,
        checkSymbol,
        accessibleName,
        accessibleValue,
        source,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    /// Shows `apps[i]` for each `i` of `order`.
    void update(const std::vector<AppInfo>& apps, const std::vector<int>& order);
    [[nodiscard]] static QVariant value(const AppRow& row, Role role);
};

}  // namespace tarnwick
