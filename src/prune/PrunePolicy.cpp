/*
 * Decides what a prune would remove and why, without removing anything. selectPrune turns the
 * models and findings in scope into candidates, settles those that are pinned or cannot be
 * removed, and then runs up to two passes over one fixed order: the age limit first, then the size
 * budget. Both passes take candidates through the same `choose`, which lowers the shared count of
 * held bytes, so the budget starts from what the age limit left. Whether a model is in use is
 * asked only when a pass is about to take it. Docker images are judged separately at the end and
 * do not count towards the bytes.
 */
#include "prune/PrunePolicy.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "models/ModelStore.h"
#include "platform/ByteCount.h"
#include "platform/PathText.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr int64_t kDay = 86400;

// Without a store a finding is left out of the prune altogether: it is neither listed nor counted
// in the held bytes. The switch has no default, so a compiler that checks enum switches can point
// out a kind that was not added here.
std::optional<std::string> findingStore(ReclaimKind kind) {
    switch (kind) {
        case ReclaimKind::ollamaOrphans:
        case ReclaimKind::ollamaPartials: return modelStoreCode(ModelStoreKind::ollama);
        case ReclaimKind::huggingFaceRevisions:
        case ReclaimKind::huggingFaceIncomplete:
        case ReclaimKind::huggingFaceLocks:
        case ReclaimKind::huggingFaceEmpty: return modelStoreCode(ModelStoreKind::huggingFace);
        case ReclaimKind::lmStudioPartials:
        case ReclaimKind::lmStudioEmpty: return modelStoreCode(ModelStoreKind::lmStudio);
        case ReclaimKind::huggingFaceXetCache: return modelStoreCode(ModelStoreKind::xetCache);
        case ReclaimKind::llamaCppPartials: return modelStoreCode(ModelStoreKind::llamaCpp);
        case ReclaimKind::gpt4AllPartials: return modelStoreCode(ModelStoreKind::gpt4All);
        case ReclaimKind::torchHubPartials: return modelStoreCode(ModelStoreKind::torchHub);
        // Removes whole models, which pins and use would have to vouch for: not a prune's.
        case ReclaimKind::duplicates: return std::nullopt;
    }
    return std::nullopt;
}

// Whole days only, rounded down: 172799 seconds give "1 day" and 172800 give "2 days".
std::string days(int64_t seconds) {
    int64_t count = seconds / kDay;
    return std::to_string(count) + (count == 1 ? " day" : " days");
}

// One thing the policy may take, in the order the budget takes them.
struct Candidate {
    PruneDecision decision;
    // One of `finding` and `model` is set, and the passes tell the two sorts of candidate apart by
    // which one it is. Both point into the caller's inputs, which must stay unchanged while
    // candidates exist.
    const ReclaimFinding* finding = nullptr;
    const LocalModel* model = nullptr;
    /// A model that must be checked for use before it is chosen.
    bool needsUseCheck = false;
    /// The model in scope a finding lies inside, whose size holds the finding's bytes.
    const LocalModel* within = nullptr;
};

// Keeps references to the policy and the callback, so it must not outlive the selectPrune call
// that makes it.
class Selector {
public:
    Selector(const PrunePolicy& policy, const std::function<ModelUse(const LocalModel&)>& inUse, time_t now)
        : policy_(policy), inUse_(inUse), now_(now) {}

    // An empty list of stores means every store.
    bool inScope(const std::string& store) const {
        return policy_.stores.empty() ||
               std::find(policy_.stores.begin(), policy_.stores.end(), store) != policy_.stores.end();
    }

    // Whether the model may go, asking about its use; a model that may not has its verdict set.
    bool free(Candidate& candidate) {
        // The question is asked at most once for each model, because the answer can be costly. A
        // second call returns true whatever the first answer was, so callers must first skip
        // candidates whose verdict is already inUse, as both passes do.
        if (!candidate.needsUseCheck) return true;
        candidate.needsUseCheck = false;
        ModelUse use = inUse_(*candidate.model);
        if (use.state == ModelUse::State::free) return true;
        candidate.decision.verdict = PruneVerdict::inUse;
        // "Unknown" gets the same verdict as "in use", so the model stays; only the reason tells
        // them apart.
        candidate.decision.reason = use.state == ModelUse::State::inUse
                                        ? "in use: " + use.reason
                                        : "kept: could not tell whether it is in use (" + use.reason + ")";
        return false;
    }

    const PrunePolicy& policy_;
    const std::function<ModelUse(const LocalModel&)>& inUse_;
    time_t now_;
};

}  // namespace

const char* pruneVerdictCode(PruneVerdict verdict) {
    switch (verdict) {
        case PruneVerdict::remove: return "remove";
        case PruneVerdict::pinned: return "pinned";
        case PruneVerdict::inUse: return "inUse";
        case PruneVerdict::lastUseUnknown: return "lastUseUnknown";
        case PruneVerdict::cannotRemove: return "cannotRemove";
        case PruneVerdict::notSelected: return "notSelected";
    }
    return "";
}

const char* pruneItemKindCode(PruneItemKind kind) {
    switch (kind) {
        case PruneItemKind::finding: return "finding";
        case PruneItemKind::model: return "model";
        case PruneItemKind::image: return "image";
    }
    return "";
}

std::vector<std::string> storeCodes() {
    std::vector<std::string> codes;
    for (const ModelStore* store : modelStores()) codes.push_back(modelStoreCode(store->kind()));
    return codes;
}

bool isPinned(const std::string& name, const std::vector<std::string>& patterns) {
    const std::string latest = ":latest";
    // Lets a pin "llama3" protect "llama3:latest". The size test keeps a name that is nothing but
    // ":latest" from becoming empty.
    std::string untagged = name.size() > latest.size() && name.ends_with(latest)
                               ? name.substr(0, name.size() - latest.size())
                               : name;
    // Without regard to case, as Ollama and the hub take names: a pin must not miss by a capital.
    for (const auto& pattern : patterns) {
        // FNM_PATHNAME is not given, so "*" also matches "/": "qwen*" pins "Qwen/Qwen2-7B".
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 ||
            fnmatch(pattern.c_str(), untagged.c_str(), FNM_CASEFOLD) == 0)
            return true;
    }
    return false;
}

// NOLINTNEXTLINE(readability-function-size)
PruneSelection selectPrune(const PruneInputs& inputs, const PrunePolicy& policy,
                           const std::function<ModelUse(const LocalModel&)>& inUse,
                           const std::function<std::optional<time_t>(const LocalModel&)>& lastUse,
                           time_t now) {
    Selector selector(policy, inUse, now);
    PruneSelection selection;
    std::vector<Candidate> findings, models;
    std::vector<const LocalModel*> pinnedModels, scopedModels;

    for (const auto& model : inputs.models) {
        auto kind = model.store();
        // Models outside the scope are not counted, so the budget applies to the chosen stores
        // alone.
        if (!kind || !selector.inScope(modelStoreCode(*kind))) continue;
        scopedModels.push_back(&model);
        Candidate candidate{{PruneItemKind::model, model.name, modelStoreCode(*kind),
                             model.ownSizeBytes.value_or(model.sizeBytes), lastUse(model)},
                            nullptr,
                            &model,
                            true};
        // Added before the verdict is known: pinned models and those that cannot be removed use up
        // the budget too.
        selection.heldBytes += candidate.decision.sizeBytes;
        PruneDecision& decision = candidate.decision;
        // The first rule that fits gives the reason, so a pinned model that could not be deleted
        // anyway is shown as pinned.
        if (isPinned(model.name, policy.pins)) {
            decision.verdict = PruneVerdict::pinned;
            decision.reason = "pinned";
            pinnedModels.push_back(&model);
        } else if (!model.canDelete) {
            decision.verdict = PruneVerdict::cannotRemove;
            decision.reason = model.cannotDeleteReason;
        } else if (model.sizeBytes < 1) {
            decision.verdict = PruneVerdict::cannotRemove;
            decision.reason = "size unknown";
        }
        // Settled models are kept as well, since the final list and the budget note must name
        // them.
        models.push_back(std::move(candidate));
    }
    // Must follow the loop over the models, because it needs scopedModels and pinnedModels
    // complete.
    for (const auto& finding : inputs.findings) {
        auto store = findingStore(finding.kind);
        if (!store || !selector.inScope(*store)) continue;
        Candidate candidate{{PruneItemKind::finding, finding.description, *store, finding.sizeBytes,
                             std::nullopt, PruneVerdict::notSelected,
                             std::string("used by nothing (") + reclaimKindTitle(finding.kind) + ")"},
                            &finding};
        bool withinPinned = false;
        // One path inside a pinned model is enough to pin the whole finding, even if its other
        // paths lie elsewhere.
        for (const auto& path : finding.paths) {
            for (const auto* model : scopedModels) {
                if (isBelow(path, model->path)) candidate.within = model;
            }
            for (const auto* model : pinnedModels) withinPinned = withinPinned || isBelow(path, model->path);
        }
        // A model's size already holds what lies inside its folder.
        if (!candidate.within) selection.heldBytes += finding.sizeBytes;
        if (withinPinned) {
            candidate.decision.verdict = PruneVerdict::pinned;
            candidate.decision.reason = "pinned (inside a pinned model)";
        }
        findings.push_back(std::move(candidate));
    }
    // Oldest first; unknown last use after every known one.
    std::stable_sort(models.begin(), models.end(), [](const Candidate& a, const Candidate& b) {
        const auto &x = a.decision.lastUse, &y = b.decision.lastUse;
        // Once this test is passed, both times are known or both are missing, so `*y` can be read
        // whenever `x` is set. Equal or missing times fall back to the name, which keeps the order
        // repeatable.
        if (x.has_value() != y.has_value()) return x.has_value();
        if (x && *x != *y) return *x < *y;
        return a.decision.name < b.decision.name;
    });

    int64_t held = selection.heldBytes;
    std::vector<Candidate*> order;
    // These pointers are taken only after the sort, and neither vector may grow or be reordered
    // from here on. Findings go first, so files nothing uses are taken before a model is.
    for (auto& candidate : findings) order.push_back(&candidate);
    for (auto& candidate : models) order.push_back(&candidate);
    std::vector<Candidate*> chosen;
    // What a model's size holds of findings already chosen inside it: that much is gone already.
    std::map<const LocalModel*, int64_t> takenWithin;
    // What removing the candidate would free at this moment. If a 3 GB finding inside a 10 GB
    // model was chosen earlier, the model frees 7 GB more.
    auto freedBy = [&](const Candidate& candidate) {
        if (candidate.model) return candidate.decision.sizeBytes - takenWithin[candidate.model];
        return candidate.decision.sizeBytes;
    };
    // The one place where a candidate becomes "remove": it keeps `held`, takenWithin and `chosen`
    // in step. Setting the verdict elsewhere would leave the totals wrong.
    auto choose = [&](Candidate& candidate, std::string reason) {
        candidate.decision.verdict = PruneVerdict::remove;
        candidate.decision.reason = std::move(reason);
        held -= freedBy(candidate);
        if (candidate.within) takenWithin[candidate.within] += candidate.decision.sizeBytes;
        chosen.push_back(&candidate);
    };
    auto open = [](const Candidate& candidate) {
        return candidate.decision.verdict == PruneVerdict::notSelected;
    };

    if (policy.unusedForSeconds) {
        for (Candidate* candidate : order) {
            if (!open(*candidate)) continue;
            // Findings have no last use, so the age limit takes every one that is still open.
            if (candidate->finding) {
                choose(*candidate, candidate->decision.reason);
                continue;
            }
            const auto& used = candidate->decision.lastUse;
            // This verdict is not final: the budget pass below may still take the model.
            if (!used) {
                candidate->decision.verdict = PruneVerdict::lastUseUnknown;
                candidate->decision.reason = "last use unknown";
                continue;
            }
            int64_t age = now - *used;
            // An age equal to the limit is enough. With a limit of 604800 seconds, an age of
            // 604799 stays as "used 6 days ago", while 604800 goes as "unused for 7 days". A model
            // that stays is still open to the budget.
            if (age < *policy.unusedForSeconds) {
                // A last use later than `now` gives a negative age, shown as 0 days.
                candidate->decision.reason = "used " + days(std::max<int64_t>(age, 0)) + " ago";
                continue;
            }
            if (selector.free(*candidate)) choose(*candidate, "unused for " + days(age));
        }
    }
    if (policy.keepUnderBytes) {
        for (Candidate* candidate : order) {
            // Takes candidates strictly in order and stops as soon as the budget is met, without
            // looking for a better fit. With a budget of 10 GB, 18 GB held and models of 5, 6 and
            // 4 GB, it goes 18, 13, 7 and leaves the last.
            if (held <= *policy.keepUnderBytes) break;
            bool unknownUse = candidate->model != nullptr && !candidate->decision.lastUse;
            if (!open(*candidate) && candidate->decision.verdict != PruneVerdict::lastUseUnknown) continue;
            // A model in use is passed over and the next one is tried, so a more recently used
            // model may go in its place.
            if (!selector.free(*candidate)) continue;
            // Both figures are worked out before `choose` lowers `held`; the reason shows the step
            // this candidate makes.
            int64_t before = held, after = held - freedBy(*candidate);
            std::string why = candidate->finding ? candidate->decision.reason + "; " : std::string();
            why += candidate->finding ? ""
                   : unknownUse       ? "last use unknown, taken after the known; "
                                      : "least recently used; ";
            choose(*candidate, why + formatByteCount(before) + " \u2192 " + formatByteCount(after));
        }
        for (Candidate* candidate : order) {
            // Only empty reasons are filled, so "used 6 days ago" from the age pass stays.
            if (open(*candidate) && candidate->decision.reason.empty())
                candidate->decision.reason = "within the budget";
        }
        // Still over the budget here means the loop went through the whole order, so the note can
        // say what stood in the way.
        if (held > *policy.keepUnderBytes) {
            std::vector<std::string> why;
            for (const Candidate* candidate : order) {
                if (candidate->decision.verdict != PruneVerdict::remove &&
                    candidate->decision.verdict != PruneVerdict::notSelected)
                    why.push_back(candidate->decision.name + " (" + candidate->decision.reason + ")");
            }
            // The list names every one; the note the first few.
            constexpr size_t kNamed = 10;
            if (why.size() > kNamed) {
                // Counted before the list is cut: 13 names become the first 10 and "and 3 more".
                size_t more = why.size() - kNamed;
                why.resize(kNamed);
                why.push_back("and " + std::to_string(more) + " more");
            }
            selection.notes.push_back("The budget of " + formatByteCount(*policy.keepUnderBytes) +
                                      " is not reached: " + formatByteCount(held) + " stay" +
                                      (why.empty() ? "." : "; kept: " + joinStrings(why, ", ")));
        }
    }
    // Reasons are still empty here only when the policy sets neither an age limit nor a budget.
    for (Candidate* candidate : order) {
        if (open(*candidate) && candidate->decision.reason.empty())
            candidate->decision.reason = "not selected";
    }
    // Looks at the verdicts after both passes, so a model of unknown last use that the budget took
    // does not cause the note.
    if (std::any_of(models.begin(), models.end(),
                    [](const Candidate& c) { return c.decision.verdict == PruneVerdict::lastUseUnknown; }))
        selection.notes.emplace_back(
            "A model whose last use is unknown stays under --unused-for; --keep-under takes it only after "
            "every model whose last use is known.");

    for (const Candidate* candidate : chosen) {
        // A model frees what the findings chosen inside it did not already: the sizes add up.
        selection.decisions.push_back(candidate->decision);
        // Findings always come before models in `chosen`, so takenWithin has not changed since the
        // model was taken, and this is the same figure by which `held` was lowered.
        if (candidate->model) selection.decisions.back().sizeBytes = freedBy(*candidate);
        if (candidate->finding) selection.findings.push_back(*candidate->finding);
        if (candidate->model) selection.models.push_back(*candidate->model);
    }
    // Everything not chosen follows in the order it was considered, so each candidate is listed
    // exactly once.
    for (const Candidate* candidate : order) {
        if (candidate->decision.verdict != PruneVerdict::remove)
            selection.decisions.push_back(candidate->decision);
    }
    if (policy.includeImages) {
        for (const auto& image : inputs.images) {
            PruneDecision decision{PruneItemKind::image, image.displayName() + " (" + image.shortID() + ")",
                                   "docker", 0, std::nullopt};
            // Images carry a size of 0 and leave `held` alone, so they neither help to reach the
            // budget nor count against it. As with models, an unknown use keeps the image.
            switch (image.usage) {
                case DockerImageUsage::unused:
                    decision.verdict = PruneVerdict::remove;
                    decision.reason = "no container uses it";
                    selection.images.push_back(image);
                    break;
                case DockerImageUsage::inUse:
                    decision.verdict = PruneVerdict::inUse;
                    decision.reason = "in use: a container uses it";
                    break;
                case DockerImageUsage::unknown:
                    decision.verdict = PruneVerdict::inUse;
                    decision.reason = "kept: could not tell whether a container uses it";
                    break;
            }
            selection.decisions.push_back(std::move(decision));
        }
    }
    // What remains of heldBytes after the chosen candidates are gone, pinned and in-use models
    // included.
    selection.remainingBytes = held;
    return selection;
}

}  // namespace tarnwick
