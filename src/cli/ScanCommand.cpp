#include "cli/ScanCommand.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include "controller/UninstallerViewModel.h"
#include "platform/HomeDirectory.h"

namespace tarnwick {

std::optional<size_t> outputColumns() {
    if (!isatty(STDOUT_FILENO)) return std::nullopt;
    if (const char* columns = std::getenv("COLUMNS")) {
        std::string_view text(columns);
        size_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && value > 0) return value;
    }
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return std::nullopt;
}

ReportStyle reportStyle(const CommandOptions& options) {
    ReportStyle style;
    style.width = outputColumns();
    style.now = static_cast<int64_t>(std::time(nullptr));
    style.home = homeDirectory();
    for (const auto& text : options.filters) {
        auto parsed = parseRowFilter(text);
        if (auto* filter = std::get_if<RowFilter>(&parsed)) style.filters.push_back(*filter);
    }
    style.order = rowOrderNamed(options.sort).value_or(RowOrder::size);
    return style;
}

void printInventory(const UninstallerViewModel& controller, const CommandOptions& options,
                    std::ostream& out) {
    const ReportStyle style = reportStyle(options);
    const InventoryInput input = inventoryInput(controller);
    if (options.format == OutputFormat::csv) {
        std::vector<InventoryRow> rows = applicationRows(input.apps, false);
        for (auto more : {modelRows(input.models), imageRows(input.images), containerRows(input.containers)})
            rows.insert(rows.end(), more.begin(), more.end());
        out << rowsCsv(selectedRows(std::move(rows), style.filters, style.order, style.now));
    } else {
        out << inventoryReport(input, style);
    }
    out.flush();
}

void printList(const UninstallerViewModel& controller, ListCommand list, const CommandOptions& options,
               std::ostream& out) {
    const ReportStyle style = reportStyle(options);
    std::vector<InventoryRow> rows;
    RowKind kind = RowKind::app;
    switch (list) {
        case ListCommand::apps: rows = applicationRows(controller.apps(), options.all); break;
        case ListCommand::models:
            rows = modelRows(controller.localModels());
            kind = RowKind::model;
            break;
        case ListCommand::containers:
            rows = containerRows(controller.containers());
            kind = RowKind::container;
            break;
        case ListCommand::images:
            rows = imageRows(controller.dockerImages());
            kind = RowKind::image;
            break;
    }
    rows = selectedRows(std::move(rows), style.filters, style.order, style.now);
    if (options.quiet) {
        out << rowNames(rows);
    } else if (options.format == OutputFormat::csv) {
        out << rowsCsv(rows);
    } else {
        out << listTable(kind, rows, style);
    }
    out.flush();
}

}  // namespace tarnwick
