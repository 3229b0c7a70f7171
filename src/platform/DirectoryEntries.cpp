#include "platform/DirectoryEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace tarnwick {

std::optional<unsigned char> entryType(int fd, const DirectoryEntry& entry, int& error) {
    if (entry.type != DT_UNKNOWN) return entry.type;
    struct stat info;
    if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return std::nullopt;
    }
    return static_cast<unsigned char>(IFTODT(info.st_mode));
}

int forEachDirectoryEntry(int fd, const std::function<void(DirectoryEntry&&)>& visit) {
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
        int error = errno;
        close(copy);
        return error;
    }
    // Closed however the visit ends, a throw included.
    std::unique_ptr<DIR, int (*)(DIR*)> owner(dir, closedir);
    int error = 0;
    while (true) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        visit({name, entry->d_type});
    }
    return error;
}

int readDirectoryEntries(int fd, std::vector<DirectoryEntry>& entries) {
    return forEachDirectoryEntry(fd, [&](DirectoryEntry&& entry) { entries.push_back(std::move(entry)); });
}

}  // namespace tarnwick
