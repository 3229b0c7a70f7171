#include "ui/TrashListModel.h"

#include <QStringList>

#include "platform/ByteCount.h"
#include "ui/ShownText.h"

namespace tarnwick {

void TrashListModel::update(const std::vector<TrashOperation>& operations) {
    std::vector<TrashRow> rows;
    for (auto operation = operations.rbegin(); operation != operations.rend(); ++operation) {
        QStringList paths;
        for (const auto& entry : operation->entries) {
            if (entry.state == TrashedEntry::State::moved) paths << shownPath(entry.original);
        }
        QString date = plainText(operation->date).replace('T', ' ').left(16);
        QString count = QString::number(paths.size()) + (paths.size() == 1 ? " item" : " items");
        rows.push_back({QByteArray::number(operation->number), operation->number, date,
                        plainText(formatByteCount(operation->sizeInTrash())),
                        shownText(operation->description), count, paths.join('\n')});
    }
    replace(std::move(rows));
}

QVariant TrashListModel::value(const TrashRow& row, Role role) {
    switch (role) {
        case Role::number: return row.number;
        case Role::date: return row.date;
        case Role::sizeText: return row.sizeText;
        case Role::description: return row.description;
        case Role::countText: return row.countText;
        case Role::contents: return row.contents;
    }
    return {};
}

}  // namespace tarnwick
