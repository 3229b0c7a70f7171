#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/DirectoryEntries.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

/// Opens the folder at the absolute `path` (for listing and *at calls) without following a
/// symbolic link on the way but the system aliases, creating each missing folder with `mode`
/// when `create` is set. An error message ("PATH: reason") when that cannot be done.
[[nodiscard]] std::variant<UniqueFd, std::string> openFolder(const std::string& path, bool create,
                                                             mode_t mode = 0700);

/// Why a folder cannot be at the absolute `path` for Tarnwick to use, or none: what exists of the
/// way must be folders reached without a link (but the system aliases); what is missing is made
/// when first used. `folder` gets it opened when it exists.
[[nodiscard]] std::optional<std::string> unusableFolder(const std::string& path, UniqueFd* folder = nullptr);

/// Opens (creating with `mode` when missing) the folder `name` inside the open folder `parent`,
/// never following a link; -1 with errno set on failure.
[[nodiscard]] UniqueFd openOrMakeFolderAt(int parent, const std::string& name, bool create, mode_t mode);

/// Every entry of the open folder `fd` from its start (a listing shares the position of the
/// descriptor read through, so one listed before would read as empty). 0 or an errno.
[[nodiscard]] int listFolder(int fd, std::vector<DirectoryEntry>& entries);

/// renameat that never replaces what is at the destination (EEXIST then): atomic where the
/// system has RENAME_NOREPLACE, else checked just before.
[[nodiscard]] int renameWithoutReplacing(int from, const char* name, int to, const char* newName);

}  // namespace tarnwick
