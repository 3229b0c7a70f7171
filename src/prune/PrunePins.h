#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick {

/// The pins file: $XDG_CONFIG_HOME/tarnwick/keep (~/.config/tarnwick/keep), one model name or glob
/// pattern a line; blank lines and lines starting with "#" are ignored.
[[nodiscard]] std::string pinsFilePath();

/// What a pins file holds: its lines as they are, and the patterns among them.
struct PinsFile {
    std::vector<std::string> lines;
    std::vector<std::string> patterns;

    bool operator==(const PinsFile&) const = default;
};

/// The pins file at `path`; empty when there is none. The error text when it cannot be read or a
/// line cannot be understood (a control character, an unclosed "["): a prune then removes nothing.
[[nodiscard]] std::variant<PinsFile, std::string> readPins(const std::string& path);

/// `name` added to the pins file (made with its folder when missing), written whole to a new file
/// that then replaces the old one. Nothing changes when it is already there. The error text on failure.
[[nodiscard]] std::optional<std::string> addPin(const std::string& path, const std::string& name);
/// Every line that is `name` taken out of the pins file; an error when none is.
[[nodiscard]] std::optional<std::string> removePin(const std::string& path, const std::string& name);

}  // namespace tarnwick
