#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick {

/// How a list of the window is ordered.
enum class RowSort { listed, size, lastUsed, name };

/// What ordering and finding read of one row.
struct OrderedRow {
    QString name;
    /// Unknown sizes go last in a size order.
    std::optional<std::uint64_t> bytes;
    /// Seconds since the epoch; unknown last uses go last in a last-use order.
    std::optional<std::int64_t> lastUsed;
};

/// The rows to show, as indices into `rows`: those whose name contains `query` (ignoring case;
/// all of them for an empty query), in `sort` order (largest first, longest unused first, A to Z),
/// ties and `listed` in their given order.
[[nodiscard]] std::vector<int> shownOrder(const std::vector<OrderedRow>& rows, const QString& query,
                                          RowSort sort);

/// The sort named "listed", "size", "used" or "name"; `listed` for any other name.
[[nodiscard]] RowSort rowSortNamed(const QString& name);

}  // namespace tarnwick
