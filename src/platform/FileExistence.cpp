#include "platform/FileExistence.h"

#include <sys/stat.h>

namespace tarnwick {

bool itemExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool itemExistsWithoutFollowing(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace tarnwick
