#pragma once

#include <optional>
#include <string>

namespace tarnwick::testing {

/// What checking a document against its schema found.
struct SchemaCheck {
    /// False when this machine cannot check (no /usr/bin/python3 with Debian's python3-jsonschema).
    bool checked = false;
    /// The faults, one a line; empty when the document is valid.
    std::string faults;
};

/// Checks the JSON document `text` against packaging/schema/<document>.schema.json, where
/// <document> is its "document" field, with Debian's python3-jsonschema.
[[nodiscard]] SchemaCheck checkAgainstSchema(const std::string& text);

/// Whether `text` is one of tarnwick's JSON documents (an object with a "schemaVersion").
[[nodiscard]] bool isTarnwickDocument(const std::string& text);

}  // namespace tarnwick::testing
