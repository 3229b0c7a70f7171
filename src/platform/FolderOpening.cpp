#include "platform/FolderOpening.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/AncestorGuard.h"
#include "platform/OpenFolderFlags.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/SystemError.h"

namespace tarnwick {

namespace {

const std::string kLinkRefusal = "Refusing to traverse symlink ancestor: ";

}  // namespace

int listFolder(int fd, std::vector<DirectoryEntry>& entries) {
    UniqueFd fresh(openat(fd, ".", kOpenFolder));
    if (!fresh.valid()) return errno;
    return readDirectoryEntries(fresh.get(), entries);
}

int renameWithoutReplacing(int from, const char* name, int to, const char* newName) {
#if defined(RENAME_NOREPLACE)
    if (renameat2(from, name, to, newName, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#elif defined(__APPLE__) && defined(RENAME_EXCL)
    if (renameatx_np(from, name, to, newName, RENAME_EXCL) == 0) return 0;
    if (errno != ENOTSUP && errno != EINVAL) return -1;
#endif
    // A filesystem that cannot refuse to replace: the check and the rename are two steps.
    struct stat present;
    if (fstatat(to, newName, &present, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(from, name, to, newName);
}

UniqueFd openOrMakeFolderAt(int parent, const std::string& name, bool create, mode_t mode) {
    UniqueFd fd(openat(parent, name.c_str(), kOpenFolder));
    if (fd.valid() || errno != ENOENT || !create) return fd;
    if (mkdirat(parent, name.c_str(), mode) != 0 && errno != EEXIST) return UniqueFd();
    return UniqueFd(openat(parent, name.c_str(), kOpenFolder));
}

std::variant<UniqueFd, std::string> openFolder(const std::string& path, bool create, mode_t mode) {
    std::string standardized = standardizedPath(path);
    if (path.empty() || path[0] != '/') return "Refusing a relative folder: " + path;
    if (standardized == "/") {
        UniqueFd root(open("/", kOpenFolder));
        if (!root.valid()) return pathFailure("/", errno);
        return root;
    }
    // The deepest folder that exists, opened safely; everything below it is made one by one.
    std::vector<std::string> components = pathComponents(standardized);
    size_t existing = components.size();
    while (true) {
        std::string prefix;
        for (size_t i = 0; i < existing; ++i) prefix.append("/").append(components[i]);
        auto lookup = openParent(prefix.empty() ? std::string("/.") : prefix + "/.");
        if (auto* refused = std::get_if<RefusedAncestor>(&lookup)) return kLinkRefusal + refused->ancestor;
        if (auto* broken = std::get_if<AncestorFailure>(&lookup)) return pathFailure(prefix, broken->error);
        if (auto* opened = std::get_if<OpenedParent>(&lookup)) {
            UniqueFd current(openat(opened->directory.get(), ".", kOpenFolder));
            if (!current.valid()) return pathFailure(prefix.empty() ? "/" : prefix, errno);
            std::string at = prefix;
            for (size_t i = existing; i < components.size(); ++i) {
                at.append("/").append(components[i]);
                UniqueFd next = openOrMakeFolderAt(current.get(), components[i], create, mode);
                if (!next.valid()) {
                    int error = errno;
                    struct stat there;
                    bool present =
                        fstatat(current.get(), components[i].c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
                    if (present && S_ISLNK(there.st_mode)) return kLinkRefusal + at;
                    if (present && S_ISREG(there.st_mode)) return at + ": is a file, not a folder";
                    if (present && !S_ISDIR(there.st_mode)) return at + ": is not a folder";
                    return pathFailure(at, error);
                }
                current = std::move(next);
            }
            return current;
        }
        if (existing == 0) return pathFailure(path, ENOENT);
        if (!create) return pathFailure(path, ENOENT);
        --existing;
    }
}

std::optional<std::string> unusableFolder(const std::string& path, UniqueFd* folder) {
    std::string at = standardizedPath(path);
    std::string missing;  // the name below `at` that is not there as a folder
    while (true) {
        auto opened = openFolder(at, false);
        if (auto* fd = std::get_if<UniqueFd>(&opened)) {
            struct stat info;
            if (missing.empty()) {
                if (folder != nullptr) *folder = std::move(*fd);
                return std::nullopt;
            }
            if (fstatat(fd->get(), missing.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
            std::string inner = (at == "/" ? "" : at) + "/" + missing;
            if (S_ISLNK(info.st_mode)) return kLinkRefusal + inner;
            if (S_ISREG(info.st_mode)) return inner + ": is a file, not a folder";
            return inner + ": is not a folder";
        }
        const std::string& error = std::get<std::string>(opened);
        if (error.rfind("Refusing", 0) == 0 || at == "/") return error;
        missing = lastComponent(at);
        at = parentOf(at);
    }
}

}  // namespace tarnwick
