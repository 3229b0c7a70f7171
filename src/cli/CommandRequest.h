#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace tarnwick {

enum class Command {
    scan,
    uninstall,
    appList,
    modelList,
    modelDelete,
    containerList,
    containerStop,
    containerRemove,
    imageList,
    imageRemove,
    selfUninstall,
    trashList,
    trashEmpty,
    restore,
    reclaim,
    reclaimClean,
};

/// What one command line asks for.
struct CommandRequest {
    Command command = Command::scan;
    CommandOptions options;
    /// `uninstall`'s names; `reclaim clean`'s kinds.
    std::vector<std::string> names;
    /// The one item a model, container or image command acts on.
    std::string target;
    /// `trash empty --older-than`.
    std::optional<int> olderThanDays;
    /// The folder --root named.
    std::optional<std::string> root;
};

}  // namespace tarnwick
