#include "support/TreeSnapshot.h"

#include <sys/stat.h>

#include <filesystem>

namespace tarnwick::testing {

std::set<std::string> treeSnapshot(const std::string& root) {
    std::set<std::string> paths;
    std::error_code error;
    auto it = std::filesystem::recursive_directory_iterator(root, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string relative = it->path().string().substr(root.size() + 1);
        if (it->is_symlink(error)) {
            relative += "@";
        } else if (it->is_directory(error)) {
            relative += "/";
        }
        paths.insert(relative);
    }
    return paths;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace tarnwick::testing
