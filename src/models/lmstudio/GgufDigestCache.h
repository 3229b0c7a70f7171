#pragma once

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace tarnwick {

/// SHA-256 digests of GGUF files (safe to share between threads), each file read once: a digest is kept under
/// the file's device, inode, size and modification time, and a file that changed in any of them is read
/// again.
class GgufDigestCache {
public:
    /// Keeps its digests in `file` (a text file of its own; may not exist yet).
    explicit GgufDigestCache(std::string file);

    /// The digest of the regular file at `path`, whose status is `info`; none when it cannot be read
    /// or changed while it was read.
    [[nodiscard]] std::optional<std::string> digest(const std::string& path, const struct stat& info);
    /// Writes the digests back when any was added; false when that failed.
    bool save() const;

private:
    using Key = std::tuple<unsigned long long, unsigned long long, long long, long long>;

    std::string file_;
    mutable std::mutex mutex_;  // guards the two below; a file is hashed without it
    std::map<Key, std::string> digests_;
    bool changed_ = false;
};

}  // namespace tarnwick
