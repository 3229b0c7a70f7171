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
    prune,
    pin,
    unpin,
    pinList,
};

/// `prune`'s policy as the command line gave it, checked by the parser.
struct PruneArguments {
    std::string unusedFor;
    std::string keepUnder;
    std::vector<std::string> stores;
    std::vector<std::string> includes;
    std::vector<std::string> keeps;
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
    /// `prune`'s policy.
    PruneArguments prune;
    /// The folder --root named.
    std::optional<std::string> root;
};

}  // namespace tarnwick
