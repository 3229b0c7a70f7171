#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// Rows under their headings in columns two spaces apart, each padded to its widest cell counted
/// in characters (UTF-8 sequences count once); the last column is not padded. Cells are printed as
/// given: escape them for the terminal first.
[[nodiscard]] std::string textTable(const std::vector<std::string>& headings,
                                    const std::vector<std::vector<std::string>>& rows);

}  // namespace tarnwick
