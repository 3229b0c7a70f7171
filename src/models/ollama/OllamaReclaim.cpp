// Ollama: blobs no manifest of their store refers to, and what interrupted pulls left.
#include <fcntl.h>

#include <map>
#include <memory>
#include <set>

#include "models/ModelDiscovery.h"
#include "models/StoreReclaim.h"
#include "models/ollama/OllamaManifestSizer.h"
#include "platform/DirectoryEntries.h"
#include "platform/OpenFileHolders.h"
#include "platform/OpenFolderFlags.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr const char* kPartial = "-partial";

struct ReadManifest {
    std::string name;
    std::string path;
    std::set<std::string> blobs;
    /// The blobs of its model layers: its weights.
    std::set<std::string> weights;
    std::optional<ReclaimFile> file;
};

// The blob a partial-pull file belongs to: "<blob>-partial" or "<blob>-partial-<n>".
std::optional<std::string> partialOf(const std::string& name) {
    size_t at = name.find(kPartial);
    if (at != 71) return std::nullopt;
    std::string blob = name.substr(0, at);
    if (!startsWith(blob, "sha256-") || !isSha256Hex(std::string_view(blob).substr(7))) return std::nullopt;
    std::string_view rest = std::string_view(name).substr(at + 8);
    if (!rest.empty()) {
        if (rest[0] != '-' || rest.size() == 1) return std::nullopt;
        for (char c : rest.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
        }
    }
    return lowercase(blob);
}

bool isBlobName(const std::string& name) {
    return name.size() == 71 && startsWith(name, "sha256-") && isSha256Hex(std::string_view(name).substr(7));
}

// Every manifest of the store with what it refers to; `unread` receives what could not be read.
void readManifests(const std::string& store, std::vector<ReadManifest>& manifests,
                   std::vector<std::string>& unread) {
    const std::string folder = store + "/manifests";
    auto info = statNoFollow(folder);
    if (!info || !S_ISDIR(info->st_mode)) {
        unread.push_back(folder + ": no manifests folder");
        return;
    }
    for (auto& manifest : listOllamaManifests(folder, &unread)) {
        auto text = readSmallRegularFile(manifest.path, OllamaManifestSizer::kMaximumManifestBytes);
        auto blobs = text ? OllamaManifestSizer::blobNames(*text) : std::nullopt;
        if (!blobs) {
            unread.push_back(manifest.path + ": not a readable manifest");
            continue;
        }
        ReadManifest read{manifest.name, manifest.path, {}, {}, std::nullopt};
        for (auto& blob : *blobs) read.blobs.insert(lowercase(blob));
        for (auto& blob :
             OllamaManifestSizer::modelLayerBlobNames(*text).value_or(std::vector<std::string>{}))
            read.weights.insert(lowercase(blob));
        if (auto status = statNoFollow(manifest.path)) read.file = reclaimFile(*status);
        manifests.push_back(std::move(read));
    }
}

// The store whose own blobs folder (no link on the way) is the one the stores share.
const std::string& blobsOwner(const std::vector<std::string>& stores) {
    for (const auto& store : stores) {
        auto info = statNoFollow(store + "/blobs");
        if (info && S_ISDIR(info->st_mode)) return store;
    }
    return stores.front();
}

struct Partial {
    std::string path;
    struct stat info;
};

// Why a pull may be under way in the store: a partial file written to in the last day or held
// open; none when no partial says so. `busy` receives why each partial that must stay stays.
std::optional<std::string> pullUnderWay(const std::map<std::string, std::vector<Partial>>& partials,
                                        time_t now, std::map<std::string, std::string>& busy) {
    std::vector<OpenFileQuestion> files;
    for (const auto& [blob, parts] : partials) {
        for (const auto& part : parts) files.push_back({part.path, part.info});
    }
    if (files.empty()) return std::nullopt;
    HeldOpenAnswer held = filesHeldOpen(files);
    std::optional<std::string> reason;
    size_t at = 0;
    for (const auto& [blob, parts] : partials) {
        for (const auto& part : parts) {
            const HeldOpen state = held.files[at++];
            std::string why;
            if (state == HeldOpen::yes) {
                why = part.path + ": held open by a process";
            } else if (state == HeldOpen::unknown) {
                why = part.path + ": perhaps held open (" + held.reason + ")";
            } else if (now - part.info.st_mtime < kInProgressSeconds) {
                why = part.path + ": written to in the last hour, perhaps by a pull";
            }
            if (!why.empty()) busy.emplace(blob, why);
            if (!reason && !why.empty()) reason = why;
            if (!reason && now - part.info.st_mtime < kInterruptedPullSeconds)
                reason = part.path + ": written to in the last day";
        }
    }
    return reason;
}

}  // namespace

StoreScan scanOllamaStores(const std::vector<std::string>& stores, time_t now) {
    StoreScan scan;
    const std::string& store = blobsOwner(stores);
    const std::string named = stores.size() == 1
                                  ? "Ollama store " + store
                                  : "Ollama stores " + joinStrings(stores, ", ") + " (one blobs folder)";
    std::vector<ReadManifest> manifests;
    std::vector<std::string> unread;
    // Stores that share blobs are one store: a blob is unused only when no manifest of any names it.
    for (const auto& member : stores) readManifests(member, manifests, unread);
    const bool complete = unread.empty();
    if (!complete) {
        scan.warnings.push_back(named +
                                ": not every manifest could be read, so none of its blobs is proposed (" +
                                joinStrings(unread, "; ") + ")");
    }
    std::map<std::string, std::vector<const ReadManifest*>> users;
    for (const auto& manifest : manifests) {
        for (const auto& blob : manifest.blobs) users[blob].push_back(&manifest);
    }

    const std::string blobs = store + "/blobs";
    UniqueFd fd(open(blobs.c_str(), kOpenFolder));
    if (!fd.valid()) {
        if (errno != ENOENT) scan.warnings.push_back(pathFailure(blobs, errno));
        return scan;
    }
    std::vector<DirectoryEntry> entries;
    const int listingError = readDirectoryEntries(fd.get(), entries);
    if (listingError != 0) scan.warnings.push_back(pathFailure(blobs, listingError));
    std::map<std::string, std::vector<Partial>> partials;
    std::vector<ReclaimFinding> orphans;
    std::map<std::string, std::pair<std::string, struct stat>> present;  // by lowercase name
    for (const auto& entry : entries) {
        const std::string path = blobs + "/" + entry.name;
        struct stat info;
        if (fstatat(fd.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const bool blobName = isBlobName(entry.name);
        auto partial = partialOf(entry.name);
        if (!S_ISREG(info.st_mode) || (!blobName && !partial)) {
            scan.warnings.push_back(path + ": not an Ollama blob; left alone");
            continue;
        }
        if (partial) {
            partials[*partial].push_back({path, info});
            continue;
        }
        const std::string name = lowercase(entry.name);
        present[name] = {entry.name, info};
        if (users.count(name) != 0 || !complete) continue;
        if (now - info.st_mtime < kInProgressSeconds) {
            // A pull writes its blobs before the manifest that names them.
            scan.warnings.push_back(path + ": written to in the last hour, perhaps by a pull; left alone");
            continue;
        }
        orphans.push_back({ReclaimKind::ollamaOrphans,
                           store,
                           "Blob " + shortDigest(name.substr(7)) + " in " + store,
                           {path},
                           0,
                           "",
                           {},
                           0,
                           {reclaimFile(info)}});
    }
    std::map<std::string, std::string> busy;
    const auto pull = pullUnderWay(partials, now, busy);
    // A pull keeps the blobs it has finished until it writes the manifest that names them; a
    // listing cut short may have missed its partial files.
    if (listingError != 0) orphans.clear();
    if (pull && !orphans.empty()) {
        scan.warnings.push_back(named + ": a pull may be under way (" + *pull +
                                "), so no blob is proposed as unused");
        orphans.clear();
    }
    scan.findings = std::move(orphans);
    for (auto& [blob, parts] : partials) {
        if (auto why = busy.find(blob); why != busy.end()) {
            scan.warnings.push_back(why->second + "; left alone");
            continue;
        }
        ReclaimFinding found;
        found.kind = ReclaimKind::ollamaPartials;
        found.store = store;
        found.description = "Partial pull of " + shortDigest(blob.substr(7)) + " in " + store;
        for (const auto& part : parts) {
            found.paths.push_back(part.path);
            found.files.push_back(reclaimFile(part.info));
        }
        scan.findings.push_back(std::move(found));
    }
    if (!complete) return scan;

    std::set<std::string> weights;
    for (const auto& manifest : manifests) weights.insert(manifest.weights.begin(), manifest.weights.end());
    // Each model layer is weights some model needs; removing it means removing those models.
    for (const auto& [blob, needing] : users) {
        auto info = present.find(blob);
        if (info == present.end() || weights.count(blob) == 0) continue;
        WeightCopy copy;
        copy.digest = blob.substr(7);
        auto removal = std::make_shared<WeightRemoval>();
        removal->storeName = modelStoreName(ModelStoreKind::ollama);
        removal->storeFolder = store;
        const struct stat& status = info->second.second;
        copy.path = blobs + "/" + info->second.first;
        copy.file = reclaimFile(status);
        copy.lastUsed = std::max(status.st_atime, status.st_mtime);
        std::set<const ReadManifest*> going(needing.begin(), needing.end());
        std::set<std::string> freed;
        for (const auto* manifest : needing) {
            removal->models.push_back(manifest->name);
            removal->paths.push_back(manifest->path);
            if (manifest->file) removal->files.push_back(*manifest->file);
            freed.insert(manifest->blobs.begin(), manifest->blobs.end());
        }
        for (const auto& other : freed) {
            bool stillNeeded = false;
            for (const auto* user : users[other]) stillNeeded = stillNeeded || going.count(user) == 0;
            auto there = present.find(other);
            if (stillNeeded || there == present.end()) continue;
            removal->paths.push_back(blobs + "/" + there->second.first);
            removal->files.push_back(reclaimFile(there->second.second));
            if (weights.count(other) != 0) removal->weights.insert(other.substr(7));
        }
        // A pull may need any of them: this copy may be kept, never removed.
        if (pull) removal->weights.insert("");
        copy.removal = std::move(removal);
        scan.copies.push_back(std::move(copy));
    }
    return scan;
}

}  // namespace tarnwick
