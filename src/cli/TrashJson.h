#pragma once

#include <string>
#include <vector>

#include "trash/TrashJournal.h"

namespace tarnwick {

/// `tarnwick trash list --json`: one object per operation with its entries still in the Trash,
/// and the entries of records that cannot be read ("notInJournal"). Paths are JSON text; a byte
/// that is not UTF-8 is written as U+FFFD, as in the inventory.
[[nodiscard]] std::string trashOperationsJson(const std::vector<TrashOperation>& operations,
                                              const std::vector<TrashedEntry>& notInJournal = {});

}  // namespace tarnwick
