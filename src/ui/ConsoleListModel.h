#pragma once

#include <QString>
#include <string>
#include <vector>

#include "ui/RowListModel.h"

namespace tarnwick {

/// One line of the activity console, as shown.
struct ConsoleLine {
    QByteArray key;  // the line as logged
    QString line;

    bool operator==(const ConsoleLine&) const = default;
};

/// The activity console's lines, oldest first; new lines are appended to what is shown.
class ConsoleListModel : public RowListModel<ConsoleListModel, ConsoleLine> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")

public:
    enum class Role { line = Qt::UserRole + 1 };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    /// Shows `lines`; `quoted` are the names on show that hold a line feed, escaped whole.
    void update(const std::vector<std::string>& lines, const std::vector<std::string>& quoted);
    [[nodiscard]] static QVariant value(const ConsoleLine& row, Role role);
};

}  // namespace tarnwick
