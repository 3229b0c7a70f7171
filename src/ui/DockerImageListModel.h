#pragma once

#include <QString>
#include <vector>

#include "docker/DockerRecords.h"
#include "ui/RowListModel.h"

namespace tarnwick {

/// One row of the Docker images list, as shown.
struct DockerImageRow {
    QByteArray key;  // the full image ID
    QString imageID;
    QString title;
    QString shortID;
    QString size;
    QString usage;
    QString usageBadge;
    bool canRemove = false;
    QString removeTooltip;
    /// "Created: 2 weeks ago": the only time Docker keeps of an image.
    QString createdText;
    /// Where the row is in the controller's list: what an action on it names.
    int source = 0;

    bool operator==(const DockerImageRow&) const = default;
};

/// The Docker images list, in the controller's order. Only an image no container uses can be removed.
class DockerImageListModel : public RowListModel<DockerImageListModel, DockerImageRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists come from the bridge")

public:
    enum class Role {
        imageID = Qt::UserRole + 1,
        title,
        shortID,
        size,
        usage,
        usageBadge,
        canRemove,
        removeTooltip,
        createdText,
        source,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    /// Shows `images[i]` for each `i` of `order`.
    void update(const std::vector<DockerImage>& images, const std::vector<int>& order);
    [[nodiscard]] static QVariant value(const DockerImageRow& row, Role role);
};

}  // namespace tarnwick
