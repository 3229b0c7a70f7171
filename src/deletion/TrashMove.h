#pragma once

#include <string>

#include "deletion/DeletionReport.h"
#include "deletion/TreeWalk.h"

namespace tarnwick {

class TrashDestination;

/// The engine's trash mode for the entry `name` inside the open folder `parent` (`canonical` and
/// `caller` its two path forms): moved into a trash by renames from descriptors already open, never
/// by a path. Shield off with no other filesystem mounted inside (the mount table says so): one
/// rename of the whole entry. Shield on: kept items stay, a subtree that keeps nothing moves as one
/// rename into a mirrored folder of the trash entry, and folders that keep something stay with what
/// they keep. A folder on another mount is kept. After each rename the entry moved must be the one
/// looked at (device and inode) and, with the Shield on, a moved folder must still keep nothing
/// (looked through again in the trash); else it goes back and is looked at again. The report lists
/// what moved as removed, and each trash entry in `trashed`. `isFolder` is what the caller saw; the
/// move looks again itself.
[[nodiscard]] DeletionReport moveToTrash(int parent, const std::string& name, const std::string& canonical,
                                         const std::string& caller, bool isFolder, const WalkPolicy& policy,
                                         TrashDestination& trash);

}  // namespace tarnwick
