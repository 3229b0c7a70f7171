#include "models/ollama/OllamaModelStore.h"

#include <sys/stat.h>

#include <algorithm>

#include "models/ModelDiscovery.h"
#include "models/ollama/OllamaManifestSizer.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

std::string joined(const std::vector<std::string>& parts) { return joinStrings(parts, "; "); }

}  // namespace

std::vector<LocalModel> OllamaModelStore::find(const ModelDiscovery& discovery) const {
    return discovery.scanOllamaModels();
}

std::vector<ReclaimKind> OllamaModelStore::reclaimKinds() const {
    return {ReclaimKind::ollamaOrphans, ReclaimKind::ollamaPartials};
}

ModelTimes OllamaModelStore::lastUse(const LocalModel& model) const {
    // Reading the manifest sets its access time (every scan reads it), so only when it was
    // written counts, as `ollama list` shows it; the blobs are what a run reads. Bounded by the
    // manifest's size.
    struct stat manifest;
    if (lstat(model.path.c_str(), &manifest) != 0) return {};
    auto text = readSmallRegularFile(model.path, OllamaManifestSizer::kMaximumManifestBytes);
    auto blobs = text ? OllamaManifestSizer::blobNames(*text) : std::nullopt;
    auto store = ollamaStoreHoldingManifest(model.path);
    std::vector<std::string> paths;
    if (blobs && store)
        for (const auto& blob : *blobs) paths.push_back(*store + "/blobs/" + blob);
    return {newestTimes(paths).lastUsed, manifest.st_mtime};
}

ModelDeletionPlan OllamaModelStore::plan(const LocalModel& model, const ModelRemovalTools& tools,
                                         InodeLedger& ledger) const {
    ModelDeletionPlan result = planWholeModel(model, tools, ledger);
    OllamaRemoval removal =
        decideOllamaRemoval(model.path, tools.ollamaStores, tools.deletion.movesToTrash());
    if (removal.throughOllama) result.command = "ollama rm -- " + model.name;
    switch (removal.kept) {
        case OllamaRemoval::BlobsKept::noStore:
            result.notes.push_back("Its manifest lies in no Ollama store, so no blob is removed.");
            return result;
        case OllamaRemoval::BlobsKept::unreadableManifest:
            result.notes.push_back("Its blobs stay: its manifest could not be read.");
            return result;
        case OllamaRemoval::BlobsKept::unknownUse:
            result.notes.push_back("Its blobs stay, since not every other manifest could be read: " +
                                   joined(removal.unknown));
            return result;
        case OllamaRemoval::BlobsKept::none: break;
    }
    for (const auto& blob : removal.unusedBlobs)
        result.targets.push_back(tools.deletion.planItem(blob, false, {}, false, ledger));
    for (auto& blob : removal.sharedBlobs) {
        struct stat info;
        ByteSizes size;
        if (lstat(blob.path.c_str(), &info) == 0) size = ledger.record(info, false);
        result.shared.push_back({blob.path, size, blob.usedBy});
    }
    return result;
}

ModelDeletionResult OllamaModelStore::remove(const LocalModel& model, const ModelRemovalTools& tools) const {
    const std::string& name = model.name;
    OllamaRemoval removal =
        decideOllamaRemoval(model.path, tools.ollamaStores, tools.deletion.movesToTrash());
    if (!removal.throughOllama) return removeFromStore(model, tools, removal);
    // The name comes from a folder listing: "--" ends the options so it can never be read as one.
    CommandResult run = tools.commands.run("/usr/bin/env", {"ollama", "rm", "--", name}, kOllamaTimeout);
    if (!run.succeeded()) return {false, "Ollama could not remove " + name + ": " + run.diagnostic(), {}};
    DeletionReport report = tools.deletion.deleteItem(model.path, false, {}, false);
    if (report.failures.empty()) return {true, "Removed " + name + " from Ollama.", report};
    return {false, "Ollama removed " + name + ", but manifest cleanup failed: " + joined(report.failures),
            report};
}

ModelDeletionResult OllamaModelStore::removeFromStore(const LocalModel& model, const ModelRemovalTools& tools,
                                                      const OllamaRemoval& removal) {
    const std::string& name = model.name;
    const SafeDeletionEngine& deletion = tools.deletion;
    DeletionReport report = deletion.deleteItem(model.path, false, {}, false);
    if (!report.failures.empty()) {
        return {false, "Could not remove " + name + ": " + joined(report.failures), report};
    }
    if (removal.kept == OllamaRemoval::BlobsKept::noStore) {
        return {true, "Removed " + name + "; its manifest lies in no Ollama store, so no blob was removed.",
                report};
    }
    const std::string removed = (deletion.movesToTrash() ? "Moved " : "Removed ") + name +
                                " from the Ollama store at " + *removal.store +
                                (deletion.movesToTrash() ? " to the Trash" : "");
    if (removal.kept == OllamaRemoval::BlobsKept::unreadableManifest)
        return {true, removed + ", but kept its blobs: its manifest could not be read.", report};
    if (removal.kept == OllamaRemoval::BlobsKept::unknownUse) {
        std::string why = ", but kept its blobs, since not every manifest left could be read: ";
        return {true, removed + why + joined(removal.unknown), report};
    }
    DeletionReport blobs;
    for (const auto& blob : removal.unusedBlobs) blobs.merge(deletion.deleteItem(blob, false, {}, false));
    report.merge(blobs);
    if (!blobs.failures.empty()) {
        return {false, removed + ", but could not remove its blobs: " + joined(blobs.failures), report};
    }
    return {true, removed + ".", report};
}

}  // namespace tarnwick
