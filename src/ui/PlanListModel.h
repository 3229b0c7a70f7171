#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "confirmation/OperationPlan.h"
#include "ui/RowListModel.h"

namespace tarnwick {

/// One row of the confirmation's plan list, as shown.
struct PlanListRow {
    QByteArray key;
    QString path;
    /// The path in full, for its tooltip ("~" is the home in `path`).
    QString fullPath;
    QString size;
    /// "removed", "kept", "partly" or "fails", as planRows gives it.
    QString fate;
    QString reason;
    bool nested = false;

    bool operator==(const PlanListRow&) const = default;
};

/// The pending confirmation's plan: its targets largest first, what stays in each below it.
class PlanListModel : public RowListModel<PlanListModel, PlanListRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")

public:
    enum class Role { path = Qt::UserRole + 1, size, fate, reason, nested, fullPath };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    /// Shows `plan`'s rows, none without a plan; `quoted` are names with a line feed, escaped whole.
    void update(const std::optional<OperationPlan>& plan, const std::vector<std::string>& quoted);
    [[nodiscard]] static QVariant value(const PlanListRow& row, Role role);
};

}  // namespace tarnwick
