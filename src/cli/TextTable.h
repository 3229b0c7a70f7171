#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// One column of a table: its heading, whether figures in it line up on the right, and whether
/// its cells may be shortened (in the middle, with "…") to fit the line.
struct TableColumn {
    std::string heading;
    bool rightAligned = false;
    bool elidable = false;
};

/// Rows under their headings in columns two spaces apart, each padded to its widest cell counted
/// in characters (UTF-8 sequences count once); the last column is not padded. With a `width`, the
/// elidable columns give up characters, the widest first and none below 12, until the lines fit
/// it; without one (no terminal) nothing is shortened. Cells are printed as given: escape them for
/// the terminal first.
[[nodiscard]] std::string fittedTable(const std::vector<TableColumn>& columns,
                                      const std::vector<std::vector<std::string>>& rows,
                                      std::optional<size_t> width = std::nullopt);

/// The same with plain left-aligned columns.
[[nodiscard]] std::string textTable(const std::vector<std::string>& headings,
                                    const std::vector<std::vector<std::string>>& rows);

/// `text` cut to `width` characters by replacing its middle with "…"; as it is when it fits.
[[nodiscard]] std::string elidedInTheMiddle(const std::string& text, size_t width);

/// How many characters `text` shows (UTF-8 sequences count once).
[[nodiscard]] size_t shownWidth(const std::string& text);

}  // namespace tarnwick
