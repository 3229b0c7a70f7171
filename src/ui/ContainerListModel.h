#pragma once

#include <QString>
#include <vector>

#include "docker/DockerRecords.h"
#include "ui/RowListModel.h"

namespace tarnwick {

/// One row of the containers list, as shown.
struct ContainerRow {
    QByteArray key;  // the container ID
    QString id;
    QString name;
    QString image;
    QString status;
    bool isRunning = false;
    /// Where the row is in the controller's list: what an action on it names.
    int source = 0;

    bool operator==(const ContainerRow&) const = default;
};

/// The Docker containers list, in the controller's order.
class ContainerListModel : public RowListModel<ContainerListModel, ContainerRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")

public:
    enum class Role { id = Qt::UserRole + 1, name, image, status, isRunning, source };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    /// Shows `containers[i]` for each `i` of `order`.
    void update(const std::vector<DockerContainer>& containers, const std::vector<int>& order);
    [[nodiscard]] static QVariant value(const ContainerRow& row, Role role);
};

}  // namespace tarnwick
