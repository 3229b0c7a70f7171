#include "models/ReclaimScan.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "models/StoreReclaim.h"
#include "models/ollama/SharedBlobs.h"
#include "platform/PathText.h"
#include "platform/Text.h"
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
    {ReclaimKind::huggingFaceXetCache, "hf-xet-cache", "HuggingFace Xet chunk cache"},
    {ReclaimKind::llamaCppPartials, "llamacpp-partials", "Unfinished llama.cpp downloads"},
    {ReclaimKind::gpt4AllPartials, "gpt4all-partials", "Unfinished GPT4All downloads"},
    {ReclaimKind::torchHubPartials, "torch-partials", "Unfinished PyTorch hub downloads"},
    {ReclaimKind::duplicates, "duplicates", "The same weights twice"},
};

const Kind& kindOf(ReclaimKind kind) { return kKinds[static_cast<size_t>(kind)]; }

void append(ReclaimReport& report, StoreScan& scan, std::vector<WeightCopy>& copies) {
    std::move(scan.findings.begin(), scan.findings.end(), std::back_inserter(report.findings));
    std::move(scan.warnings.begin(), scan.warnings.end(), std::back_inserter(report.warnings));
    std::move(scan.copies.begin(), scan.copies.end(), std::back_inserter(copies));
    report.repositorySizes.merge(scan.repositorySizes);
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

namespace {

// Whether one of `sorted` is `path` or lies inside it.
bool holdsOneOf(const std::string& path, const std::vector<std::string>& sorted) {
    if (std::binary_search(sorted.begin(), sorted.end(), path)) return true;
    const std::string prefix = path + "/";
    auto inside = std::lower_bound(sorted.begin(), sorted.end(), prefix);
    return inside != sorted.end() && startsWith(*inside, prefix);
}

}  // namespace

std::vector<ReclaimFinding> duplicateFindings(const std::vector<WeightCopy>& copies) {
    // The copies in digest order, each group of one digest in the stores' order.
    std::vector<const WeightCopy*> ordered;
    ordered.reserve(copies.size());
    for (const auto& copy : copies) ordered.push_back(&copy);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const WeightCopy* a, const WeightCopy* b) { return a->digest < b->digest; });
    std::vector<ReclaimFinding> findings;
    // Per finding, the removals it takes: the weights of each must keep a copy elsewhere.
    std::vector<std::vector<const WeightRemoval*>> takes;
    for (size_t first = 0, end = 0; first < ordered.size(); first = end) {
        end = first;
        while (end < ordered.size() && ordered[end]->digest == ordered[first]->digest) ++end;
        std::set<Identity> inodes;
        for (size_t i = first; i < end; ++i) inodes.insert({ordered[i]->file.device, ordered[i]->file.inode});
        if (inodes.size() < 2) continue;  // links to one file are one copy
        // The copy of the store used last stays; on a tie, the earlier store.
        const WeightCopy* kept = ordered[first];
        for (size_t i = first; i < end; ++i) {
            if (ordered[i]->lastUsed > kept->lastUsed) kept = ordered[i];
        }
        ReclaimFinding finding;
        finding.kind = ReclaimKind::duplicates;
        finding.store = kept->removal->storeFolder;
        finding.digest = kept->digest;
        std::set<Identity> counted{{kept->file.device, kept->file.inode}};
        std::set<std::string> paths;
        std::vector<const WeightRemoval*> removals;
        for (size_t i = first; i < end; ++i) {
            const WeightCopy* copy = ordered[i];
            const bool keep = copy == kept || (copy->file.device == kept->file.device &&
                                               copy->file.inode == kept->file.inode);
            finding.copies.push_back({copy->removal->storeName, copy->path, copy->removal->models, keep});
            if (keep) continue;
            if (counted.insert({copy->file.device, copy->file.inode}).second)
                finding.duplicateBytes += copy->file.size;
            for (const auto& path : copy->removal->paths) {
                if (paths.insert(path).second) finding.paths.push_back(path);
            }
            removals.push_back(copy->removal.get());
        }
        finding.description = "Weights " + shortDigest(finding.digest) + " in " +
                              std::to_string(end - first) + " places; keeping " + kept->removal->storeName +
                              "'s";
        findings.push_back(std::move(finding));
        takes.push_back(std::move(removals));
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
    std::sort(keptPaths.begin(), keptPaths.end());
    // The weights a removal takes are its own and those of the copies that refer to it; asked once
    // per removal however many findings take it (a repository's weights share one).
    std::map<const WeightRemoval*, std::vector<const std::string*>> copiesOf;
    for (const auto& copy : copies) copiesOf[copy.removal.get()].push_back(&copy.digest);
    std::map<const WeightRemoval*, bool> keepsElsewhere;
    auto kept = [&](const std::string& weights) { return keptDigests.count(weights) != 0; };
    auto allKeptElsewhere = [&](const WeightRemoval* removal) {
        auto known = keepsElsewhere.find(removal);
        if (known != keepsElsewhere.end()) return known->second;
        const auto& digests = copiesOf[removal];
        bool all = std::all_of(removal->weights.begin(), removal->weights.end(), kept) &&
                   std::all_of(digests.begin(), digests.end(),
                               [&](const std::string* digest) { return kept(*digest); });
        return keepsElsewhere.emplace(removal, all).first->second;
    };
    // A folder that goes whole is read once, and its files sized in the first finding that takes it.
    std::map<std::string, TreeContents> trees;
    std::vector<ReclaimFinding> sound;
    for (size_t i = 0; i < findings.size(); ++i) {
        auto& finding = findings[i];
        const bool takesKept =
            std::any_of(finding.paths.begin(), finding.paths.end(),
                        [&](const std::string& path) { return holdsOneOf(path, keptPaths); });
        if (takesKept || !std::all_of(takes[i].begin(), takes[i].end(), allKeptElsewhere)) continue;
        bool readWhole = true;
        std::vector<ReclaimFile> files;
        for (const auto* removal : takes[i]) {
            files.insert(files.end(), removal->files.begin(), removal->files.end());
            if (removal->tree.empty()) continue;
            auto tree = trees.find(removal->tree);
            if (tree != trees.end()) {
                readWhole = readWhole && tree->second.complete;
                continue;
            }
            tree = trees.emplace(removal->tree, treeContents(removal->tree)).first;
            readWhole = readWhole && tree->second.complete;
            files.insert(files.end(), tree->second.files.begin(), tree->second.files.end());
        }
        // Removing a folder frees what was read of it, so it must all have been read.
        if (!readWhole) continue;
        finding.files = std::move(files);
        sound.push_back(std::move(finding));
    }
    return sound;
}

ReclaimReport scanReclaimable(const ReclaimStores& stores, time_t now) {
    std::unique_ptr<GgufDigestCache> digests;
    if (stores.hashLMStudio) digests = std::make_unique<GgufDigestCache>(stores.digestCacheFile);
    // One task per store (the hub's shares out its repositories); results keep the stores' order.
    std::vector<std::function<StoreScan()>> tasks;
    for (auto& group : groupsSharingBlobs(stores.ollamaStores))
        tasks.emplace_back([group = std::move(group), now] { return scanOllamaStores(group, now); });
    if (!stores.huggingFaceHub.empty()) {
        tasks.emplace_back([&hub = stores.huggingFaceHub, now] { return scanHuggingFaceHub(hub, now); });
    }
    if (!stores.huggingFaceXetCache.empty()) {
        tasks.emplace_back([&xet = stores.huggingFaceXetCache, now] { return scanXetCache(xet, now); });
    }
    for (const auto& download : stores.downloadFolders)
        tasks.emplace_back([&download, now] { return scanDownloadPartials(download, now); });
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
    size_t count = 0;
    for (const auto& scan : scans) count += scan.copies.size();
    copies.reserve(count);
    for (auto& scan : scans) append(report, scan, copies);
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
