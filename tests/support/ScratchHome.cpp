#include "support/ScratchHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnwick::testing {

namespace {
std::string& homeStorage() {
    static std::string home;
    return home;
}
}  // namespace

void setScratchHome(const std::string& path) { homeStorage() = path; }

const std::string& scratchHome() { return homeStorage(); }

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
    std::string pattern = scratchHome() + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() { removeTree(path_); }

void makeDirectories(const std::string& path) { std::filesystem::create_directories(path); }

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& contents, unsigned mode) {
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    if (!contents.empty() &&
        write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        close(fd);
        throw std::runtime_error("cannot write " + path);
    }
    fchmod(fd, mode);
    close(fd);
}

void removeTree(const std::string& path) {
    std::error_code ignored;
    // Restore write permission first so that staged read-only directories can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         !ignored && it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
    }
    chmod(path.c_str(), 0755);
    std::filesystem::remove_all(path, ignored);
}

}  // namespace tarnwick::testing
