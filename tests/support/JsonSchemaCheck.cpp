#include "support/JsonSchemaCheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "process/ShellCommandRunner.h"

namespace tarnwick::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";
// The validator's status when its Python has no jsonschema module.
constexpr int kUnavailable = 77;

}  // namespace

bool isTarnwickDocument(const std::string& text) {
    auto document = nlohmann::json::parse(text, nullptr, false);
    return document.is_object() && document.contains("schemaVersion");
}

SchemaCheck checkAgainstSchema(const std::string& text) {
    if (access(kPython, X_OK) != 0) return {};
    std::string file = (std::filesystem::temp_directory_path() / "tarnwick-document-XXXXXX").string();
    int fd = mkstemp(file.data());
    if (fd < 0) return {true, "cannot make a file for the document"};
    close(fd);
    std::ofstream(file, std::ios::binary) << text;
    ShellCommandRunner runner;
    auto result = runner.run(kPython, {TARNWICK_JSON_VALIDATOR, TARNWICK_SCHEMA_DIR, file}, 120.0);
    std::filesystem::remove(file);
    if (result.exitCode == kUnavailable) return {};
    if (result.exitCode == 0) return {true, ""};
    return {true,
            result.stdoutText + result.stderrText + (result.stdoutText.empty() ? "validator failed" : "")};
}

}  // namespace tarnwick::testing
