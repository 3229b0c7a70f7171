#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "models/ModelDiscovery.h"
#include "models/StoreFolders.h"
#include "models/ollama/OllamaManifestSizer.h"
#include "models/ollama/OllamaNames.h"
#include "platform/DirectoryEntries.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr const char* kLinkNotFollowed = ": a symbolic link, not followed";

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The walk of one manifests folder: a fixed depth of four, so at most five folders are open.
class ManifestWalk {
public:
    ManifestWalk(std::vector<OllamaManifest>& found, std::vector<std::string>* hidden)
        : found_(found), hidden_(hidden) {}

    void folder(int fd, const std::string& path, size_t depth) {
        std::vector<DirectoryEntry> entries;
        if (int error = readDirectoryEntries(fd, entries); error != 0) note(pathFailure(path, error));
        for (const auto& entry : entries) {
            std::string child = path + "/" + entry.name;
            int error = 0;
            auto type = entryType(fd, entry, error);
            if (!type) {
                if (error != ENOENT) note(pathFailure(child, error));
                continue;
            }
            if (*type == DT_LNK) {
                note(child + kLinkNotFollowed);
                continue;
            }
            // What Ollama would not write may hold references the walk cannot know of.
            if (!isOllamaName(ollamaNameLevelAt(depth), entry.name))
                note(child + ": not a name Ollama writes");
            if (depth == kTagDepth) {
                if (*type == DT_REG) {
                    found_.push_back(
                        {ModelDiscovery::ollamaName(parts_[0], parts_[1], parts_[2], entry.name), child});
                } else {
                    note(child +
                         (*type == DT_DIR ? ": a folder where a tag file belongs" : ": not a tag file"));
                }
                continue;
            }
            if (*type != DT_DIR) {
                note(child + ": not a folder, where Ollama keeps host, namespace and model folders");
                continue;
            }
            UniqueFd sub(openat(fd, entry.name.c_str(), kOpenFolder));
            if (!sub.valid()) {
                noteUnopened(child, errno);
                continue;
            }
            parts_[depth] = entry.name;
            folder(sub.get(), child, depth + 1);
        }
    }

    void note(std::string text) {
        if (hidden_ != nullptr) hidden_->push_back(std::move(text));
    }

    // A folder that could not be opened: gone since the listing is no loss, anything else may be.
    void noteUnopened(const std::string& path, int error) {
        if (error == ELOOP) {
            note(path + kLinkNotFollowed);
        } else if (error != ENOENT) {
            note(pathFailure(path, error));
        }
    }

private:
    static constexpr size_t kTagDepth = 3;  // host, namespace, model, then the tag files
    std::vector<OllamaManifest>& found_;
    std::vector<std::string>* hidden_;
    std::string parts_[kTagDepth];
};

// An executable regular file named `name` in one of the folders, as /usr/bin/env would run it.
bool onSearchPath(const std::vector<std::string>& searchPath, const std::string& name) {
    for (const auto& folder : searchPath) {
        std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<OllamaManifest> listOllamaManifests(const std::string& manifestsFolder,
                                                std::vector<std::string>* hidden) {
    std::vector<OllamaManifest> found;
    ManifestWalk walk(found, hidden);
    UniqueFd root(open(manifestsFolder.c_str(), kOpenFolder));
    if (!root.valid()) {
        walk.noteUnopened(manifestsFolder, errno);
        return found;
    }
    walk.folder(root.get(), manifestsFolder, 0);
    return found;
}

bool OllamaStores::removesThroughOllama(const std::string& manifestPath) const {
    return !otherServerNamed && programFound && !userStore.empty() &&
           isSameOrInside(manifestPath, userStore + "/manifests");
}

OllamaStores OllamaStores::locate(const LocationExpander& expandPath, const UserLocations& locations,
                                  const std::vector<std::string>& searchPath) {
    OllamaStores stores;
    stores.userStore =
        resolvedFolder(expandedUserFolder(locations.ollamaModels, locations.home, expandPath)).value_or("");
    stores.serviceStore = resolvedFolder(expandPath(kServiceStore)).value_or("");
    if (stores.serviceStore == stores.userStore) stores.serviceStore.clear();
    stores.otherServerNamed = !locations.ollamaHost.empty();
    stores.programFound = onSearchPath(searchPath, "ollama");
    return stores;
}

namespace {

// What one manifest refers to: the blobs it names, and their sizes when it states them all.
struct ManifestBlobs {
    std::optional<std::vector<std::string>> names;
    std::optional<std::vector<std::pair<std::string, int64_t>>> sizes;
};

// A model that shares a blob with another of its store gets the bytes of the blobs only it uses;
// `blobs` holds each model's, in the order of `first`. A manifest whose sizes are unknown still
// counts as a user of the blobs it names; when one names nothing readable, what any blob's users
// are is unknown, so no model claims bytes of its own (deletion then removes no blob either).
void noteOwnSizes(std::vector<LocalModel>::iterator first, const std::vector<ManifestBlobs>& blobs) {
    if (std::any_of(blobs.begin(), blobs.end(),
                    [](const ManifestBlobs& manifest) { return !manifest.names; }))
        return;
    std::map<std::string, size_t> users;
    for (const auto& manifest : blobs) {
        if (!manifest.names) continue;
        std::set<std::string> named(manifest.names->begin(), manifest.names->end());
        for (const auto& name : named) ++users[name];
    }
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (!blobs[i].sizes) continue;
        int64_t own = 0;
        bool shares = false;
        std::set<std::string> counted;
        for (const auto& [name, size] : *blobs[i].sizes) {
            if (!counted.insert(name).second) continue;
            if (users[name] > 1) {
                shares = true;
            } else {
                own += size;
            }
        }
        if (shares) (first + static_cast<std::ptrdiff_t>(i))->ownSizeBytes = own;
    }
}

}  // namespace

OllamaStores OllamaStores::current() {
    const UserLocations& locations = UserLocations::current();
    return locate([&](const std::string& path) { return expandLocation(path, locations); }, locations,
                  childSearchPath());
}

std::string ModelDiscovery::ollamaName(const std::string& host, const std::string& space,
                                       const std::string& model, const std::string& tag) {
    // As Ollama compares them: without regard to case.
    std::string shown = model + ":" + tag;
    if (!equalsIgnoringAsciiCase(host, kOllamaDefaultRegistry)) return host + "/" + space + "/" + shown;
    if (!equalsIgnoringAsciiCase(space, "library")) return space + "/" + shown;
    return shown;
}

std::vector<LocalModel> ModelDiscovery::scanOllamaModels() const {
    std::vector<LocalModel> models;
    OllamaStores stores = OllamaStores::locate(expandPath_, locations_, searchPath_);
    // The service's store is often closed to other users: then it is passed over without a word.
    struct stat info;
    const bool userStoreThere =
        !stores.userStore.empty() && lstat((stores.userStore + "/manifests").c_str(), &info) == 0;
    const std::string serviceManifests = stores.serviceStore + "/manifests";
    const bool serviceStoreReadable =
        !stores.serviceStore.empty() &&
        faccessat(AT_FDCWD, serviceManifests.c_str(), R_OK | X_OK, AT_EACCESS) == 0;
    std::map<std::string, std::optional<std::string>> folderWritability;
    for (const auto& [store, there] : {std::pair{stores.userStore, userStoreThere},
                                       std::pair{stores.serviceStore, serviceStoreReadable}}) {
        if (!there) continue;
        log_("Scanning Ollama models...");
        size_t firstOfStore = models.size();
        std::vector<ManifestBlobs> blobs;
        for (auto& manifest : listOllamaManifests(store + "/manifests")) {
            auto text = readSmallRegularFile(manifest.path, OllamaManifestSizer::kMaximumManifestBytes);
            int64_t size = text ? OllamaManifestSizer::sizeOfManifest(*text).value_or(0) : 0;
            blobs.push_back(text ? ManifestBlobs{OllamaManifestSizer::blobNames(*text),
                                                 OllamaManifestSizer::blobSizes(*text)}
                                 : ManifestBlobs{});
            LocalModel model{std::move(manifest.name), kOllamaSource, size, manifest.path, false};
            if (!stores.removesThroughOllama(model.path)) {
                std::string folder = parentOf(model.path);
                auto known = folderWritability.find(folder);
                if (known == folderWritability.end()) {
                    known =
                        folderWritability.emplace(folder, unwritable(AT_FDCWD, folder.c_str(), folder)).first;
                }
                std::optional<std::string> reason = known->second;
                if (reason && store == stores.userStore) {
                    *reason = (stores.otherServerNamed ? "OLLAMA_HOST names another Ollama server, and "
                                                       : "No ollama program is on the search path, and ") +
                              *reason;
                }
                markDeletable(model, reason);
            }
            models.push_back(std::move(model));
        }
        noteOwnSizes(models.begin() + static_cast<std::ptrdiff_t>(firstOfStore), blobs);
    }
    return models;
}

}  // namespace tarnwick
