#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/OpenFolderFlags.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

/// The folders a depth-first walk stands in, from where it started down to the current one, each
/// with the walk's own record of it (`Frame`). Only the start and the deepest few hold a
/// descriptor, so no depth runs out of descriptors; a folder that gave its descriptor back is
/// reopened through ".." when the walk returns to it, and only if it is still the same folder
/// (device and inode). Every folder is reopened at most once per return, so a walk stays linear.
template <typename Frame>
class FolderChain {
public:
    static constexpr size_t kDefaultOpen = 8;

    /// Holds at most `maxOpen` descriptors (at least 2: the start and the current folder).
    explicit FolderChain(size_t maxOpen = kDefaultOpen) : maxOpen_(maxOpen < 2 ? 2 : maxOpen) {}

    /// Enters `folder`, an open subfolder of the current folder (the start when the chain is
    /// empty). False, entering nothing, when the folder cannot be identified.
    bool enter(UniqueFd folder, Frame frame) {
        struct stat info;
        if (!folder.valid() || fstat(folder.get(), &info) != 0) return false;
        links_.push_back(Link{std::move(folder), info.st_dev, info.st_ino, std::move(frame)});
        // The one that just fell out of the window of deepest folders gives its descriptor back.
        if (links_.size() > maxOpen_) links_[links_.size() - maxOpen_].fd.reset();
        return true;
    }

    /// Leaves the current folder for its parent. When the parent gave its descriptor back and
    /// ".." is no longer that folder (the tree moved meanwhile), the folders that cannot be reached
    /// again are left too, up to the nearest one still open (the start at worst).
    void leave() {
        leave([](Frame&) {});
    }
    /// The same, handing `lost` each folder left because it cannot be reached again, deepest first.
    template <typename Lost>
    void leave(Lost&& lost) {
        Link done = std::move(links_.back());
        links_.pop_back();
        if (links_.empty() || links_.back().fd.valid()) return;
        if (reopen(done.fd.get(), links_.back())) return;
        while (!links_.back().fd.valid()) {
            lost(links_.back().frame);
            links_.pop_back();
        }
    }

    [[nodiscard]] bool empty() const { return links_.empty(); }
    [[nodiscard]] size_t depth() const { return links_.size(); }
    /// The current folder's record and descriptor; the chain must not be empty.
    [[nodiscard]] Frame& current() { return links_.back().frame; }
    [[nodiscard]] int currentFd() const { return links_.back().fd.get(); }

private:
    struct Link {
        UniqueFd fd;
        dev_t device;
        ino_t inode;
        Frame frame;
    };

    static bool reopen(int childFd, Link& parent) {
        UniqueFd up(openat(childFd, "..", kOpenFolder));
        struct stat info;
        if (!up.valid() || fstat(up.get(), &info) != 0) return false;
        if (info.st_dev != parent.device || info.st_ino != parent.inode) return false;
        parent.fd = std::move(up);
        return true;
    }

    size_t maxOpen_;
    std::vector<Link> links_;
};

}  // namespace tarnwick
