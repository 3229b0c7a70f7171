#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "models/StoreReclaim.h"
#include "platform/FolderWalk.h"
#include "platform/OpenFolderFlags.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

ReclaimFile reclaimFile(const struct stat& info) {
    return {info.st_dev, info.st_ino, static_cast<int64_t>(info.st_size), info.st_nlink};
}

bool isSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<struct stat> statNoFollow(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

std::string shortDigest(const std::string& digest) { return digest.substr(0, 12); }

bool walkEntries(int fd, const EntryVisitor& visit) {
    FolderWalkOptions options;
    options.sameFileSystem = false;  // a store may span mounts: what lies there is read too
    auto outcome = walkFolderAt(fd, "", options, [&](const WalkEntry& entry) {
        return entry.type == DT_DIR || visit(entry.folderFd, entry.name, entry.type);
    });
    return outcome.complete;
}

TreeContents treeContents(const std::string& path) {
    TreeContents contents;
    UniqueFd root(open(path.c_str(), kOpenFolder));
    if (!root.valid()) {
        contents.complete = false;
        return contents;
    }
    contents.complete = walkEntries(root.get(), [&](int folder, const std::string& name, unsigned char type) {
        contents.hasEntries = true;
        if (type != DT_REG) return true;
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        // Replaced by another kind of entry since the listing: read again on the next look.
        if (!S_ISREG(info.st_mode)) return false;
        contents.files.push_back(reclaimFile(info));
        return true;
    });
    return contents;
}

}  // namespace tarnwick
