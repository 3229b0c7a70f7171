#include "platform/DirectoryEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

int readDirectoryEntries(int fd, std::vector<DirectoryEntry>& entries) {
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* dir = fdopendir(copy);
    if (dir == nullptr) {
        int error = errno;
        close(copy);
        return error;
    }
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
        entries.push_back({name, entry->d_type});
    }
    closedir(dir);
    return error;
}

}  // namespace tarnwick
