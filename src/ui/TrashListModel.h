#pragma once

#include <QString>
#include <vector>

#include "trash/TrashJournal.h"
#include "ui/RowListModel.h"

namespace tarnwick {

/// One row of the Trash view: an operation of Tarnwick's with entries still in the Trash.
struct TrashRow {
    QByteArray key;  // the operation's number
    int number = 0;
    /// "2027-01-04 02:41".
    QString date;
    QString sizeText;
    /// What the operation was ("Uninstall Claude Code").
    QString description;
    /// "2 items", then what each was, one a line, with "~" for the home.
    QString countText;
    QString contents;

    bool operator==(const TrashRow&) const = default;
};

/// The Trash view's rows, newest first.
class TrashListModel : public RowListModel<TrashListModel, TrashRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")

public:
    enum class Role { number = Qt::UserRole + 1, date, sizeText, description, countText, contents };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    void update(const std::vector<TrashOperation>& operations);
    [[nodiscard]] static QVariant value(const TrashRow& row, Role role);
};

}  // namespace tarnwick
