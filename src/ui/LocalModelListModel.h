#pragma once

#include <QString>
#include <vector>

#include "models/LocalModel.h"
#include "ui/RowListModel.h"

namespace tarnwick {

/// One row of the Local Models list, as shown.
struct LocalModelRow {
    QByteArray key;  // the model's identity: source and path
    QString name;
    QString source;
    QString sizeText;
    QString path;
    bool canDelete = true;
    /// Why the model cannot be deleted from here; empty when it can.
    QString cannotDeleteReason;
    /// The folder it is in, "~" for the home.
    QString location;
    /// "Last used: 3 days ago".
    QString lastUsedText;
    /// Where the row is in the controller's list: what an action on it names.
    int sourceRow = 0;

    bool operator==(const LocalModelRow&) const = default;
};

/// The Local Models list, in the order shown.
class LocalModelListModel : public RowListModel<LocalModelListModel, LocalModelRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")

public:
    enum class Role {
        name = Qt::UserRole + 1,
        source,
        sizeText,
        path,
        canDelete,
        cannotDeleteReason,
        location,
        lastUsedText,
        sourceRow,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    /// Shows `models[i]` for each `i` of `order`.
    void update(const std::vector<LocalModel>& models, const std::vector<int>& order);
    [[nodiscard]] static QVariant value(const LocalModelRow& row, Role role);
};

}  // namespace tarnwick
