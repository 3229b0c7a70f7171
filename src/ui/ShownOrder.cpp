#include "ui/ShownOrder.h"

#include <algorithm>

namespace tarnwick {

std::vector<int> shownOrder(const std::vector<OrderedRow>& rows, const QString& query, RowSort sort) {
    QString needle = query.trimmed();
    std::vector<int> shown;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (needle.isEmpty() || rows[static_cast<size_t>(i)].name.contains(needle, Qt::CaseInsensitive))
            shown.push_back(i);
    }
    auto at = [&rows](int i) -> const OrderedRow& { return rows[static_cast<size_t>(i)]; };
    if (sort == RowSort::size) {
        std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
            // Largest first: the list answers "what takes the space".
            return at(a).bytes.value_or(0) > at(b).bytes.value_or(0) ||
                   (at(a).bytes.has_value() && !at(b).bytes.has_value());
        });
    } else if (sort == RowSort::lastUsed) {
        // Longest unused first, as the command line orders it: what the user may no longer need.
        std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
            const auto& first = at(a).lastUsed;
            const auto& second = at(b).lastUsed;
            if (first.has_value() != second.has_value()) return first.has_value();
            return first.value_or(0) < second.value_or(0);
        });
    } else if (sort == RowSort::name) {
        std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
            return QString::compare(at(a).name, at(b).name, Qt::CaseInsensitive) < 0;
        });
    }
    return shown;
}

RowSort rowSortNamed(const QString& name) {
    if (name == QLatin1String("size")) return RowSort::size;
    if (name == QLatin1String("used")) return RowSort::lastUsed;
    if (name == QLatin1String("name")) return RowSort::name;
    return RowSort::listed;
}

}  // namespace tarnwick
