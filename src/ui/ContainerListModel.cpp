#include "ui/ContainerListModel.h"

#include "ui/ShownText.h"

namespace tarnwick {

void ContainerListModel::update(const std::vector<DockerContainer>& containers) {
    std::vector<ContainerRow> rows;
    rows.reserve(containers.size());
    for (const auto& c : containers) {
        rows.push_back({QByteArray::fromStdString(c.id), shownText(c.id), shownText(c.name),
                        shownText(c.image), shownText(c.status), c.isRunning()});
    }
    replace(std::move(rows));
}

QVariant ContainerListModel::value(const ContainerRow& row, Role role) {
    switch (role) {
        case Role::id: return row.id;
        case Role::name: return row.name;
        case Role::image: return row.image;
        case Role::status: return row.status;
        case Role::isRunning: return row.isRunning;
    }
    return {};
}

}  // namespace tarnwick
