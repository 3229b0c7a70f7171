#pragma once

#include <string>

namespace tarnwick::testing {

/// A filesystem mounted at `path` for the object's life, detached again when it goes: a fresh
/// tmpfs, or a bind mount of the folder `source` (same device, another mount). Needs root;
/// `staged()` says whether the mount is in place.
class ScratchMount {
public:
    enum class Kind { tmpfs, bind };

    ScratchMount(Kind kind, const std::string& path, const std::string& source = {});
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    [[nodiscard]] bool staged() const { return staged_; }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
    bool staged_ = false;
};

}  // namespace tarnwick::testing
