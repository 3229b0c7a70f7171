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

/// For stores that share blobs but were looked through one by one, none of which knows what the
/// others use: leaves out every finding and copy whose removal reaches into one of their
/// blobs folders (a copy there may still be the one kept), with a warning naming the group. Groups of one
/// folder change nothing.
void keepSharedBlobs(const std::vector<std::vector<std::string>>& groups,
                     std::vector<ReclaimFinding>& findings, std::vector<WeightCopy>& copies,
                     std::vector<std::string>& warnings);

}  // namespace tarnwick
