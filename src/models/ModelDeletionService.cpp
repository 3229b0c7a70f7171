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

// The store a manifest lies in: <store>/manifests/<host>/<namespace>/<model>/<tag>.
std::optional<std::string> storeOf(const std::string& manifest) {
    std::string folder = manifest;
    for (int level = 0; level < 4; ++level) folder = parentOf(folder);
    if (lastComponent(folder) != "manifests") return std::nullopt;
    std::string store = parentOf(folder);
    if (store == "/" || store == ".") return std::nullopt;
    return store;
}

std::optional<std::vector<std::string>> blobsOf(const std::string& manifest) {
    auto text = readSmallRegularFile(manifest, OllamaManifestSizer::kMaximumManifestBytes);
    if (!text) return std::nullopt;
    return OllamaManifestSizer::blobNames(*text);
}

// `store` and every known store whose blobs folder is the same folder as its own (a link, a bind
// mount): their manifests all decide whether one of those blobs is still used.
std::vector<std::string> storesSharingBlobs(const std::string& store, const OllamaStores& known) {
    std::vector<std::string> folders{store};
    for (const auto& other : {known.userStore, known.serviceStore})
        if (!other.empty() && other != store) folders.push_back(other);
    for (const auto& group : groupsSharingBlobs(folders))
        if (std::find(group.begin(), group.end(), store) != group.end()) return group;
    return {store};
}

// Which blobs of the stores the manifests other than `except` refer to, each with those models'
// names; `unknown` receives what could not be read.
std::map<std::string, std::vector<std::string>> blobsInUse(const std::vector<std::string>& stores,
                                                           const std::string& except,
                                                           std::vector<std::string>& unknown) {
    std::map<std::string, std::vector<std::string>> users;
    std::vector<OllamaManifest> manifests;
    for (const auto& store : stores) {
        auto listed = listOllamaManifests(store + "/manifests", &unknown);
        manifests.insert(manifests.end(), listed.begin(), listed.end());
    }
    for (const auto& remaining : manifests) {
        if (remaining.path == except) continue;
        auto blobs = blobsOf(remaining.path);
        if (!blobs) {
            unknown.push_back(remaining.path + ": not a readable manifest");
            continue;
        }
        for (const auto& blob : *blobs) {
            auto& names = users[blob];
            if (std::find(names.begin(), names.end(), remaining.name) == names.end())
                names.push_back(remaining.name);
        }
    }
    return users;
}

}  // namespace

ModelDeletionPlan ModelDeletionService::plan(const std::string& name, const std::string& source,
                                             const std::string& path, InodeLedger& ledger) const {
    ModelDeletionPlan result;
    result.targets.push_back(deletion_->planItem(path, false, {}, false, ledger));
    if (modelStoreOfSource(source) != ModelStoreKind::ollama) return result;
    // In trash mode the files move and no ollama command runs.
    if (!deletion_->movesToTrash() && stores_.removesThroughOllama(path))
        result.command = "ollama rm -- " + name;
    std::optional<std::vector<std::string>> candidates = blobsOf(path);
    std::optional<std::string> store = storeOf(path);
    if (!store) {
        result.notes.push_back("Its manifest lies in no Ollama store, so no blob is removed.");
        return result;
    }
    if (!candidates) {
        result.notes.push_back("Its blobs stay: its manifest could not be read.");
        return result;
    }
    std::vector<std::string> unknown;
    auto users = blobsInUse(storesSharingBlobs(*store, stores_), path, unknown);
    if (!unknown.empty()) {
        result.notes.push_back("Its blobs stay, since not every other manifest could be read: " +
                               joined(unknown));
        return result;
    }
    std::set<std::string> done;
    for (const auto& blob : *candidates) {
        if (!done.insert(blob).second) continue;
        std::string blobPath = *store + "/blobs/" + blob;
        auto user = users.find(blob);
        if (user == users.end()) {
            result.targets.push_back(deletion_->planItem(blobPath, false, {}, false, ledger));
            continue;
        }
        struct stat info;
        ByteSizes size;
        if (lstat(blobPath.c_str(), &info) == 0) size = ledger.record(info, false);
        result.shared.push_back({blobPath, size, user->second});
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
    // `ollama rm` cannot be undone: to the Trash the model goes as its manifest and unused blobs.
    if (trash) return removeFromStore(name, path);
    // `ollama rm` acts on the store of whatever server OLLAMA_HOST names, not on the one listed.
    if (!stores_.removesThroughOllama(path)) return removeFromStore(name, path);
    // The name comes from a folder listing: "--" ends the options so it can never be read as one.
    CommandResult run = commands_->run("/usr/bin/env", {"ollama", "rm", "--", name}, kOllamaTimeout);
    if (!run.succeeded()) return {false, "Ollama could not remove " + name + ": " + run.diagnostic(), {}};
    DeletionReport report = deletion_->deleteItem(path, false, {}, false);
    if (report.failures.empty()) return {true, "Removed " + name + " from Ollama.", report};
    return {false, "Ollama removed " + name + ", but manifest cleanup failed: " + joined(report.failures),
            report};
}

ModelDeletionResult ModelDeletionService::removeFromStore(const std::string& name,
                                                          const std::string& manifest) const {
    // Read before it goes: what the manifest refers to is what may become unused.
    std::optional<std::vector<std::string>> candidates = blobsOf(manifest);
    DeletionReport report = deletion_->deleteItem(manifest, false, {}, false);
    if (!report.failures.empty()) {
        return {false, "Could not remove " + name + ": " + joined(report.failures), report};
    }
    std::optional<std::string> store = storeOf(manifest);
    if (!store) {
        return {true, "Removed " + name + "; its manifest lies in no Ollama store, so no blob was removed.",
                report};
    }
    const std::string removed = (deletion_->movesToTrash() ? "Moved " : "Removed ") + name +
                                " from the Ollama store at " + *store +
                                (deletion_->movesToTrash() ? " to the Trash" : "");
    if (!candidates) return {true, removed + ", but kept its blobs: its manifest could not be read.", report};

    // A blob goes only when every manifest left is known not to need it.
    std::vector<std::string> unknown;
    auto stillUsed = blobsInUse(storesSharingBlobs(*store, stores_), manifest, unknown);
    if (!unknown.empty()) {
        std::string why = ", but kept its blobs, since not every manifest left could be read: ";
        return {true, removed + why + joined(unknown), report};
    }
    DeletionReport blobs;
    std::set<std::string> done;
    for (const auto& blob : *candidates) {
        if (stillUsed.count(blob) != 0 || !done.insert(blob).second) continue;
        blobs.merge(deletion_->deleteItem(*store + "/blobs/" + blob, false, {}, false));
    }
    report.merge(blobs);
    if (!blobs.failures.empty()) {
        return {false, removed + ", but could not remove its blobs: " + joined(blobs.failures), report};
    }
    return {true, removed + ".", report};
}

}  // namespace tarnwick
