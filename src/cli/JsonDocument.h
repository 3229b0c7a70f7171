#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tarnwick {

/// The version of every JSON document's layout. Within one version fields are only added; a field
/// that changes meaning or goes away starts the next.
inline constexpr int kJsonSchemaVersion = 2;

/// A document's keys in the order the code writes them.
using JsonDocument = nlohmann::ordered_json;

/// A new document: `schemaVersion`, `tarnwickVersion` and `document`, the name of the schema file
/// (`document`.schema.json) it follows.
[[nodiscard]] JsonDocument jsonDocument(const char* document);

/// `bytes`, or null when the size is unknown.
[[nodiscard]] JsonDocument jsonBytes(std::optional<std::int64_t> bytes);

/// The document as text, indented. Paths are bytes and JSON is UTF-8: a byte that is not UTF-8 is
/// written as U+FFFD.
[[nodiscard]] std::string dumpedJson(const JsonDocument& document);

}  // namespace tarnwick
