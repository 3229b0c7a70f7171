#pragma once

#include <qqmlintegration.h>
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QMetaEnum>
#include <algorithm>
#include <iterator>
#include <vector>

namespace tarnwick {

/// What QML reads of every list of the window besides its rows: how many there are.
class RowListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int count() const { return rowCount(); }

signals:
    void countChanged();
};

/// A list of `Row` values. Its roles are the keys of `Derived::Role`, a Q_ENUM whose first value
/// is Qt::UserRole + 1, and `Derived::value(row, role)` reads one; `Row` has a `key` identifying
/// its item and an `operator==`.
template <typename Derived, typename Row>
class RowListModel : public RowListModelBase {
public:
    using RowListModelBase::RowListModelBase;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        return Derived::value(rows_[static_cast<size_t>(index.row())],
                              static_cast<typename Derived::Role>(role));
    }

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override {
        static const QHash<int, QByteArray> names = [] {
            QHash<int, QByteArray> table;
            QMetaEnum roles = QMetaEnum::fromType<typename Derived::Role>();
            for (int i = 0; i < roles.keyCount(); ++i) table.insert(roles.value(i), roles.key(i));
            return table;
        }();
        return names;
    }

    /// Row `at` as shown; `at` must be in range.
    [[nodiscard]] const Row& row(int at) const { return rows_.at(static_cast<size_t>(at)); }

protected:
    /// Shows `rows`. While the items shown keep their keys and places, changed rows are updated in
    /// place and new rows at the end are inserted, so views keep their delegates (and the console
    /// grows a line at a time); anything else resets the list.
    void replace(std::vector<Row> rows) {
        size_t common = std::min(rows.size(), rows_.size());
        bool sameItems = rows.size() >= rows_.size();
        for (size_t i = 0; i < common && sameItems; ++i) sameItems = rows[i].key == rows_[i].key;
        if (!sameItems) {
            bool countChanges = rows.size() != rows_.size();
            beginResetModel();
            rows_ = std::move(rows);
            endResetModel();
            if (countChanges) emit countChanged();
            return;
        }
        for (size_t i = 0; i < common; ++i) {
            if (rows[i] == rows_[i]) continue;
            rows_[i] = std::move(rows[i]);
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
        if (rows.size() == rows_.size()) return;
        beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows.size() - 1));
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(common)),
                     std::make_move_iterator(rows.end()));
        endInsertRows();
        emit countChanged();
    }

private:
    std::vector<Row> rows_;
};

}  // namespace tarnwick
