#include "ui/ContainerListModel.h"

#include "ui/ShownText.h"

namespace tarnwick {

void ContainerListModel::update(const std::vector<DockerContainer>& containers,
                                const std::vector<int>& order) {
    std::vector<ContainerRow> rows;
    rows.reserve(order.size());
    for (int i : order) {
        const DockerContainer& c = containers[static_cast<size_t>(i)];
        rows.push_back({QByteArray::fromStdString(c.id), shownText(c.id), shownText(c.name),
                        shownText(c.image), shownText(c.status), c.isRunning(), i});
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
        case Role::source: return row.source;
    }
    return {};
}

}  // namespace tarnwick
