#include "models/ModelDeletionService.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "models/ollama/OllamaManifestSizer.h"
#include "models/ollama/SharedBlobs.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

std::string joined(const std::vector<std::string>& parts) { return joinStrings(parts, "; "); }

}  // namespace

ModelDeletionPlan ModelDeletionService::plan(const std::string& name, const std::string& source,
                                             const std::string& path, InodeLedger& ledger) const {
    ModelDeletionPlan result;
    result.targets.push_back(deletion_->planItem(path, false, {}, false, ledger));
    if (modelStoreOfSource(source) != ModelStoreKind::ollama) return result;
    OllamaRemoval removal = decideOllamaRemoval(path, stores_, deletion_->movesToTrash());
    if (removal.throughOllama) result.command = "ollama rm -- " + name;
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
        result.targets.push_back(deletion_->planItem(blob, false, {}, false, ledger));
    for (auto& blob : removal.sharedBlobs) {
        struct stat info;
        ByteSizes size;
        if (lstat(blob.path.c_str(), &info) == 0) size = ledger.record(info, false);
        result.shared.push_back({blob.path, size, blob.usedBy});
    }
    return result;
}

ModelDeletionResult ModelDeletionService::deleteModel(const std::string& name, const std::string& source,
                                                      const std::string& path) const {
    bool trash = deletion_->movesToTrash();
    if (modelStoreOfSource(source) != ModelStoreKind::ollama) {
        DeletionReport report = deletion_->deleteItem(path, false, {}, false);
        if (report.failures.empty())
            return {true, (trash ? "Moved model " + name + " to the Trash." : "Removed model " + name + "."),
                    report};
        return {false, "Could not remove " + name + ": " + joined(report.failures), report};
    }
    OllamaRemoval removal = decideOllamaRemoval(path, stores_, trash);
    if (!removal.throughOllama) return removeFromStore(name, path, removal);
    // The name comes from a folder listing: "--" ends the options so it can never be read as one.
    CommandResult run = commands_->run("/usr/bin/env", {"ollama", "rm", "--", name}, kOllamaTimeout);
    if (!run.succeeded()) return {false, "Ollama could not remove " + name + ": " + run.diagnostic(), {}};
    DeletionReport report = deletion_->deleteItem(path, false, {}, false);
    if (report.failures.empty()) return {true, "Removed " + name + " from Ollama.", report};
    return {false, "Ollama removed " + name + ", but manifest cleanup failed: " + joined(report.failures),
            report};
}

ModelDeletionResult ModelDeletionService::removeFromStore(const std::string& name,
                                                          const std::string& manifest,
                                                          const OllamaRemoval& removal) const {
    DeletionReport report = deletion_->deleteItem(manifest, false, {}, false);
    if (!report.failures.empty()) {
        return {false, "Could not remove " + name + ": " + joined(report.failures), report};
    }
    if (removal.kept == OllamaRemoval::BlobsKept::noStore) {
        return {true, "Removed " + name + "; its manifest lies in no Ollama store, so no blob was removed.",
                report};
    }
    const std::string removed = (deletion_->movesToTrash() ? "Moved " : "Removed ") + name +
                                " from the Ollama store at " + *removal.store +
                                (deletion_->movesToTrash() ? " to the Trash" : "");
    if (removal.kept == OllamaRemoval::BlobsKept::unreadableManifest)
        return {true, removed + ", but kept its blobs: its manifest could not be read.", report};
    if (removal.kept == OllamaRemoval::BlobsKept::unknownUse) {
        std::string why = ", but kept its blobs, since not every manifest left could be read: ";
        return {true, removed + why + joined(removal.unknown), report};
    }
    DeletionReport blobs;
    for (const auto& blob : removal.unusedBlobs) blobs.merge(deletion_->deleteItem(blob, false, {}, false));
    report.merge(blobs);
    if (!blobs.failures.empty()) {
        return {false, removed + ", but could not remove its blobs: " + joined(blobs.failures), report};
    }
    return {true, removed + ".", report};
}

}  // namespace tarnwick
