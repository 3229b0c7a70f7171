#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/InventoryRows.h"
#include "cli/RowSelection.h"

namespace tarnwick {

/// How a report is laid out and what it keeps.
struct ReportStyle {
    /// The terminal's columns; none (no terminal) shortens nothing.
    std::optional<size_t> width;
    /// Seconds since the epoch, for "3 days ago" and the `unused` filters.
    int64_t now = 0;
    /// Shown as "~" at the start of a location.
    std::string home;
    std::vector<RowFilter> filters;
    RowOrder order = RowOrder::size;
};

/// The default output of `tarnwick`: a summary per kind (how many, how much, how much is
/// reclaimable), then one table per section (applications, local models, Docker images,
/// containers, reclaimable), each with a total. Sections the filters leave empty are left out.
[[nodiscard]] std::string inventoryReport(const InventoryInput& input, const ReportStyle& style);

/// The table of one list (rows of one kind, or models and datasets), with its total.
[[nodiscard]] std::string listTable(RowKind kind, const std::vector<InventoryRow>& rows,
                                    const ReportStyle& style);

/// The rows as CSV (RFC 4180, a heading line first): kind, name, state, store, sizeBytes,
/// ownSizeBytes, lastUsed (ISO-8601 UTC), location; an unknown figure is an empty field.
[[nodiscard]] std::string rowsCsv(const std::vector<InventoryRow>& rows);

/// One name per line, as the matching delete or uninstall takes it; blanks, quotes and
/// backslashes in a name are escaped with a backslash, as xargs reads them.
[[nodiscard]] std::string rowNames(const std::vector<InventoryRow>& rows);

}  // namespace tarnwick
