#pragma once

#include <string>
#include <vector>

#include "models/StoreReclaim.h"

namespace tarnwick {

/// Store folders grouped by the identity (device, inode) of their `blobs` folder however it is
/// reached (a link, a bind mount, one store under two names): the stores of a group share their
/// blobs, so they are one store to every question about use. A folder whose blobs folder cannot be
/// looked at is a group of its own. Groups in the order of their first folders.
[[nodiscard]] std::vector<std::vector<std::string>> groupsSharingBlobs(
    const std::vector<std::string>& folders);

}  // namespace tarnwick
