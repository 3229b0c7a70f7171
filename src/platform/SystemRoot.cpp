#include "platform/SystemRoot.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/SystemError.h"

namespace tarnwick {

namespace {

std::string& storedRoot() {
    static std::string root;
    return root;
}

}  // namespace

const std::string& systemRoot() { return storedRoot(); }

std::optional<std::string> setSystemRoot(const std::string& folder) {
    if (folder.empty()) return std::string("The system root must not be empty.");
    char buffer[PATH_MAX];
    if (realpath(folder.c_str(), buffer) == nullptr) return folder + ": " + systemErrorDescription(errno);
    struct stat info;
    if (stat(buffer, &info) != 0) return folder + ": " + systemErrorDescription(errno);
    if (!S_ISDIR(info.st_mode)) return folder + ": " + systemErrorDescription(ENOTDIR);
    std::string resolved = buffer;
    storedRoot() = resolved == "/" ? std::string() : resolved;
    return std::nullopt;
}

std::string underSystemRoot(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath[0] != '/') return absolutePath;
    return storedRoot() + absolutePath;
}

}  // namespace tarnwick
