#pragma once

#include <string>

namespace tarnwick::testing {

/// Stages a folder holding one, two and sub/three whose entries cannot be removed: immutable files
/// as root (on the folder's own filesystem, so a walk meets them rather than a mount point), a
/// read-only folder otherwise. `staged()` says whether that worked here.
class UnremovableFolder {
public:
    explicit UnremovableFolder(const std::string& path);
    ~UnremovableFolder();
    UnremovableFolder(const UnremovableFolder&) = delete;
    UnremovableFolder& operator=(const UnremovableFolder&) = delete;

    [[nodiscard]] bool staged() const { return staged_; }

private:
    void populate();
    std::string path_;
    bool immutable_ = false;
    bool staged_ = false;
};

}  // namespace tarnwick::testing
