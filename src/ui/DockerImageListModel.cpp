#include "ui/DockerImageListModel.h"

#include "platform/ByteCount.h"
#include "ui/LastUseText.h"
#include "ui/ShownText.h"

namespace tarnwick {

namespace {

QString usageBadge(DockerImageUsage usage) {
    switch (usage) {
        case DockerImageUsage::unused: return "Not used by a container";
        case DockerImageUsage::inUse: return "In use";
        case DockerImageUsage::unknown: break;
    }
    return "Usage unknown";
}

DockerImageRow rowFor(const DockerImage& image, int source) {
    bool unused = image.usage == DockerImageUsage::unused;
    return {QByteArray::fromStdString(image.imageID),
            shownText(image.imageID),
            shownText(image.displayName()),
            shownText(image.shortID()),
            shownText(formatDockerSize(image.size)),
            plainText(rawValue(image.usage)),
            usageBadge(image.usage),
            unused,
            unused ? QStringLiteral("Remove this exact image ID without force.") : usageBadge(image.usage),
            lastUseText(QStringLiteral("Created"), image.created),
            source};
}

}  // namespace

void DockerImageListModel::update(const std::vector<DockerImage>& images, const std::vector<int>& order) {
    std::vector<DockerImageRow> rows;
    rows.reserve(order.size());
    for (int i : order) rows.push_back(rowFor(images[static_cast<size_t>(i)], i));
    replace(std::move(rows));
}

QVariant DockerImageListModel::value(const DockerImageRow& row, Role role) {
    switch (role) {
        case Role::imageID: return row.imageID;
        case Role::title: return row.title;
        case Role::shortID: return row.shortID;
        case Role::size: return row.size;
        case Role::usage: return row.usage;
        case Role::usageBadge: return row.usageBadge;
        case Role::canRemove: return row.canRemove;
        case Role::removeTooltip: return row.removeTooltip;
        case Role::createdText: return row.createdText;
        case Role::source: return row.source;
    }
    return {};
}

}  // namespace tarnwick
