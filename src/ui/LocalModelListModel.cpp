#include "ui/LocalModelListModel.h"

#include "platform/PathText.h"
#include "ui/LastUseText.h"
#include "ui/ShownText.h"

namespace tarnwick {

void LocalModelListModel::update(const std::vector<LocalModel>& models, const std::vector<int>& order) {
    std::vector<LocalModelRow> rows;
    rows.reserve(order.size());
    for (int i : order) {
        const LocalModel& model = models[static_cast<size_t>(i)];
        rows.push_back({QByteArray::fromStdString(model.id()), shownText(model.name), shownText(model.source),
                        plainText(model.sizeText()), shownText(model.path), model.canDelete,
                        shownText(model.cannotDeleteReason), shownPath(model.path),
                        lastUseText(QStringLiteral("Last used"), model.lastUsed), i});
    }
    replace(std::move(rows));
}

QVariant LocalModelListModel::value(const LocalModelRow& row, Role role) {
    switch (role) {
        case Role::name: return row.name;
        case Role::source: return row.source;
        case Role::sizeText: return row.sizeText;
        case Role::path: return row.path;
        case Role::canDelete: return row.canDelete;
        case Role::cannotDeleteReason: return row.cannotDeleteReason;
        case Role::location: return row.location;
        case Role::lastUsedText: return row.lastUsedText;
        case Role::sourceRow: return row.sourceRow;
    }
    return {};
}

}  // namespace tarnwick
