#include "catalogue/CommandNames.h"

#include <algorithm>

namespace tarnwick {

std::vector<std::string> commandNamesOf(const ApplicationDetectionRule& rule) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (!name.empty() && name.find('*') == std::string::npos &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const auto& location : rule.installedPaths) {
        size_t slash = location.rfind('/');
        if (slash == std::string::npos || slash < 4) continue;
        if (location.compare(slash - 4, 4, "/bin") == 0) add(location.substr(slash + 1));
    }
    // Process names also hold window titles and helper scripts ("Codex (Service)", "x.py"): only a
    // plain command word is a name users type.
    for (const auto& name : rule.processNames) {
        bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        });
        if (word && name.rfind("exec-", 0) != 0) add(name);
    }
    return names;
}

}  // namespace tarnwick
