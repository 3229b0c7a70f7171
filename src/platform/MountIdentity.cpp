#include "platform/MountIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"

#if defined(__linux__)
#include <linux/stat.h>
#endif

namespace tarnwick {

std::optional<MountIdentity> mountIdentityAt(int directoryFd, const char* name) {
    int flags = AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
#if defined(__linux__) && defined(STATX_MNT_ID)
    struct statx info {};
    if (statx(directoryFd, name, flags | AT_NO_AUTOMOUNT, STATX_INO | STATX_MNT_ID, &info) == 0) {
        MountIdentity identity;
        identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
        if (info.stx_mask & STATX_MNT_ID) identity.mountId = info.stx_mnt_id;
        return identity;
    }
    if (errno != ENOSYS) return std::nullopt;
#endif
    struct stat plain;
    if (fstatat(directoryFd, name, &plain, flags) != 0) return std::nullopt;
    return MountIdentity{plain.st_dev, 0};
}

#if defined(__linux__)

namespace {

// The mount table writes space, tab, newline and backslash in a path as \ooo.
std::string unescapedMountPath(std::string_view field) {
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            path += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// The path the kernel gives the open directory, in the same form as the mount table's.
std::optional<std::string> directoryPath(int directoryFd) {
    std::string link = "/proc/self/fd/" + std::to_string(directoryFd);
    std::string path(4096, '\0');
    ssize_t length = readlink(link.c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return std::nullopt;
    path.resize(static_cast<size_t>(length));
    // Removed meanwhile, or not reachable from this root: no path to compare.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path[0] != '/' || (path.size() > kDeleted.size() && path.ends_with(kDeleted))) return std::nullopt;
    return path;
}

}  // namespace

std::optional<bool> mountsBelow(int directoryFd) {
    auto path = directoryPath(directoryFd);
    if (!path) return std::nullopt;
    auto table = readSmallRegularFile("/proc/self/mountinfo", size_t{64} << 20);
    if (!table || table->empty()) return std::nullopt;
    for (std::string_view line : splitLines(*table)) {
        // Fields: mount id, parent id, major:minor, root, mount point, ...
        size_t start = 0;
        for (int field = 0; field < 4 && start != std::string_view::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string_view::npos) ++start;
        }
        if (start == std::string_view::npos) return std::nullopt;  // a line it cannot read
        std::string point = unescapedMountPath(line.substr(start, line.find(' ', start) - start));
        if (isBelow(point, *path)) return true;
    }
    return false;
}

#else

std::optional<bool> mountsBelow(int) { return std::nullopt; }

#endif

}  // namespace tarnwick
