#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "docker/DockerRecords.h"
#include "models/LocalModel.h"
#include "models/ReclaimFinding.h"

namespace tarnwick {

/// What a prune may remove: what has not been used for a while, what it takes to get under a
/// budget, or both (whatever either selects).
struct PrunePolicy {
    /// Models not used for at least this long go; used-by-nothing findings always do.
    std::optional<int64_t> unusedForSeconds;
    /// The least recently used go (used-by-nothing findings first) until the stores hold at most this.
    std::optional<int64_t> keepUnderBytes;
    /// Store codes ("ollama", "huggingface", "lmstudio"); empty means every store.
    std::vector<std::string> stores;
    /// Docker images no container uses go too; containers never do.
    bool includeImages = false;
    /// Model names or glob patterns that always stay (--keep and the pins file).
    std::vector<std::string> pins;

    [[nodiscard]] bool hasPolicy() const { return unusedForSeconds || keepUnderBytes; }
    bool operator==(const PrunePolicy&) const = default;
};

/// Whether a model may be removed now, as far as anyone can tell.
struct ModelUse {
    enum class State { free, inUse, unknown };
    State state = State::unknown;
    /// Why it is in use or why that is unknown: "a process holds … open", "loaded in Ollama".
    std::string reason;

    bool operator==(const ModelUse&) const = default;
};

enum class PruneItemKind { finding, model, image };

/// What the policy decided for one thing, and why.
enum class PruneVerdict {
    /// It goes.
    remove,
    pinned,
    inUse,
    /// Its last use is unknown, so an age policy cannot select it.
    lastUseUnknown,
    /// The scan found it cannot be removed (its reason says why), or its size is unknown.
    cannotRemove,
    /// The policy does not select it: used recently, or the budget was reached before it.
    notSelected,
};

/// "remove", "pinned", "inUse", "lastUseUnknown", "cannotRemove" or "notSelected".
[[nodiscard]] const char* pruneVerdictCode(PruneVerdict verdict);
/// "finding", "model" or "image".
[[nodiscard]] const char* pruneItemKindCode(PruneItemKind kind);

struct PruneDecision {
    PruneItemKind kind = PruneItemKind::model;
    /// The model's name, the finding's description or the image's tags.
    std::string name;
    /// The store's code ("ollama", ...), "docker" for an image.
    std::string store;
    /// The bytes its removal frees (a model's own bytes when it shares blobs).
    int64_t sizeBytes = 0;
    std::optional<time_t> lastUse;
    PruneVerdict verdict = PruneVerdict::notSelected;
    /// "unused for 143 days", "least recently used; 212 GB → 187 GB", "pinned", "in use: …".
    std::string reason;

    bool operator==(const PruneDecision&) const = default;
};

/// What a policy chose, in the order it chose, and what it kept with why.
struct PruneSelection {
    /// Every thing looked at: what goes first, in the order chosen, then what stays.
    std::vector<PruneDecision> decisions;
    std::vector<ReclaimFinding> findings;
    std::vector<LocalModel> models;
    std::vector<DockerImage> images;
    /// What the stores in scope hold before, and after the chosen removals.
    int64_t heldBytes = 0;
    int64_t remainingBytes = 0;
    /// Lines about the policy at work: a budget out of reach and why, the unknown-last-use rule.
    std::vector<std::string> notes;

    [[nodiscard]] bool empty() const { return findings.empty() && models.empty() && images.empty(); }
    bool operator==(const PruneSelection&) const = default;
};

/// What the last scan found.
struct PruneInputs {
    const std::vector<LocalModel>& models;
    const std::vector<ReclaimFinding>& findings;
    const std::vector<DockerImage>& images;
};

/// Every registered store's code.
[[nodiscard]] std::vector<std::string> storeCodes();

/// Whether `name` is pinned by one of `patterns` (glob patterns, "*" matching "/" too); an Ollama
/// name ending in ":latest" is also pinned by its name without the tag.
[[nodiscard]] bool isPinned(const std::string& name, const std::vector<std::string>& patterns);

/// Applies `policy` to `inputs`. Used-by-nothing findings count first, then models by last use,
/// oldest first. A model whose last use is unknown is never selected by age and is considered by
/// the budget only after every model whose last use is known. Pinned models, models `inUse`
/// reports in use or cannot vouch for, and models the scan cannot remove stay, with their reason.
/// `inUse` is asked only about models the policy would otherwise select. Reclaim findings that
/// remove whole models (duplicates) are left to `reclaim clean`.
[[nodiscard]] PruneSelection selectPrune(
    const PruneInputs& inputs, const PrunePolicy& policy,
    const std::function<ModelUse(const LocalModel&)>& inUse,
    const std::function<std::optional<time_t>(const LocalModel&)>& lastUse, time_t now);

}  // namespace tarnwick
