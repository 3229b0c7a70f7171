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
    bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (countChanges) emit countChanged();
}

}  // namespace tarnwick
