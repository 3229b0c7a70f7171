#include "models/FileModelStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "models/ModelDiscovery.h"
#include "models/StoreFolders.h"
#include "models/StoreReclaim.h"
#include "platform/FolderSize.h"
#include "platform/PathText.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

bool FileModelStore::isWeightName(const std::string& name) const {
    const FileStoreLayout& shape = layout();
    if (!shape.names.empty() && std::find(shape.names.begin(), shape.names.end(), name) == shape.names.end())
        return false;
    for (const auto& prefix : shape.partialPrefixes)
        if (startsWith(name, prefix)) return false;
    for (const auto& suffix : shape.partialSuffixes)
        if (endsWith(name, suffix)) return false;
    const std::string lower = lowercase(name);
    return std::any_of(shape.extensions.begin(), shape.extensions.end(), [&](const std::string& extension) {
        return lower.size() > extension.size() && endsWith(lower, extension);
    });
}

std::vector<ReclaimKind> FileModelStore::reclaimKinds() const {
    if (layout().partialsKind) return {*layout().partialsKind};
    return {};
}

std::vector<std::string> FileModelStore::resolvedFolders(const ModelDiscovery& discovery) const {
    // A folder holding the home ("/", the home itself) is no store: its whole tree would be models.
    const std::string home = resolvedFolder(discovery.locations().home).value_or(discovery.locations().home);
    std::vector<std::string> resolved;
    for (const auto& location : folders(discovery)) {
        auto folder =
            resolvedFolder(expandedUserFolder(location, discovery.locations().home, discovery.expandPath()));
        if (!folder || isSameOrInside(home, *folder)) continue;
        if (std::find(resolved.begin(), resolved.end(), *folder) == resolved.end())
            resolved.push_back(*folder);
    }
    return resolved;
}

std::vector<LocalModel> FileModelStore::find(const ModelDiscovery& discovery) const {
    std::vector<LocalModel> models;
    for (const auto& folder : resolvedFolders(discovery)) {
        auto found = scanFolder(folder);
        models.insert(models.end(), found.begin(), found.end());
    }
    return models;
}

std::vector<LocalModel> FileModelStore::scanFolder(const std::string& folder) const {
    // Folders to look in: path, descriptor, depth. Links are never followed.
    struct Pending {
        std::string path;
        UniqueFd fd;
        int depth;
    };
    std::vector<LocalModel> models;
    std::vector<Pending> pending;
    UniqueFd start(open(folder.c_str(), kOpenFolder));
    if (!start.valid()) return models;
    pending.push_back({folder, std::move(start), 0});
    const std::string prefix = folder + "/";
    while (!pending.empty()) {
        Pending here = std::move(pending.back());
        pending.pop_back();
        std::vector<DirectoryEntry> entries;
        // What could be read before a failure part-way still counts, as with readdir.
        (void)readDirectoryEntries(here.fd.get(), entries);
        std::sort(entries.begin(), entries.end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
        const auto cannotChange = unwritable(here.fd.get(), ".", here.path);
        bool holdsWeights = false;
        std::vector<Pending> below;
        for (const auto& entry : entries) {
            struct stat info;
            if (fstatat(here.fd.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const std::string path = here.path + "/" + entry.name;
            if (S_ISDIR(info.st_mode)) {
                if (here.depth + 1 > kMaximumDepth) continue;
                UniqueFd child(openat(here.fd.get(), entry.name.c_str(), kOpenFolder));
                if (child.valid()) below.push_back({path, std::move(child), here.depth + 1});
                continue;
            }
            if (!S_ISREG(info.st_mode) || !isWeightName(entry.name)) continue;
            holdsWeights = true;
            if (layout().modelIsFolder) continue;
            LocalModel model{path.substr(prefix.size()), layout().source, static_cast<int64_t>(info.st_size),
                             path, false};
            markDeletable(model, cannotChange);
            models.push_back(std::move(model));
        }
        if (layout().modelIsFolder && holdsWeights && here.depth > 0) {
            // The folder goes whole: whether its parent lets it go decides.
            const std::string parent = here.path.substr(0, here.path.rfind('/'));
            UniqueFd parentFd(open(parent.c_str(), kOpenFolder));
            LocalModel model{here.path.substr(prefix.size()), layout().source, getFolderSize(here.path),
                             here.path, false};
            markDeletable(model, parentFd.valid()
                                     ? unwritable(parentFd.get(), ".", parent)
                                     : std::optional<std::string>(parent + ": cannot be opened"));
            models.push_back(std::move(model));
            continue;  // its own subfolders belong to it
        }
        // Depth first, in name order.
        for (auto it = below.rbegin(); it != below.rend(); ++it) pending.push_back(std::move(*it));
    }
    return models;
}

std::vector<std::string> FileModelStore::paths(const LocalModel& model) const {
    std::vector<std::string> result{model.path};
    if (layout().modelIsFolder) return result;
    for (const auto& suffix : layout().companionSuffixes) {
        const std::string companion = model.path + suffix;
        auto info = statNoFollow(companion);
        if (info && S_ISREG(info->st_mode)) result.push_back(companion);
    }
    return result;
}

ModelDeletionPlan FileModelStore::plan(const LocalModel& model, const ModelRemovalTools& tools,
                                       InodeLedger& ledger) const {
    ModelDeletionPlan result;
    for (const auto& path : paths(model))
        result.targets.push_back(tools.deletion.planItem(path, false, {}, false, ledger));
    return result;
}

ModelDeletionResult FileModelStore::remove(const LocalModel& model, const ModelRemovalTools& tools) const {
    const std::vector<std::string> targets = paths(model);
    ModelDeletionResult result = removeWholeModel(model, tools);
    if (!result.succeeded) return result;
    // The companions go after the weights, so a failure never leaves weights without them.
    DeletionReport companions;
    for (size_t i = 1; i < targets.size(); ++i)
        companions.merge(tools.deletion.deleteItem(targets[i], false, {}, false));
    if (!companions.failures.empty()) {
        result.succeeded = false;
        result.message =
            "Removed " + model.name + " but not all of its files: " + joinStrings(companions.failures, "; ");
    }
    result.deletionReport.merge(companions);
    return result;
}

ModelTimes FileModelStore::lastUse(const LocalModel& model) const {
    if (!layout().modelIsFolder) return newestTimes({model.path});
    UniqueFd folder(open(model.path.c_str(), kOpenFolder));
    if (!folder.valid()) return {};
    std::vector<DirectoryEntry> entries;
    (void)readDirectoryEntries(folder.get(), entries);
    std::vector<std::string> weights;
    for (const auto& entry : entries)
        if (isWeightName(entry.name)) weights.push_back(model.path + "/" + entry.name);
    return newestTimes(weights);
}

}  // namespace tarnwick
