#include "cli/TextTable.h"

#include <algorithm>

namespace tarnwick {

namespace {

size_t shownWidth(const std::string& text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string textTable(const std::vector<std::string>& headings,
                      const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths(headings.size(), 0);
    auto measure = [&](const std::vector<std::string>& cells) {
        for (size_t column = 0; column < cells.size() && column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], shownWidth(cells[column]));
        }
    };
    measure(headings);
    for (const auto& row : rows) measure(row);

    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        std::string shown;
        for (size_t column = 0; column < widths.size(); ++column) {
            const std::string cell = column < cells.size() ? cells[column] : std::string();
            shown += cell;
            if (column + 1 < widths.size()) shown += std::string(widths[column] - shownWidth(cell) + 2, ' ');
        }
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        text += shown + "\n";
    };
    line(headings);
    for (const auto& row : rows) line(row);
    return text;
}

}  // namespace tarnwick
