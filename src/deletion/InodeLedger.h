#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

/// Sizes of a set of filesystem items, each inode counted once.
struct ByteSizes {
    /// What the files say they hold.
    std::uint64_t apparent = 0;
    /// What they take on disk (allocated blocks).
    std::uint64_t onDisk = 0;
    /// Names counted: files, folders and links.
    std::uint64_t items = 0;

    ByteSizes& operator+=(const ByteSizes& other) {
        apparent += other.apparent;
        onDisk += other.onDisk;
        items += other.items;
        return *this;
    }
    bool operator==(const ByteSizes&) const = default;
};

/// The on-disk bytes a run gets back by removing the name `info` (read right before) describes:
/// the inode's blocks when that name is its last (a folder's other links are its own "." and its
/// folders' ".."), else nothing.
[[nodiscard]] inline std::uint64_t freedByRemoving(const struct stat& info) {
    bool last = S_ISDIR(info.st_mode) || info.st_nlink <= 1;
    return last ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
}

/// Every inode a plan meets, with its link count and how many of its names the plan removes, so a
/// hard link elsewhere is told apart from space the removal frees. Not thread-safe: one plan, one
/// thread.
class InodeLedger {
public:
    /// Records one name of the inode `info` describes, to be removed or kept. The size it adds: the
    /// inode's bytes the first time the inode is met, nothing after; one item either way.
    ByteSizes record(const struct stat& info, bool removed);

    /// The on-disk bytes of the inodes whose every name the plan removes: what the run frees.
    [[nodiscard]] std::uint64_t freedOnDisk() const;
    /// The on-disk bytes of every inode with at least one removed name.
    [[nodiscard]] std::uint64_t removedOnDisk() const;
    /// Of the inodes this plan frees, the on-disk bytes of those `after` no longer meets: what a run
    /// between the two plans measurably freed.
    [[nodiscard]] std::uint64_t freedSince(const InodeLedger& after) const;
    /// Of the inodes with a name this plan removes, the on-disk bytes of those `after` no longer
    /// meets: what a run between the two plans took away from where it was (to the Trash, say).
    [[nodiscard]] std::uint64_t takenSince(const InodeLedger& after) const;
    [[nodiscard]] bool empty() const { return inodes_.empty(); }

    /// Whether every name of the inode `info` describes is recorded as removed: an earlier target
    /// of the plan takes it, so a later target no longer finds it there.
    [[nodiscard]] bool takenEarlier(const struct stat& info) const;
    /// Records that the target at the canonical `path` removes something.
    void recordTaking(const std::string& path) { takingTargets_.push_back(path); }
    /// Whether a target recorded so far may have taken something inside the folder at the
    /// canonical `path`: one lies inside it, or it lies inside one.
    [[nodiscard]] bool mayHoldTaken(const std::string& path) const;

private:
    struct Inode {
        std::uint64_t onDisk = 0;
        std::uint64_t links = 0;
        std::uint64_t removedNames = 0;
    };
    [[nodiscard]] static bool freed(const Inode& inode) {
        return inode.links > 0 && inode.removedNames >= inode.links;
    }

    std::map<std::pair<std::uint64_t, std::uint64_t>, Inode> inodes_;
    std::vector<std::string> takingTargets_;
};

}  // namespace tarnwick
