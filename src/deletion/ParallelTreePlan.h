#pragma once

#include <optional>
#include <string>

#include "deletion/DeletionReport.h"
#include "deletion/InodeLedger.h"

namespace tarnwick {

/// The plan of removing the directory `name` inside the open directory `parent` with the Safety
/// Shield off, walked on the process's pool (a folder per task, a long listing in chunks), for a
/// tree that goes whole: the report lists `caller` as removed with every name counted and sized on
/// `ledger` (each inode once), the same figures the one-thread walk gives, whatever the order the
/// pool met them in. None, with `ledger` untouched, as soon as the tree is not that plain (an entry
/// that cannot be read or vanishes, another mount, a type that changed, no descriptor left): the
/// one-thread walk then plans it and says what it met.
[[nodiscard]] std::optional<DeletionReport> planWholeTreeInParallel(int parent, const std::string& name,
                                                                    const std::string& caller,
                                                                    InodeLedger& ledger);

}  // namespace tarnwick
