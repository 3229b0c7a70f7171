#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// One name in a directory listing and its type as the listing gives it (a DT_ value).
struct DirectoryEntry {
    std::string name;
    unsigned char type;
};

/// Every entry of the open directory `fd` but "." and "..", in listing order, read through a
/// duplicate so that `fd` stays usable for *at calls. Returns 0 or the error that ended the listing.
[[nodiscard]] int readDirectoryEntries(int fd, std::vector<DirectoryEntry>& entries);
/// The same, handing each entry to `visit` as it is read rather than keeping the listing.
[[nodiscard]] int forEachDirectoryEntry(int fd, const std::function<void(DirectoryEntry&&)>& visit);

/// The type of `entry` in the open directory `fd` (a DT_ value): the listing's when it gives one,
/// else looked up on the entry itself without following a link. None when that fails; `error`
/// then holds why (ENOENT: it is gone).
[[nodiscard]] std::optional<unsigned char> entryType(int fd, const DirectoryEntry& entry, int& error);

}  // namespace tarnwick
