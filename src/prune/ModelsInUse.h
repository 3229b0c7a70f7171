#pragma once

#include <ctime>
#include <set>
#include <string>

#include "models/LocalModel.h"
#include "process/CommandExecuting.h"
#include "prune/PrunePolicy.h"

namespace tarnwick {

/// The models a running Ollama reports loaded (`ollama ps`).
struct LoadedModels {
    /// False when an Ollama answered in a way that could not be read or did not answer in time:
    /// then no Ollama model can be shown to be free.
    bool known = true;
    /// The names as `ollama ps` lists them ("llama3:latest").
    std::set<std::string> names;
    /// Why they are not known.
    std::string reason;

    bool operator==(const LoadedModels&) const = default;
};

/// Asks `ollama ps` (through `/usr/bin/env`, within `timeout` seconds). No ollama on the search
/// path, or one that says no server runs, has nothing loaded.
[[nodiscard]] LoadedModels ollamaLoadedModels(const CommandExecuting& commands, double timeout = 10);

/// The most files of one model that are looked at; a model with more is not shown free.
inline constexpr size_t kMaximumModelFilesLooked = 200000;

/// Whether `model` may go now: it is in use when `loaded` names it, when one of its files was
/// written in the last hour (a download or a conversion under way) or when a process holds one
/// open; unknown when its files cannot all be looked at.
[[nodiscard]] ModelUse modelUse(const LocalModel& model, const LoadedModels& loaded, time_t now);

}  // namespace tarnwick
