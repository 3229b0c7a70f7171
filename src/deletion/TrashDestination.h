#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarnwick {

/// Where an engine in trash mode moves an entry instead of unlinking it. The engine asks for a
/// place, renames the entry into it from descriptors it holds, and then says how that ended.
class TrashDestination {
public:
    /// A reserved place for one entry.
    struct Placement {
        int folder = -1;   // the open folder to rename into; open as long as the destination
        std::string name;  // the entry's name inside `folder`
        std::string path;  // `folder`/`name` as a path, for the report
        size_t index = 0;  // the destination's own reference to the entry
    };

    virtual ~TrashDestination() = default;

    /// Why the entry `name` in the open folder `holder` (the absolute `path`) cannot be moved
    /// here, or none. Makes nothing.
    [[nodiscard]] virtual std::optional<std::string> refusal(int holder, const std::string& name,
                                                             const std::string& path) = 0;
    /// Reserves a place for the entry (`mirrored`: a folder made there to take its contents one by
    /// one), or says why there is none.
    [[nodiscard]] virtual std::variant<Placement, std::string> place(int holder, const std::string& name,
                                                                     const std::string& path,
                                                                     bool mirrored) = 0;
    /// The entry reached its place; a folder's `size` is the disk space it takes.
    virtual void moved(const Placement& placement, std::int64_t size, bool isFolder) = 0;
    /// The entry did not move: the place is given up.
    virtual void failed(const Placement& placement) = 0;
};

}  // namespace tarnwick
