#include "trash/EntryTrust.h"

#include <unistd.h>

#include <cerrno>

#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "trash/EntryIdentity.h"

namespace tarnwick {

namespace {

bool isAbsoluteStandard(const std::string& path) {
    return !path.empty() && path[0] == '/' && standardizedPath(path) == path;
}

}  // namespace

std::optional<std::string> recordProblem(const TrashJournal& journal, const TrashedEntry& entry) {
    const std::string& original = entry.original;
    if (!isSingleComponent(entry.name))
        return original + ": its journal entry names \"" + entry.name + "\", not one entry of the Trash";
    if (!isAbsoluteStandard(original)) return original + ": its journal entry names no absolute path";
    std::string uid = std::to_string(geteuid());
    bool chosen = false;
    if (entry.topdir.empty()) {
        chosen = !journal.homeTrash().empty() && entry.trash == standardizedPath(journal.homeTrash());
    } else if (isAbsoluteStandard(entry.topdir) && isBelow(original, entry.topdir)) {
        std::string base = entry.topdir == "/" ? std::string() : entry.topdir;
        chosen = (entry.trash == base + "/.Trash/" + uid || entry.trash == base + "/.Trash-" + uid) &&
                 TrashBin::mountTopFolder(entry.trash) == entry.topdir;
    }
    if (!chosen)
        return original + ": its journal entry names " + entry.trash +
               ", not a trash Tarnwick would move it to";
    if (!entry.identity || entry.changed <= 0)
        return original +
               ": recorded by an older version without the identity of what moved, so "
               "nothing proves the entry is Tarnwick's; use the desktop's Trash for it";
    return std::nullopt;
}

std::variant<std::shared_ptr<const TrashBin>, std::string> OpenedTrashes::open(const TrashedEntry& entry) {
    auto found = opened_.find(entry.trash);
    if (found != opened_.end()) return found->second;
    auto existing = TrashBin::existing(entry.trash, entry.topdir);
    std::variant<std::shared_ptr<const TrashBin>, std::string> result;
    if (auto* error = std::get_if<std::string>(&existing)) {
        result = *error;
    } else if (auto& bin = std::get<TrashBin>(existing); !bin.ownedByUser()) {
        result = entry.trash + ": belongs to another user";
    } else {
        result = std::make_shared<const TrashBin>(std::move(bin));
    }
    return opened_[entry.trash] = result;
}

Presence presenceOf(const TrashBin& bin, const TrashedEntry& entry, const std::string& date) {
    std::int64_t changed = 0;
    auto present = identityBeneath(bin.filesFd(), entry.name, &changed);
    if (!present) return errno == ENOENT ? Presence::gone : Presence::other;
    // Moved out and trashed again (the same inode) changes its status change time.
    if (!entry.identity || *present != *entry.identity || changed != entry.changed) return Presence::other;
    auto info = bin.readInfo(entry.name);
    if (!info || info->path != bin.storedPath(entry.original) || info->deletionDate != date)
        return Presence::other;
    return Presence::ours;
}

}  // namespace tarnwick
