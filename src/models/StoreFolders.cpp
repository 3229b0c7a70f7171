#include "models/StoreFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/HomeDirectory.h"
#include "platform/PathText.h"
#include "platform/SystemError.h"
#include "process/ShellCommandRunner.h"

namespace tarnwick {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// The folder's real path, every link on the way resolved once; none when it is no folder.
std::optional<std::string> resolvedFolder(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    struct stat info;
    if (stat(real.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return std::string(real.get());
}

// A folder of the user's locations, given to the expander as "~/…" when it lies in the home, so
// that the expander's home is the one used; a folder elsewhere the user chose stays where it is.
std::string expandedUserFolder(const std::string& path, const std::string& home,
                               const LocationExpander& expandPath) {
    if (home.empty() || home == "/" || !isSameOrInside(path, home)) return path;
    std::string relative = "~";
    relative.append(path, home.size(), std::string::npos);
    return expandPath(relative);
}

// Why this process may not add or remove entries of the folder `name` names relative to `fd`.
std::optional<std::string> unwritable(int fd, const char* name, const std::string& shownPath) {
    // Effective ids, as unlinkat will be checked; a read-only mount fails as well.
    if (faccessat(fd, name, W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
    return pathFailure(shownPath, errno);
}

std::vector<std::string> childSearchPath() {
    std::vector<std::string> folders;
    std::string path = ShellCommandRunner::searchPath(homeDirectory());
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        if (colon == std::string::npos) colon = path.size();
        if (colon > start) folders.push_back(path.substr(start, colon - start));
        start = colon + 1;
    }
    return folders;
}

void markDeletable(LocalModel& model, const std::optional<std::string>& reason) {
    model.canDelete = !reason;
    model.cannotDeleteReason = reason.value_or("");
}

}  // namespace tarnwick
