#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// When a model's files were last read and last written; none where that is unknown.
struct ModelTimes {
    /// The newest access time among the files.
    std::optional<time_t> lastUsed;
    /// The newest modification time among the files.
    std::optional<time_t> lastChanged;

    bool operator==(const ModelTimes&) const = default;
};

/// The newest access and modification times of the entries, never through a link; none for what
/// no entry could tell.
[[nodiscard]] ModelTimes newestTimes(const std::vector<std::string>& paths);

/// Which mounts record when a file is read: a mount with "noatime" does not, so a file's access
/// time there is only when it was created or written.
class AccessTimeRecording {
public:
    /// The mounts this process sees (/proc/self/mountinfo); without it, every answer is "unknown".
    [[nodiscard]] static AccessTimeRecording current();
    /// The mounts a mountinfo text lists.
    [[nodiscard]] static AccessTimeRecording fromMountInfo(const std::string& text);

    /// Whether access times on the mount holding `path` (absolute, links resolved) tell when it was
    /// read; false when that cannot be known.
    [[nodiscard]] bool recordsAccess(const std::string& path) const;

private:
    struct Mount {
        std::string point;
        bool noAccessTimes = false;
    };
    std::vector<Mount> mounts_;
    /// Asks the system about each path instead (where there is no mount table to read).
    bool askSystem_ = false;
};

}  // namespace tarnwick
