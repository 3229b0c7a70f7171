#include "platform/HomeDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace tarnwick {

namespace {

std::string passwordDatabaseHome() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

std::string configuredHome() {
    const char* home = std::getenv("HOME");
    std::string result = (home != nullptr && *home != '\0') ? std::string(home) : passwordDatabaseHome();
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

}  // namespace

std::string resolvedHomePath(const std::string& configured) {
    char buffer[PATH_MAX];
    if (realpath(configured.c_str(), buffer) == nullptr) return configured;
    return buffer;
}

std::string homeDirectory() {
    static const std::string home = resolvedHomePath(configuredHome());
    return home;
}

}  // namespace tarnwick
