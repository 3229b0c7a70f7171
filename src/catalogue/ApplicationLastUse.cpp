#include "catalogue/ApplicationLastUse.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/AccessTimes.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

// A folder's access time moves whenever anything lists it (this scan's own sizing walk too), so
// only its change time tells of use; a file's access time moves only when it is read.
int64_t newestOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return status.st_mtime;
    return std::max<int64_t>(status.st_atime, status.st_mtime);
}

// The newest time among the entries directly inside the folder `fd`; none when it cannot be listed.
std::optional<int64_t> newestInside(int fd) {
    int listed = dup(fd);
    if (listed < 0) return std::nullopt;
    DIR* folder = fdopendir(listed);
    if (folder == nullptr) {
        close(listed);
        return std::nullopt;
    }
    int64_t newest = 0;
    while (const dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        // An entry that vanished since the listing tells nothing.
        if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            newest = std::max(newest, newestOf(status));
    }
    closedir(folder);
    return newest;
}

}  // namespace

std::optional<int64_t> applicationLastUse(const std::vector<std::string>& paths) {
    if (paths.empty()) return std::nullopt;
    int64_t newest = 0;
    for (const auto& path : paths) {
        if (recordsAccessTimes(path) != true) return std::nullopt;
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) return std::nullopt;
        newest = std::max(newest, newestOf(status));
        if (!S_ISDIR(status.st_mode)) continue;
        UniqueFd folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return std::nullopt;
        auto inside = newestInside(folder.get());
        if (!inside) return std::nullopt;
        newest = std::max(newest, *inside);
    }
    return newest;
}

}  // namespace tarnwick
