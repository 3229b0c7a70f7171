#pragma once

// Folder helpers the model stores share when they look for models.

#include <fcntl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/LocalModel.h"
#include "platform/DirectoryEntries.h"
#include "platform/OpenFolderFlags.h"

namespace tarnwick {

/// Turns a location ("~/…" or an absolute path) into the path to use, as the controller's
/// `expandPath` does: the home for "~", the system root for an absolute path.
using LocationExpander = std::function<std::string(const std::string&)>;

[[nodiscard]] std::string replaceAll(std::string text, const std::string& from, const std::string& to);
/// The folder's real path, every link on the way resolved once; none when it is no folder.
[[nodiscard]] std::optional<std::string> resolvedFolder(const std::string& path);
/// A folder of the user's locations, given to the expander as "~/…" when it lies in the home, so
/// that the expander's home is the one used; a folder elsewhere the user chose stays where it is.
[[nodiscard]] std::string expandedUserFolder(const std::string& path, const std::string& home,
                                             const LocationExpander& expandPath);
/// Why this process may not add or remove entries of the folder `name` names relative to `fd`.
[[nodiscard]] std::optional<std::string> unwritable(int fd, const char* name, const std::string& shownPath);
/// The folders the search path children get names, in order.
[[nodiscard]] std::vector<std::string> childSearchPath();
/// Whether the model can go, and why not.
void markDeletable(LocalModel& model, const std::optional<std::string>& reason);

}  // namespace tarnwick
