/*
 * Starts, fills and prints the JSON documents; keys keep their insertion order, so the header
 * fields come first, and invalid UTF-8 is replaced because a strict dump would throw.
 */
#include "cli/JsonDocument.h"

namespace tarnwick {

JsonDocument jsonDocument(const char* document) {
    JsonDocument header;
    header["schemaVersion"] = kJsonSchemaVersion;
    header["tarnwickVersion"] = TARNWICK_VERSION;
    header["document"] = document;
    return header;
}

JsonDocument jsonBytes(std::optional<std::int64_t> bytes) {
    return bytes ? JsonDocument(*bytes) : JsonDocument(nullptr);
}

std::string dumpedJson(const JsonDocument& document) {
    return document.dump(2, ' ', false, JsonDocument::error_handler_t::replace);
}

}  // namespace tarnwick
