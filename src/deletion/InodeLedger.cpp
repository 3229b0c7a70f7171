#include "deletion/InodeLedger.h"
#include "platform/PathText.h"

namespace tarnwick {

ByteSizes InodeLedger::record(const struct stat& info, bool removed) {
    auto key =
        std::make_pair(static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino));
    auto [entry, first] = inodes_.try_emplace(key);
    Inode& inode = entry->second;
    ByteSizes added{0, 0, 1};
    if (first) {
        inode.onDisk = static_cast<std::uint64_t>(info.st_blocks) * 512U;
        // A folder's link count counts its subfolders' "..": it has one name.
        inode.links = S_ISDIR(info.st_mode) ? 1 : static_cast<std::uint64_t>(info.st_nlink);
        added.apparent = static_cast<std::uint64_t>(info.st_size);
        added.onDisk = inode.onDisk;
    }
    if (removed) ++inode.removedNames;
    return added;
}

std::uint64_t InodeLedger::takenSince(const InodeLedger& after) const {
    std::uint64_t total = 0;
    for (const auto& [key, inode] : inodes_) {
        if (inode.removedNames > 0 && after.inodes_.count(key) == 0) total += inode.onDisk;
    }
    return total;
}

bool InodeLedger::takenEarlier(const struct stat& info) const {
    auto found = inodes_.find(
        std::make_pair(static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)));
    return found != inodes_.end() && freed(found->second);
}

bool InodeLedger::mayHoldTaken(const std::string& path) const {
    for (const auto& target : takingTargets_) {
        if (isSameOrInside(target, path) || isSameOrInside(path, target)) return true;
    }
    return false;
}

std::uint64_t InodeLedger::freedOnDisk() const {
    std::uint64_t total = 0;
    for (const auto& [key, inode] : inodes_) {
        if (freed(inode)) total += inode.onDisk;
    }
    return total;
}

std::uint64_t InodeLedger::removedOnDisk() const {
    std::uint64_t total = 0;
    for (const auto& [key, inode] : inodes_) {
        if (inode.removedNames > 0) total += inode.onDisk;
    }
    return total;
}

std::uint64_t InodeLedger::freedSince(const InodeLedger& after) const {
    std::uint64_t total = 0;
    for (const auto& [key, inode] : inodes_) {
        if (freed(inode) && after.inodes_.count(key) == 0) total += inode.onDisk;
    }
    return total;
}

}  // namespace tarnwick
