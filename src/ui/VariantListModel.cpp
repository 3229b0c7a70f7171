#include "ui/VariantListModel.h"

namespace tarnwick {

VariantListModel::VariantListModel(QList<QByteArray> roleNames, QObject* parent) : QAbstractListModel(parent) {
    int role = Qt::UserRole + 1;
    for (const auto& name : roleNames) roles_.insert(role++, name);
}

int VariantListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant VariantListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    auto name = roles_.value(role);
    return rows_[index.row()].value(QString::fromUtf8(name));
}

QHash<int, QByteArray> VariantListModel::roleNames() const { return roles_; }

void VariantListModel::replace(QList<QVariantMap> rows) {
    // Views keep their delegates where they can: changed rows are updated in place and rows added
    // at the end are inserted (the console grows a line at a time); anything else is a reset.
    qsizetype common = std::min(rows.size(), rows_.size());
    bool sameHead = true;
    for (qsizetype i = 0; i < common && sameHead; ++i) sameHead = rows[i].value("name") == rows_[i].value("name");
    if (sameHead && rows.size() >= rows_.size()) {
        for (qsizetype i = 0; i < common; ++i) {
            if (rows[i] == rows_[i]) continue;
            rows_[i] = rows[i];
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
        if (rows.size() > rows_.size()) {
            beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows.size() - 1));
            for (qsizetype i = rows_.size(); i < rows.size(); ++i) rows_.push_back(std::move(rows[i]));
            endInsertRows();
            emit countChanged();
        }
        return;
    }
    bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (countChanges) emit countChanged();
}

}  // namespace tarnwick
