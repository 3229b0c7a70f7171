#include "platform/Glob.h"

#include <glob.h>

namespace tarnwick {

std::vector<std::string> expandWildcardPath(const std::string& pattern) {
    glob_t matches{};
    std::vector<std::string> result;
    if (glob(pattern.c_str(), GLOB_BRACE | GLOB_TILDE, nullptr, &matches) == 0) {
        for (size_t i = 0; i < matches.gl_pathc; ++i) result.emplace_back(matches.gl_pathv[i]);
    }
    globfree(&matches);
    return result;
}

std::string globEscaped(std::string_view literal) {
    std::string escaped;
    escaped.reserve(literal.size());
    for (char c : literal) {
        if (std::string_view("\\*?[]{}~").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool hasWildcard(std::string_view path) { return path.find_first_of("*?[{") != std::string_view::npos; }

}  // namespace tarnwick
