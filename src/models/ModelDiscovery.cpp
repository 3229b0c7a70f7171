#include "models/ModelDiscovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "models/OllamaManifestSizer.h"
#include "models/OllamaNames.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderChain.h"
#include "platform/FolderSize.h"
#include "platform/HomeDirectory.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"
#include "process/ShellCommandRunner.h"

namespace tarnwick {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* kLinkNotFollowed = ": a symbolic link, not followed";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The folder's real path, every link on the way resolved once; none when it is no folder.
std::optional<std::string> resolvedFolder(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    struct stat info;
    if (stat(real.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return std::string(real.get());
}

// A folder of the user's locations, given to the expander as "~/…" when it lies in the home, so
// that the expander's home is the one used; a folder elsewhere the user chose stays where it is.
std::string expandedUserFolder(const std::string& path, const std::string& home,
                               const LocationExpander& expandPath) {
    if (home.empty() || home == "/" || !isSameOrInside(path, home)) return path;
    std::string relative = "~";
    relative.append(path, home.size(), std::string::npos);
    return expandPath(relative);
}

// Why this process may not add or remove entries of the folder `name` names relative to `fd`.
std::optional<std::string> unwritable(int fd, const char* name, const std::string& shownPath) {
    // Effective ids, as unlinkat will be checked; a read-only mount fails as well.
    if (faccessat(fd, name, W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
    return pathFailure(shownPath, errno);
}

// The type an entry has, from the listing when it says, else from the entry itself; none when
// it is gone.
std::optional<unsigned char> entryType(int fd, const DirectoryEntry& entry, int& error) {
    if (entry.type != DT_UNKNOWN) return entry.type;
    struct stat info;
    if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return std::nullopt;
    }
    if (S_ISLNK(info.st_mode)) return DT_LNK;
    if (S_ISDIR(info.st_mode)) return DT_DIR;
    if (S_ISREG(info.st_mode)) return DT_REG;
    return DT_UNKNOWN;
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

std::vector<std::string> childSearchPath() {
    std::vector<std::string> folders;
    std::string path = ShellCommandRunner::searchPath(homeDirectory());
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        if (colon == std::string::npos) colon = path.size();
        if (colon > start) folders.push_back(path.substr(start, colon - start));
        start = colon + 1;
    }
    return folders;
}

// The downloads folder LM Studio's settings name, when they name an absolute one.
std::optional<std::string> lmStudioDownloadsFolder(const std::string& settingsPath, const std::string& home) {
    auto text = readSmallRegularFile(settingsPath, ModelDiscovery::kMaximumSettingsBytes);
    if (!text) return std::nullopt;
    nlohmann::json settings = nlohmann::json::parse(*text, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) return std::nullopt;
    auto folder = settings.find("downloadsFolder");
    if (folder == settings.end() || !folder->is_string()) return std::nullopt;
    std::string path = folder->get<std::string>();
    if (path == "~" || startsWith(path, "~/")) path = home + path.substr(1);
    if (path.empty() || path[0] != '/') return std::nullopt;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A GGUF search folder: its listing, how far the search got in it, its path's length, and
// whether its entries may be removed (worked out at its first find).
struct GgufListing {
    std::vector<DirectoryEntry> entries;
    size_t next = 0;
    size_t pathLength = 0;
    bool writabilityKnown = false;
    std::optional<std::string> cannotChange;
};

// Lists an open folder and enters it; a folder that cannot be listed is skipped.
bool enterListed(FolderChain<GgufListing>& chain, UniqueFd folder, size_t pathLength) {
    GgufListing listing{{}, 0, pathLength, false, std::nullopt};
    // What could be read before a failure part-way still counts, as with readdir.
    if (readDirectoryEntries(folder.get(), listing.entries) != 0 && listing.entries.empty()) return false;
    return chain.enter(std::move(folder), std::move(listing));
}

void markDeletable(LocalModel& model, const std::optional<std::string>& reason) {
    model.canDelete = !reason;
    model.cannotDeleteReason = reason.value_or("");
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

ModelDiscovery::ModelDiscovery(PathExpander expandPath, Logger log)
    : ModelDiscovery(std::move(expandPath), std::move(log), UserLocations::current(), childSearchPath()) {}

ModelDiscovery::ModelDiscovery(PathExpander expandPath, Logger log, UserLocations locations,
                               std::vector<std::string> searchPath)
    : expandPath_(std::move(expandPath)),
      log_(std::move(log)),
      locations_(std::move(locations)),
      searchPath_(std::move(searchPath)) {}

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

std::string ModelDiscovery::huggingFaceName(const std::string& folderName) {
    return replaceAll(replaceAll(folderName, "models--", ""), "--", "/");
}

std::string ModelDiscovery::huggingFaceDatasetName(const std::string& folderName) {
    std::string_view name(folderName);
    if (startsWith(name, "datasets--")) name.remove_prefix(10);
    return replaceAll(std::string(name), "--", "/");
}

std::vector<LocalModel> ModelDiscovery::scanHuggingFaceModels() const {
    std::vector<LocalModel> models = listHuggingFaceModels();
    WorkGroup group;
    sizeFolderModels(models, group);
    group.wait();
    return models;
}

void ModelDiscovery::sizeFolderModels(std::vector<LocalModel>& models, WorkGroup& group) {
    sizeFolderModels(models, {}, group);
}

void ModelDiscovery::sizeFolderModels(std::vector<LocalModel>& models,
                                      const std::map<std::string, int64_t>& measured, WorkGroup& group) {
    for (auto& model : models) {
        if (model.store() != ModelStoreKind::huggingFace) continue;
        auto size = measured.find(model.path);
        if (size != measured.end()) {
            model.sizeBytes = size->second;
            continue;
        }
        group.submit([&model] { model.sizeBytes = getFolderSize(model.path); });
    }
}

std::vector<LocalModel> ModelDiscovery::listHuggingFaceModels() const {
    std::vector<LocalModel> models;
    auto root =
        resolvedFolder(expandedUserFolder(locations_.huggingFaceHubCache, locations_.home, expandPath_));
    if (!root) return models;
    log_("Scanning HuggingFace models...");
    UniqueFd fd(open(root->c_str(), kOpenFolder));
    if (!fd.valid()) return models;
    std::vector<DirectoryEntry> entries;
    (void)readDirectoryEntries(fd.get(), entries);  // what could be read still counts
    std::optional<std::optional<std::string>> reason;
    for (const auto& entry : entries) {
        const bool model = startsWith(entry.name, "models--");
        if (!model && !startsWith(entry.name, "datasets--")) continue;
        int error = 0;
        if (entryType(fd.get(), entry, error) != DT_DIR) continue;  // a link in the cache is not followed
        if (!reason) reason = unwritable(fd.get(), ".", *root);
        std::string path = *root + "/" + entry.name;
        LocalModel found{model ? huggingFaceName(entry.name) : huggingFaceDatasetName(entry.name),
                         model ? kHuggingFaceSource : kHuggingFaceDatasetSource, 0, path, false};
        markDeletable(found, *reason);
        models.push_back(std::move(found));
    }
    return models;
}

std::vector<std::string> ModelDiscovery::lmStudioRoots() const {
    std::vector<std::string> locations;
    for (const char* root : kLMStudioRoots) locations.push_back(expandPath_(root));
    for (const char* settings : kLMStudioSettings) {
        if (auto folder = lmStudioDownloadsFolder(expandPath_(settings), locations_.home)) {
            locations.push_back(expandedUserFolder(*folder, locations_.home, expandPath_));
        }
    }
    // A folder holding the home (the home itself, "/", ...) is no model store: its whole tree would
    // be listed as models and cleaned as downloads.
    const std::string home = resolvedFolder(locations_.home).value_or(locations_.home);
    std::vector<std::string> roots;
    for (const auto& location : locations) {
        auto root = resolvedFolder(location);
        if (!root || isSameOrInside(home, *root)) continue;
        if (std::find(roots.begin(), roots.end(), *root) == roots.end()) roots.push_back(*root);
    }
    return roots;
}

std::vector<LocalModel> ModelDiscovery::scanLMStudioModels() const {
    std::vector<LocalModel> models;
    for (const auto& root : lmStudioRoots()) {
        log_("Scanning LM Studio models...");
        auto found = scanGGUFRecursively(root, root);
        models.insert(models.end(), found.begin(), found.end());
    }
    return models;
}

ReclaimStores ModelDiscovery::reclaimStores(bool hashLMStudio) const {
    ReclaimStores stores;
    OllamaStores ollama = OllamaStores::locate(expandPath_, locations_, searchPath_);
    if (!ollama.userStore.empty()) stores.ollamaStores.push_back(ollama.userStore);
    // As the listing does: a service store closed to this user is passed over.
    const std::string serviceManifests = ollama.serviceStore + "/manifests";
    if (!ollama.serviceStore.empty() &&
        faccessat(AT_FDCWD, serviceManifests.c_str(), R_OK | X_OK, AT_EACCESS) == 0) {
        stores.ollamaStores.push_back(ollama.serviceStore);
    }
    stores.huggingFaceHub =
        resolvedFolder(expandedUserFolder(locations_.huggingFaceHubCache, locations_.home, expandPath_))
            .value_or("");
    stores.lmStudioRoots = lmStudioRoots();
    stores.hashLMStudio = hashLMStudio;
    stores.digestCacheFile =
        expandedUserFolder(locations_.cacheHome, locations_.home, expandPath_) + "/tarnwick/gguf-digests";
    return stores;
}

std::vector<LocalModel> ModelDiscovery::scanGGUFRecursively(const std::string& folder,
                                                            const std::string& rootFolder) {
    std::vector<LocalModel> models;
    UniqueFd start(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!start.valid()) return models;
    // The current folder's path, grown on the way down and cut on the way up; only a find copies it.
    std::string path = folder;
    FolderChain<GgufListing> chain;
    if (!enterListed(chain, std::move(start), path.size())) return models;
    const std::string rootPrefix = rootFolder + "/";
    while (!chain.empty()) {
        GgufListing& here = chain.current();
        if (here.next == here.entries.size()) {
            chain.leave();
            if (!chain.empty()) path.resize(chain.current().pathLength);
            continue;
        }
        const DirectoryEntry& entry = here.entries[here.next++];
        if (entry.type == DT_LNK) continue;
        bool named = endsWith(entry.name, ".gguf");
        if (entry.type == DT_REG && !named) continue;  // cannot be a model: spared the stat
        struct stat info;
        if (fstatat(chain.currentFd(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(info.st_mode)) continue;
        if (S_ISDIR(info.st_mode)) {
            UniqueFd child(openat(chain.currentFd(), entry.name.c_str(), kOpenFolder));
            if (!child.valid()) continue;
            size_t length = path.size();
            path.append("/").append(entry.name);
            if (!enterListed(chain, std::move(child), path.size())) path.resize(length);
            continue;
        }
        if (!named) continue;
        if (!here.writabilityKnown) {
            // Through the descriptor: the folder's path may be longer than the system takes.
            here.cannotChange = unwritable(chain.currentFd(), ".", path);
            here.writabilityKnown = true;
        }
        std::string full = path + "/" + entry.name;
        LocalModel model{replaceAll(full, rootPrefix, ""), kLMStudioSource,
                         static_cast<int64_t>(info.st_size), std::move(full), false};
        markDeletable(model, here.cannotChange);
        models.push_back(std::move(model));
    }
    return models;
}

}  // namespace tarnwick
