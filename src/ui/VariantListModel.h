#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <qqmlintegration.h>

namespace tarnwick {

/// A list model whose rows are maps of named values, handed over whole by the bridge; QML reads
/// each value as a role of the same name.
class VariantListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit VariantListModel(QList<QByteArray> roleNames, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(rows_.size()); }

    /// Replaces every row. Rows are matched by their "name" value.
    void replace(QList<QVariantMap> rows);
    [[nodiscard]] const QList<QVariantMap>& rows() const { return rows_; }

signals:
    void countChanged();

private:
    QHash<int, QByteArray> roles_;
    QList<QVariantMap> rows_;
};

}  // namespace tarnwick
