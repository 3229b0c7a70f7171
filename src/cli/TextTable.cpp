#include "cli/TextTable.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr size_t kNarrowestElided = 12;
constexpr size_t kGap = 2;

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The byte offset where character `index` of `text` starts (the size when past the end).
size_t offsetOfCharacter(const std::string& text, size_t index) {
    size_t seen = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (!startsCharacter(text[at])) continue;
        if (seen == index) return at;
        ++seen;
    }
    return text.size();
}

}  // namespace

size_t shownWidth(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), startsCharacter));
}

std::string elidedInTheMiddle(const std::string& text, size_t width) {
    size_t shown = shownWidth(text);
    if (shown <= width) return text;
    if (width == 0) return "";
    size_t kept = width - 1;
    size_t head = (kept + 1) / 2, tail = kept - head;
    return text.substr(0, offsetOfCharacter(text, head)) + "\u2026" +
           text.substr(offsetOfCharacter(text, shown - tail));
}

std::string fittedTable(const std::vector<TableColumn>& columns,
                        const std::vector<std::vector<std::string>>& rows, std::optional<size_t> width) {
    std::vector<size_t> widths(columns.size(), 0);
    for (size_t column = 0; column < columns.size(); ++column)
        widths[column] = shownWidth(columns[column].heading);
    for (const auto& row : rows) {
        for (size_t column = 0; column < row.size() && column < widths.size(); ++column)
            widths[column] = std::max(widths[column], shownWidth(row[column]));
    }
    if (width) {
        auto total = [&] {
            size_t sum = widths.empty() ? 0 : kGap * (widths.size() - 1);
            for (size_t w : widths) sum += w;
            return sum;
        };
        while (total() > *width) {
            size_t widest = columns.size();
            for (size_t column = 0; column < columns.size(); ++column) {
                bool canGive =
                    columns[column].elidable &&
                    widths[column] > std::max(kNarrowestElided, shownWidth(columns[column].heading));
                if (canGive && (widest == columns.size() || widths[column] > widths[widest])) widest = column;
            }
            if (widest == columns.size()) break;
            --widths[widest];
        }
    }

    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        std::string shown;
        for (size_t column = 0; column < widths.size(); ++column) {
            std::string cell = column < cells.size() ? cells[column] : std::string();
            cell = elidedInTheMiddle(cell, widths[column]);
            std::string padding(widths[column] - shownWidth(cell), ' ');
            shown += columns[column].rightAligned ? padding + cell : cell;
            if (column + 1 < widths.size()) {
                if (!columns[column].rightAligned) shown += padding;
                shown += std::string(kGap, ' ');
            }
        }
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        text += shown + "\n";
    };
    std::vector<std::string> headings;
    for (const auto& column : columns) headings.push_back(column.heading);
    line(headings);
    for (const auto& row : rows) line(row);
    return text;
}

std::string textTable(const std::vector<std::string>& headings,
                      const std::vector<std::vector<std::string>>& rows) {
    std::vector<TableColumn> columns;
    for (const auto& heading : headings) columns.push_back({heading});
    return fittedTable(columns, rows);
}

}  // namespace tarnwick
