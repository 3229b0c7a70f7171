#pragma once

#include <optional>
#include <string>

namespace tarnwick {

/// The string under `key` in the top-level dictionary of a property list in any format (XML or
/// binary); none when the bytes do not parse, the top level is not a dictionary, or the entry is
/// missing or not a string.
[[nodiscard]] std::optional<std::string> propertyListString(const std::string& bytes, const std::string& key);

}  // namespace tarnwick
