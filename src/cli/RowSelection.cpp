#include "cli/RowSelection.h"

#include <algorithm>

#include "controller/PublishedCodes.h"
#include "platform/QuantityText.h"

namespace tarnwick {

namespace {

std::string lowered(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return folded;
}

std::string badFilter(std::string_view text, std::string_view why) {
    return "bad filter '" + std::string(text) + "': " + std::string(why) + "; the forms are " + kFilterForms;
}

// Names compared as people sort them: case aside, then byte for byte.
bool nameBefore(const InventoryRow& a, const InventoryRow& b) {
    std::string x = lowered(a.name), y = lowered(b.name);
    return x != y ? x < y : a.name < b.name;
}

}  // namespace

std::variant<RowFilter, std::string> parseRowFilter(std::string_view text) {
    size_t at = text.find_first_of("<>=");
    if (at == std::string_view::npos) return badFilter(text, "no <, > or =");
    const std::string field = lowered(text.substr(0, at));
    const char op = text[at];
    const std::string_view value = text.substr(at + 1);
    RowFilter filter;
    if (field == "size" && op != '=') {
        auto bytes = parseByteSize(value);
        if (!bytes) return badFilter(text, "expected a size such as 10GB");
        filter.test = op == '>' ? RowFilter::Test::sizeAbove : RowFilter::Test::sizeBelow;
        filter.amount = *bytes;
        return filter;
    }
    if (field == "unused" && op != '=') {
        auto seconds = parseDurationSeconds(value);
        if (!seconds) return badFilter(text, "expected a span such as 90d, 2w or 1y");
        filter.test = op == '>' ? RowFilter::Test::unusedFor : RowFilter::Test::usedWithin;
        filter.amount = *seconds;
        return filter;
    }
    const std::string word = lowered(value);
    if (field == "store" && op == '=') {
        filter.test = RowFilter::Test::store;
        for (ModelStoreKind store : kModelStoreKinds)
            if (word == code(store)) filter.store = store;
        if (!filter.store) return badFilter(text, "unknown store");
        return filter;
    }
    if (field == "kind" && op == '=') {
        filter.test = RowFilter::Test::kind;
        for (RowKind kind :
             {RowKind::app, RowKind::model, RowKind::image, RowKind::container, RowKind::dataset}) {
            if (word == rowKindName(kind)) {
                filter.kind = kind;
                return filter;
            }
        }
        return badFilter(text, "unknown kind");
    }
    if (field == "status" && op == '=') {
        filter.test = RowFilter::Test::status;
        if (word != "installed" && word != "data-remains") return badFilter(text, "unknown status");
        filter.dataRemains = word == "data-remains";
        return filter;
    }
    return badFilter(text, "unknown field or comparison");
}

bool passesFilters(const InventoryRow& row, const std::vector<RowFilter>& filters, int64_t now) {
    return std::all_of(filters.begin(), filters.end(), [&](const RowFilter& filter) {
        switch (filter.test) {
            case RowFilter::Test::sizeAbove: return row.sizeBytes && *row.sizeBytes > filter.amount;
            case RowFilter::Test::sizeBelow: return row.sizeBytes && *row.sizeBytes < filter.amount;
            case RowFilter::Test::unusedFor: return row.lastUsed && now - *row.lastUsed > filter.amount;
            case RowFilter::Test::usedWithin: return row.lastUsed && now - *row.lastUsed < filter.amount;
            case RowFilter::Test::store: return row.store == filter.store;
            case RowFilter::Test::kind: return row.kind == filter.kind;
            case RowFilter::Test::status:
                return row.kind == RowKind::app && row.dataRemains == filter.dataRemains;
        }
        return false;
    });
}

std::optional<RowOrder> rowOrderNamed(std::string_view text) {
    if (text == "size") return RowOrder::size;
    if (text == "used") return RowOrder::used;
    if (text == "name") return RowOrder::name;
    return std::nullopt;
}

std::vector<InventoryRow> selectedRows(std::vector<InventoryRow> rows, const std::vector<RowFilter>& filters,
                                       RowOrder order, int64_t now) {
    std::erase_if(rows, [&](const InventoryRow& row) { return !passesFilters(row, filters, now); });
    std::sort(rows.begin(), rows.end(), nameBefore);
    // Unknown figures go last whichever way the known ones run.
    auto before = [order](const InventoryRow& a, const InventoryRow& b) {
        switch (order) {
            case RowOrder::size:
                if (a.sizeBytes.has_value() != b.sizeBytes.has_value()) return a.sizeBytes.has_value();
                return a.sizeBytes.value_or(0) > b.sizeBytes.value_or(0);
            case RowOrder::used:
                if (a.lastUsed.has_value() != b.lastUsed.has_value()) return a.lastUsed.has_value();
                return a.lastUsed.value_or(0) < b.lastUsed.value_or(0);
            case RowOrder::name: return false;
        }
        return false;
    };
    std::stable_sort(rows.begin(), rows.end(), before);
    return rows;
}

}  // namespace tarnwick
