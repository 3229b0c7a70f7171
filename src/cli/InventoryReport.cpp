/*
 * Turns inventory rows into text for the terminal, or into CSV and name lists for other programs.
 * The full report builds the rows of each section, filters and orders them once, and then makes
 * both the summary and the section tables from that same selection, so their counts and totals
 * agree. A single list goes through the same table builder but is printed as the caller passes it.
 * Text for the terminal is escaped on the way into a cell, while the CSV and name outputs keep the
 * original characters and apply only their own quoting.
 */
#include "cli/InventoryReport.h"

#include <algorithm>
#include <map>

#include "cli/TextTable.h"
#include "platform/ByteCount.h"
#include "platform/DisplayText.h"
#include "platform/TimeAgo.h"

namespace tarnwick {

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every name comes from the disk or from Docker: shown escaped, never sent to the terminal raw.
std::string shown(const std::string& text) { return displayEscaped(text); }

std::string sizeCell(std::optional<int64_t> bytes) { return bytes ? formatByteCount(*bytes) : "unknown"; }

// The character after the home prefix must be a slash, so only whole folder names match. With home
// "/home/u", "/home/u/models" becomes "~/models", while "/home/u2/models" and "/home/u" itself
// stay as they are.
std::string underHome(const std::string& path, const std::string& home) {
    if (!home.empty() && home != "/" && path.size() > home.size() &&
        path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return std::string("~").append(path, home.size());
    return path;
}

// The kind is tested before the store, so a dataset is labelled as one even if its row has a
// store. A model without a store falls back to its state, which modelRows fills with the model's
// source.
std::string storeCell(const InventoryRow& row) {
    if (row.kind == RowKind::dataset) return "HuggingFace dataset";
    return row.store ? modelStoreName(*row.store) : shown(row.state);
}

// An unknown size adds nothing, so the sum is a lower bound when some rows have no size.
int64_t knownSum(const std::vector<InventoryRow>& rows) {
    int64_t sum = 0;
    for (const auto& row : rows) sum += row.sizeBytes.value_or(0);
    return sum;
}

// Models that share blobs would count those blobs once per model: each counts what is its own,
// and the largest shared part of each store is counted once. Exact when one blob is shared.
int64_t modelTotal(const std::vector<InventoryRow>& rows) {
    int64_t sum = 0;
    std::map<int, int64_t> sharedByStore;
    for (const auto& row : rows) {
        if (!row.sizeBytes) continue;
        // Without a figure of its own the model is taken to share nothing, and its whole size
        // counts.
        if (!row.ownSizeBytes) {
            sum += *row.sizeBytes;
            continue;
        }
        sum += *row.ownSizeBytes;
        // Models without a store are grouped together under -1, a key kept apart from the stores'
        // own values.
        int store = row.store ? static_cast<int>(*row.store) : -1;
        // A new map entry starts at 0, so a negative difference cannot lower the total. Two models
        // of one store with sizes 10 and 8 and own sizes 4 and 2 each share 6: the total is 4 + 2
        // + 6 = 12, not 18.
        sharedByStore[store] = std::max(sharedByStore[store], *row.sizeBytes - *row.ownSizeBytes);
    }
    for (const auto& [store, bytes] : sharedByStore) sum += bytes;
    return sum;
}

// Only the model kind corrects for shared blobs. Datasets listed inside the model section are
// summed by modelTotal too, but a list of kind dataset is a plain sum.
int64_t sectionTotal(RowKind kind, const std::vector<InventoryRow>& rows) {
    return kind == RowKind::model ? modelTotal(rows) : knownSum(rows);
}

// modelRows leaves the reclaimable flag false, so this gives 0 for models; inventoryReport takes
// their figure from the reclaim report instead.
int64_t reclaimableOf(const std::vector<InventoryRow>& rows) {
    int64_t sum = 0;
    for (const auto& row : rows) {
        if (row.reclaimable) sum += row.sizeBytes.value_or(0);
    }
    return sum;
}

// One block of the report. The rows are already filtered and ordered when they get here, and the
// noun is the singular that countOf is given along with the count.
struct Section {
    RowKind kind;
    const char* title;
    const char* noun;
    std::vector<InventoryRow> rows;
};

// Each case builds its cells and its headings side by side, so a column added to one must be added
// to the other at the same position. The total goes in after the rows to stay at the bottom, and
// its cells stop at the size column.
std::string tableOf(RowKind kind, const std::vector<InventoryRow>& rows, const ReportStyle& style) {
    Rows cells;
    const int64_t total = sectionTotal(kind, rows);
    switch (kind) {
        case RowKind::app:
            for (const auto& row : rows)
                cells.push_back(
                    {shown(row.name), row.state, sizeCell(row.sizeBytes), timeAgo(row.lastUsed, style.now)});
            cells.push_back({"Total", "", formatByteCount(total)});
            return fittedTable({{"NAME", false, true}, {"STATUS"}, {"SIZE", true}, {"LAST USED"}}, cells,
                               style.width);
        case RowKind::model:
        case RowKind::dataset:
            for (const auto& row : rows) {
                // The own size is left blank, not "unknown", when the model has none, since that
                // means no separate figure exists for it.
                cells.push_back({shown(row.name), storeCell(row), sizeCell(row.sizeBytes),
                                 row.ownSizeBytes ? formatByteCount(*row.ownSizeBytes) : "",
                                 timeAgo(row.lastUsed, style.now),
                                 shown(underHome(row.location, style.home))});
            }
            cells.push_back({"Total", "", formatByteCount(total)});
            return fittedTable({{"NAME", false, true},
                                {"STORE"},
                                {"SIZE", true},
                                {"ITS OWN", true},
                                {"LAST USED"},
                                {"LOCATION", false, true}},
                               cells, style.width);
        case RowKind::image:
            for (const auto& row : rows) {
                // The state needs no escaping here because imageRows sets it to one of three fixed
                // words; the name and ID come from Docker and do.
                cells.push_back({shown(row.name), shown(row.location), sizeCell(row.sizeBytes), row.state,
                                 timeAgo(row.lastUsed, style.now)});
            }
            cells.push_back({"Total", "", formatByteCount(total)});
            return fittedTable({{"NAME", false, true}, {"ID"}, {"SIZE", true}, {"IN USE"}, {"CREATED"}},
                               cells, style.width);
        // Containers get neither a size column nor a total, which matches the blank size cells in
        // their summary line.
        case RowKind::container:
            for (const auto& row : rows) {
                cells.push_back({shown(row.name), shown(row.location), shown(row.state),
                                 timeAgo(row.lastUsed, style.now)});
            }
            return fittedTable(
                {{"NAME", false, true}, {"IMAGE", false, true}, {"STATE", false, true}, {"CREATED"}}, cells,
                style.width);
    }
    return "";
}

std::string reclaimTable(const ReclaimReport& report, const ReportStyle& style) {
    struct Kind {
        std::string name;
        int count = 0;
        int64_t bytes = 0;
    };
    std::vector<Kind> kinds;
    for (ReclaimKind kind : kReclaimKinds) {
        int count = static_cast<int>(std::count_if(report.findings.begin(), report.findings.end(),
                                                   [&](const ReclaimFinding& f) { return f.kind == kind; }));
        // The count decides, not the bytes, so a kind whose findings add up to 0 bytes still gets
        // its line.
        if (count > 0) kinds.push_back({reclaimKindName(kind), count, report.totalBytes(kind)});
    }
    if (kinds.empty()) return "Reclaimable: nothing the model stores hold is unused.\n";
    // Largest first; kinds of equal size keep their order from kReclaimKinds, so the output does
    // not vary between runs.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const Kind& a, const Kind& b) { return a.bytes > b.bytes; });
    Rows cells;
    for (const auto& kind : kinds)
        cells.push_back({kind.name, std::to_string(kind.count), formatByteCount(kind.bytes)});
    cells.push_back({"Total", "", formatByteCount(report.totalBytes())});
    return std::string("Reclaimable (tarnwick reclaim clean KIND):\n")
        .append(fittedTable({{"KIND"}, {"COUNT", true}, {"SIZE", true}}, cells, style.width));
}

}  // namespace

// Only the width, the time and the home folder of the style matter here. Its filters and order are
// not applied, so the rows must be selected beforehand.
std::string listTable(RowKind kind, const std::vector<InventoryRow>& rows, const ReportStyle& style) {
    return tableOf(kind, rows, style);
}

std::string inventoryReport(const InventoryInput& input, const ReportStyle& style) {
    // Selecting before anything is counted is what keeps the summary in step with the tables below
    // it.
    auto select = [&](std::vector<InventoryRow> rows) {
        return selectedRows(std::move(rows), style.filters, style.order, style.now);
    };
    std::vector<Section> sections{
        {RowKind::app, "Applications", "application", select(applicationRows(input.apps, false))},
        {RowKind::model, "Local models", "model", select(modelRows(input.models))},
    };
    // Without a running daemon the Docker sections are absent altogether, not shown as "none
    // found"; the status message after the tables takes their place.
    if (input.dockerRunning) {
        sections.push_back({RowKind::image, "Docker images", "image", select(imageRows(input.images))});
        sections.push_back(
            {RowKind::container, "Docker containers", "container", select(containerRows(input.containers))});
    }
    const bool filtered = !style.filters.empty();

    Rows summary;
    for (const auto& section : sections) {
        int64_t reclaimable =
            section.kind == RowKind::model ? input.reclaimable.totalBytes() : reclaimableOf(section.rows);
        bool sized = section.kind != RowKind::container;
        summary.push_back({section.title, std::to_string(section.rows.size()),
                           sized ? formatByteCount(sectionTotal(section.kind, section.rows)) : "",
                           sized ? formatByteCount(reclaimable) : ""});
    }
    std::string text =
        fittedTable({{"KIND"}, {"COUNT", true}, {"SIZE", true}, {"RECLAIMABLE", true}}, summary, style.width);

    for (const auto& section : sections) {
        // An empty section is reported only when no filter is set. With a filter, emptiness says
        // nothing about what is installed, so the section is skipped silently.
        if (section.rows.empty()) {
            if (!filtered) text.append("\n").append(section.title).append(": none found.\n");
            continue;
        }
        text.append("\n")
            .append(section.title)
            .append(" (")
            .append(countOf(static_cast<int64_t>(section.rows.size()), section.noun))
            .append("):\n")
            .append(tableOf(section.kind, section.rows, style));
        if (section.kind != RowKind::app) continue;
        // What an uninstall run by this user would leave in place.
        for (const auto& row : section.rows) {
            // applicationRows copies the name unchanged, so it leads back to the record that holds
            // the administrator paths, which the row does not carry. If two records had the same
            // name, the first would be used.
            auto app = std::find_if(input.apps.begin(), input.apps.end(),
                                    [&](const AppInfo& a) { return a.name == row.name; });
            if (app == input.apps.end()) continue;
            for (const auto& path : app->administratorPaths)
                text += shown(row.name) + ": " + shown(path) + " (needs administrator rights)\n";
        }
    }
    if (!input.dockerRunning) text.append("\n").append(shown(input.dockerStatus)).append("\n");
    if (input.dockerWarning) text.append("Warning: ").append(shown(*input.dockerWarning)).append("\n");
    // The reclaim table covers the whole report and ignores the row filters, so it is left out
    // when any are set.
    if (!filtered) text.append("\n").append(reclaimTable(input.reclaimable, style));
    return text;
}

std::string rowsCsv(const std::vector<InventoryRow>& rows) {
    auto field = [](const std::string& value) {
        // Only a value with a comma, quote or line break is wrapped, and quotes inside it are
        // doubled: a"b,c is written as "a""b,c".
        if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
        std::string quoted = "\"";
        for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    auto number = [](std::optional<int64_t> value) { return value ? std::to_string(*value) : std::string(); };
    std::string text = "kind,name,state,store,sizeBytes,ownSizeBytes,lastUsed,location\r\n";
    for (const auto& row : rows) {
        std::string store = row.store ? modelStoreName(*row.store) : "";
        // The kind and the figures skip the quoting step because fixed words and digits contain
        // nothing that needs it. The column order must match the heading line above.
        text += std::string(rowKindName(row.kind)) + "," + field(row.name) + "," + field(row.state) + "," +
                field(store) + "," + number(row.sizeBytes) + "," + number(row.ownSizeBytes) + "," +
                utcTimeText(row.lastUsed) + "," + field(row.location) + "\r\n";
    }
    return text;
}

std::string rowNames(const std::vector<InventoryRow>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (char c : row.name) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'' || c == '\\') text += '\\';
            text += c;
        }
        text += '\n';
    }
    return text;
}

}  // namespace tarnwick
