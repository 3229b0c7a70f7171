#pragma once

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarnwick {

/// The message for a word that stands where a command name must be and names none ("'scna' is not
/// a tarnwick command; did you mean 'scan'?"); none when every command word is known. Words after
/// a command that takes no further command are its own arguments and are not looked at.
[[nodiscard]] std::optional<std::string> unknownCommandIn(const CLI::App& app,
                                                          const std::vector<std::string>& arguments);

/// What a usage error prints, "tarnwick: " first: the message for the first unknown command
/// word or unknown option of `arguments` (with the nearest name when one is close), else
/// `parserMessage`; then the line naming the --help of the command the arguments reached.
[[nodiscard]] std::string usageErrorText(const CLI::App& app, const std::vector<std::string>& arguments,
                                         const std::string& parserMessage);

}  // namespace tarnwick
