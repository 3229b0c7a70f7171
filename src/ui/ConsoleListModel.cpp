#include "ui/ConsoleListModel.h"

#include "ui/ShownText.h"

namespace tarnwick {

void ConsoleListModel::update(const std::vector<std::string>& lines, const std::vector<std::string>& quoted) {
    std::vector<ConsoleLine> rows;
    rows.reserve(lines.size());
    for (const auto& line : lines) {
        rows.push_back({QByteArray::fromStdString(line), sizesKeptWhole(shownHomeLines(line, quoted))});
    }
    replace(std::move(rows));
}

QVariant ConsoleListModel::value(const ConsoleLine& row, Role role) {
    switch (role) {
        case Role::line: return row.line;
    }
    return {};
}

}  // namespace tarnwick
