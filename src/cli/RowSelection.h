#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/InventoryRows.h"

namespace tarnwick {

/// The forms `--filter` takes, for help and usage errors.
inline constexpr const char* kFilterForms =
    "size>SIZE, size<SIZE (SIZE as 10GB, 500MB), unused>SPAN, unused<SPAN (SPAN as 90d, 2w, 1y), "
    "store=ollama|huggingface|lmstudio|llamacpp|gpt4all|jan|torchhub|whisper, "
    "kind=app|model|image|container|dataset, "
    "status=installed|data-remains";

/// One `--filter`. A row passes it only when it has the figure the filter asks about: an item of
/// unknown size passes no size filter, one of unknown last use no `unused` filter (so a list piped
/// into a delete never takes an item nobody can date), an item outside every store no `store=`.
struct RowFilter {
    enum class Test { sizeAbove, sizeBelow, unusedFor, usedWithin, store, kind, status };
    Test test = Test::sizeAbove;
    /// Bytes, or seconds for the spans.
    int64_t amount = 0;
    std::optional<ModelStoreKind> store;
    RowKind kind = RowKind::app;
    /// status=data-remains
    bool dataRemains = false;

    bool operator==(const RowFilter&) const = default;
};

/// The filter `text` writes ("size>10GB", "unused>90d", "store=ollama"), or what is wrong with it,
/// naming the accepted forms.
[[nodiscard]] std::variant<RowFilter, std::string> parseRowFilter(std::string_view text);

/// Whether `row` passes every filter, `now` in seconds since the epoch.
[[nodiscard]] bool passesFilters(const InventoryRow& row, const std::vector<RowFilter>& filters, int64_t now);

/// `--sort`: largest first, least recently used first (unknown last), or by name.
enum class RowOrder { size, used, name };
[[nodiscard]] std::optional<RowOrder> rowOrderNamed(std::string_view text);

/// `rows` that pass `filters`, in `order`; rows that tie keep their name order.
[[nodiscard]] std::vector<InventoryRow> selectedRows(std::vector<InventoryRow> rows,
                                                     const std::vector<RowFilter>& filters, RowOrder order,
                                                     int64_t now);

}  // namespace tarnwick
