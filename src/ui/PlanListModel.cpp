#include "ui/PlanListModel.h"

#include "confirmation/PlanRows.h"
#include "ui/ShownText.h"

namespace tarnwick {

void PlanListModel::update(const std::optional<OperationPlan>& plan, const std::vector<std::string>& quoted) {
    std::vector<PlanListRow> rows;
    if (plan) {
        for (const auto& row : planRows(*plan)) {
            rows.push_back({QByteArray::fromStdString(row.owner + '\0' + row.path + '\0' + row.fate),
                            shownLines(homeShortened(row.path), quoted), shownLines(row.path, quoted),
                            QString::fromStdString(planRowSize(row)), QString::fromStdString(row.fate),
                            shownLines(row.reason, quoted), row.nested});
        }
    }
    replace(std::move(rows));
}

QVariant PlanListModel::value(const PlanListRow& row, Role role) {
    switch (role) {
        case Role::path: return row.path;
        case Role::size: return row.size;
        case Role::fate: return row.fate;
        case Role::reason: return row.reason;
        case Role::nested: return row.nested;
        case Role::fullPath: return row.fullPath;
    }
    return {};
}

}  // namespace tarnwick
