#include "trash/EntryIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UniqueFd.h"

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define TARNWICK_HAS_OPENAT2 1
#endif

namespace tarnwick {

namespace {

TargetIdentity identityOf(const struct stat& info, std::int64_t* changed) {
#if defined(__APPLE__)
    const struct timespec& time = info.st_ctimespec;
#else
    const struct timespec& time = info.st_ctim;
#endif
    if (changed != nullptr) *changed = static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint32_t>(info.st_mode & S_IFMT)};
}

}  // namespace

bool isSingleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<TargetIdentity> identityBeneath(int folder, const std::string& name, std::int64_t* changed) {
    if (!isSingleComponent(name)) {
        errno = EINVAL;
        return std::nullopt;
    }
    struct stat info;
#ifdef TARNWICK_HAS_OPENAT2
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long fd = syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
    if (fd >= 0) {
        UniqueFd held(static_cast<int>(fd));
        if (fstat(held.get(), &info) != 0) return std::nullopt;
        return identityOf(info, changed);
    }
    if (errno != ENOSYS && errno != EPERM) return std::nullopt;
#endif
    // One component looked at without following: nothing outside the folder is reached.
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return identityOf(info, changed);
}

}  // namespace tarnwick
