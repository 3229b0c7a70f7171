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
    if (result.empty()) result.push_back(pattern);
    return result;
}

}  // namespace tarnwick
