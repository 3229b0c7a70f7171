#pragma once

#include <ctime>
#include <vector>

#include "confirmation/PendingConfirmation.h"
#include "controller/ResultAlert.h"
#include "controller/WorkerContext.h"
#include "process/CommandExecuting.h"
#include "prune/PrunePolicy.h"

namespace tarnwick {

/// What `policy` takes from what the scan found (see selectPrune): each model's last use from its
/// store, its use from its files and, for an Ollama model, from `ollama ps` (asked once, only when
/// an Ollama model would be taken).
[[nodiscard]] PruneSelection choosePrune(const std::vector<LocalModel>& models,
                                         const std::vector<ReclaimFinding>& findings,
                                         const std::vector<DockerImage>& images, const PrunePolicy& policy,
                                         const CommandExecuting& commands, time_t now = std::time(nullptr));

/// Worker: removes what the prune chose, through one engine (one Trash operation with --trash):
/// the findings a fresh look at the stores still shows, then each model unless it is in use by
/// now, then the images; sums up what went and what was kept.
[[nodiscard]] ResultAlert pruneOperation(const WorkerContext& context,
                                         const PendingConfirmation::Prune& chosen);

}  // namespace tarnwick
