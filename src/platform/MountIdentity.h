#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace tarnwick {

/// Which mounted filesystem an entry lies on: its device and, where the kernel gives it, the mount
/// id, so that a bind mount of a folder of the same device still counts as another mount.
struct MountIdentity {
    dev_t device = 0;
    /// 0 when the kernel does not report mount ids.
    std::uint64_t mountId = 0;

    bool operator==(const MountIdentity&) const = default;
};

/// The mount identity of `name` in the open directory `directoryFd` (the directory itself for
/// ""), never following a final symbolic link. None, with errno set, when it cannot be read.
[[nodiscard]] std::optional<MountIdentity> mountIdentityAt(int directoryFd, const char* name);

/// Whether a filesystem is mounted anywhere below the open directory `directoryFd`, from one read
/// of the mount table (/proc/self/mountinfo). None when the table or the directory's path cannot
/// be read, or the system has no such table: the caller then looks through the tree itself.
[[nodiscard]] std::optional<bool> mountsBelow(int directoryFd);

/// Whether `inner` lies on another mount than `outer`.
[[nodiscard]] inline bool isOtherMount(const MountIdentity& outer, const MountIdentity& inner) {
    if (outer.device != inner.device) return true;
    return outer.mountId != 0 && inner.mountId != 0 && outer.mountId != inner.mountId;
}

}  // namespace tarnwick
