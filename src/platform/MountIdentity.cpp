#include "platform/MountIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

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

}  // namespace tarnwick
