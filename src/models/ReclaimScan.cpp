#include "models/ReclaimScan.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "models/SharedBlobs.h"
#include "models/StoreReclaim.h"
#include "platform/PathText.h"
#include "platform/WorkPool.h"

namespace tarnwick {

namespace {

struct Kind {
    ReclaimKind kind;
    const char* name;
    const char* title;
};

constexpr Kind kKinds[] = {
    {ReclaimKind::ollamaOrphans, "ollama-orphans", "Ollama blobs no model uses"},
    {ReclaimKind::ollamaPartials, "ollama-partials", "Interrupted Ollama pulls"},
    {ReclaimKind::huggingFaceRevisions, "hf-revisions", "HuggingFace revisions no ref points to"},
    {ReclaimKind::huggingFaceIncomplete, "hf-incomplete", "Incomplete HuggingFace downloads"},
    {ReclaimKind::huggingFaceLocks, "hf-locks", "Old HuggingFace lock files"},
    {ReclaimKind::huggingFaceEmpty, "hf-empty", "Empty HuggingFace repositories"},
    {ReclaimKind::lmStudioPartials, "lmstudio-partials", "Unfinished LM Studio downloads"},
    {ReclaimKind::lmStudioEmpty, "lmstudio-empty", "Empty LM Studio folders"},
    {ReclaimKind::duplicates, "duplicates", "The same weights twice"},
};

const Kind& kindOf(ReclaimKind kind) { return kKinds[static_cast<size_t>(kind)]; }

void append(ReclaimReport& report, StoreScan& scan, std::vector<WeightCopy>& copies) {
    report.findings.insert(report.findings.end(), scan.findings.begin(), scan.findings.end());
    report.warnings.insert(report.warnings.end(), scan.warnings.begin(), scan.warnings.end());
    copies.insert(copies.end(), scan.copies.begin(), scan.copies.end());
}

using Identity = std::pair<dev_t, ino_t>;

// Each inode counts once, in the first finding that holds it, and only when every link to it is
// among what the report removes: otherwise removing it frees nothing.
void size(ReclaimReport& report) {
    std::map<Identity, nlink_t> linksRemoved;
    for (const auto& finding : report.findings) {
        std::set<Identity> inFinding;
        for (const auto& file : finding.files) {
            if (inFinding.insert({file.device, file.inode}).second) ++linksRemoved[{file.device, file.inode}];
        }
    }
    std::set<Identity> counted;
    for (auto& finding : report.findings) {
        finding.sizeBytes = 0;
        for (const auto& file : finding.files) {
            Identity identity{file.device, file.inode};
            if (linksRemoved[identity] < file.links || !counted.insert(identity).second) continue;
            finding.sizeBytes += file.size;
        }
    }
}

}  // namespace

const char* reclaimKindName(ReclaimKind kind) { return kindOf(kind).name; }
const char* reclaimKindTitle(ReclaimKind kind) { return kindOf(kind).title; }

std::optional<ReclaimKind> reclaimKindNamed(const std::string& name) {
    for (const auto& kind : kKinds) {
        if (name == kind.name) return kind.kind;
    }
    return std::nullopt;
}

int64_t ReclaimReport::totalBytes(std::optional<ReclaimKind> kind) const {
    int64_t total = 0;
    for (const auto& finding : findings) {
        if (!kind || finding.kind == *kind) total += finding.sizeBytes;
    }
    return total;
}

std::vector<ReclaimFinding> ReclaimReport::ofKinds(const std::vector<ReclaimKind>& kinds) const {
    std::vector<ReclaimFinding> chosen;
    for (const auto& finding : findings) {
        if (kinds.empty() || std::find(kinds.begin(), kinds.end(), finding.kind) != kinds.end())
            chosen.push_back(finding);
    }
    return chosen;
}

std::vector<ReclaimFinding> duplicateFindings(const std::vector<WeightCopy>& copies) {
    std::map<std::string, std::vector<const WeightCopy*>> byDigest;
    for (const auto& copy : copies) byDigest[copy.digest].push_back(&copy);
    std::vector<ReclaimFinding> findings;
    // Per finding, the weights its removal takes; each must keep a copy elsewhere.
    std::vector<std::set<std::string>> takes;
    std::map<std::string, TreeContents> trees;
    for (const auto& [digest, group] : byDigest) {
        std::set<Identity> inodes;
        for (const auto* copy : group) inodes.insert({copy->file.device, copy->file.inode});
        if (inodes.size() < 2) continue;  // links to one file are one copy
        // The copy of the store used last stays; on a tie, the earlier store.
        const WeightCopy* kept = group.front();
        for (const auto* copy : group) {
            if (copy->lastUsed > kept->lastUsed) kept = copy;
        }
        ReclaimFinding finding;
        finding.kind = ReclaimKind::duplicates;
        finding.store = kept->storeFolder;
        finding.digest = digest;
        std::set<Identity> counted{{kept->file.device, kept->file.inode}};
        std::set<std::string> paths;
        std::set<std::string> weights;
        bool readWhole = true;
        for (const auto* copy : group) {
            const bool keep = copy == kept || (copy->file.device == kept->file.device &&
                                               copy->file.inode == kept->file.inode);
            finding.copies.push_back({copy->storeName, copy->path, copy->models, keep});
            if (keep) continue;
            if (counted.insert({copy->file.device, copy->file.inode}).second)
                finding.duplicateBytes += copy->file.size;
            for (const auto& path : copy->removal) {
                if (paths.insert(path).second) finding.paths.push_back(path);
            }
            finding.files.insert(finding.files.end(), copy->removalFiles.begin(), copy->removalFiles.end());
            if (!copy->removalTree.empty()) {
                auto tree = trees.find(copy->removalTree);
                if (tree == trees.end())
                    tree = trees.emplace(copy->removalTree, treeContents(copy->removalTree)).first;
                readWhole = readWhole && tree->second.complete;
                finding.files.insert(finding.files.end(), tree->second.files.begin(),
                                     tree->second.files.end());
            }
            weights.insert(copy->removalWeights.begin(), copy->removalWeights.end());
        }
        // Removing a folder frees what was read of it, so it must all have been read.
        if (!readWhole) continue;
        finding.description = "Weights " + shortDigest(digest) + " in " + std::to_string(group.size()) +
                              " places; keeping " + kept->storeName + "'s";
        findings.push_back(std::move(finding));
        takes.push_back(std::move(weights));
    }
    // A removal that would take a copy another group keeps would leave those weights nowhere, and
    // one that takes weights with no copy kept elsewhere would lose them.
    std::vector<std::string> keptPaths;
    std::set<std::string> keptDigests;
    for (const auto& finding : findings) {
        keptDigests.insert(finding.digest);
        for (const auto& copy : finding.copies) {
            if (copy.kept) keptPaths.push_back(copy.path);
        }
    }
    std::vector<ReclaimFinding> sound;
    for (size_t i = 0; i < findings.size(); ++i) {
        const auto& finding = findings[i];
        const bool takesKept =
            std::any_of(finding.paths.begin(), finding.paths.end(), [&](const std::string& path) {
                return std::any_of(keptPaths.begin(), keptPaths.end(),
                                   [&](const std::string& kept) { return isSameOrInside(kept, path); });
            });
        const bool takesUnique =
            std::any_of(takes[i].begin(), takes[i].end(),
                        [&](const std::string& weights) { return keptDigests.count(weights) == 0; });
        if (!takesKept && !takesUnique) sound.push_back(finding);
    }
    return sound;
}

ReclaimReport scanReclaimable(const ReclaimStores& stores, time_t now) {
    std::unique_ptr<GgufDigestCache> digests;
    if (stores.hashLMStudio) digests = std::make_unique<GgufDigestCache>(stores.digestCacheFile);
    // One task per store, and per repository of the hub; results keep the stores' order.
    std::vector<std::function<StoreScan()>> tasks;
    for (auto& group : groupsSharingBlobs(stores.ollamaStores))
        tasks.emplace_back([group = std::move(group), now] { return scanOllamaStores(group, now); });
    // Each repository is looked through alone, so those that share blobs propose none of them.
    std::vector<std::string> repositories;
    if (!stores.huggingFaceHub.empty()) {
        for (auto& folder : huggingFaceRepositories(stores.huggingFaceHub)) {
            repositories.push_back(stores.huggingFaceHub + "/" + folder);
            tasks.emplace_back([&hub = stores.huggingFaceHub, folder = std::move(folder), now] {
                return scanHuggingFaceRepository(hub, folder, now);
            });
        }
    }
    for (const auto& root : stores.lmStudioRoots) {
        tasks.emplace_back(
            [&root, now, cache = digests.get()] { return scanLMStudioRoot(root, now, cache); });
    }
    std::vector<StoreScan> scans(tasks.size());
    ReclaimReport report;
    try {
        WorkGroup group;
        for (size_t i = 0; i < tasks.size(); ++i)
            group.submit([&scans, &tasks, i] { scans[i] = tasks[i](); });
        group.wait();
    } catch (const std::exception& error) {
        // A store half looked through proposes nothing.
        report.warnings.push_back(std::string("The model stores could not be looked through: ") +
                                  error.what());
        return report;
    }
    std::vector<WeightCopy> copies;
    for (auto& scan : scans) append(report, scan, copies);
    keepSharedBlobs(groupsSharingBlobs(repositories), report.findings, copies, report.warnings);
    if (digests && stores.saveDigests && !digests->save()) {
        report.warnings.push_back(stores.digestCacheFile + ": the GGUF digests could not be saved");
    }
    auto duplicates = duplicateFindings(copies);
    report.findings.insert(report.findings.end(), duplicates.begin(), duplicates.end());
    size(report);
    return report;
}

std::vector<ReclaimFinding> stillReclaimable(const std::vector<ReclaimFinding>& planned,
                                             const ReclaimReport& fresh, std::vector<std::string>& changed) {
    std::vector<ReclaimFinding> verified;
    for (const auto& finding : planned) {
        auto match = std::find_if(fresh.findings.begin(), fresh.findings.end(),
                                  [&](const ReclaimFinding& now) { return now.sameRemoval(finding); });
        if (match == fresh.findings.end()) {
            changed.push_back(finding.description + ": no longer reclaimable as planned; kept");
        } else {
            verified.push_back(*match);
        }
    }
    return verified;
}

}  // namespace tarnwick
