#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

/// How deep arrays and dictionaries may nest in a property list that is read at all. The parser
/// recurses once per level; an Info.plist needs a handful.
inline constexpr size_t kPropertyListNestingLimit = 64;
/// How many objects a binary property list may expand to once its shared references are copied.
inline constexpr uint64_t kPropertyListNodeLimit = 1'000'000;

/// The string under `key` in the top-level dictionary of a property list in any format (XML or
/// binary); none when the bytes do not parse, nest deeper than kPropertyListNestingLimit (or, in a
/// binary list, hold a reference cycle or expand past kPropertyListNodeLimit objects), the top
/// level is not a dictionary, or the entry is missing or not a string.
[[nodiscard]] std::optional<std::string> propertyListString(const std::string& bytes, const std::string& key);

}  // namespace tarnwick
