#include "trash/TrashBin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/DirectoryEntries.h"
#include "platform/FolderOpening.h"
#include "platform/FullWrite.h"
#include "platform/OpenFolderFlags.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/SecureRandom.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"

namespace tarnwick {

namespace {

constexpr const char* kSuffix = ".trashinfo";
constexpr int kMaximumCandidates = 100000;

std::string readAllAt(int folder, const char* name) {
    UniqueFd fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (1 << 24))
        return {};
    std::string text;
    char buffer[8192];
    while (true) {
        ssize_t count = read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

// A shared trash's folder of one user: a real folder, owned by the user, not open to others.
bool isOwnedFolder(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

}  // namespace

std::variant<TrashBin, std::string> TrashBin::open(UniqueFd folder, std::string location, std::string topdir,
                                                   bool create) {
    TrashBin bin;
    bin.location_ = std::move(location);
    bin.topdir_ = std::move(topdir);
    bin.files_ = openOrMakeFolderAt(folder.get(), "files", create, 0700);
    if (!bin.files_.valid()) return pathFailure(bin.location_ + "/files", errno);
    bin.info_ = openOrMakeFolderAt(folder.get(), "info", create, 0700);
    if (!bin.info_.valid()) return pathFailure(bin.location_ + "/info", errno);
    auto mount = mountIdentityAt(bin.files_.get(), "");
    if (!mount) return pathFailure(bin.location_ + "/files", errno);
    bin.mount_ = *mount;
    bin.folder_ = std::move(folder);
    return bin;
}

std::variant<TrashBin, std::string> TrashBin::home(const UserLocations& locations) {
    std::string location = standardizedPath(locations.dataHome + "/Trash");
    auto folder = openFolder(location, true, 0700);
    if (auto* error = std::get_if<std::string>(&folder)) return *error;
    return open(std::move(std::get<UniqueFd>(folder)), location, "", true);
}

std::variant<TrashBin, std::string> TrashBin::onMount(const std::string& topdir) {
    auto top = openFolder(topdir, false);
    if (auto* error = std::get_if<std::string>(&top)) return *error;
    int topFd = std::get<UniqueFd>(top).get();
    std::string base = topdir == "/" ? std::string() : topdir;
    std::string uid = std::to_string(geteuid());

    struct stat shared;
    if (fstatat(topFd, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        UniqueFd sharedFd(openat(topFd, ".Trash", kOpenFolder));
        UniqueFd own = sharedFd.valid() ? openOrMakeFolderAt(sharedFd.get(), uid, true, 0700) : UniqueFd();
        if (own.valid() && isOwnedFolder(own.get())) {
            auto bin = open(std::move(own), base + "/.Trash/" + uid, topdir, true);
            if (std::holds_alternative<TrashBin>(bin)) return bin;
        }
    }
    std::string name = ".Trash-" + uid;
    UniqueFd own = openOrMakeFolderAt(topFd, name, true, 0700);
    if (!own.valid()) return pathFailure(base + "/" + name, errno);
    if (!isOwnedFolder(own.get())) return pathFailure(base + "/" + name, EPERM);
    return open(std::move(own), base + "/" + name, topdir, true);
}

std::variant<TrashBin, std::string> TrashBin::existing(const std::string& location,
                                                       const std::string& topdir) {
    auto folder = openFolder(location, false);
    if (auto* error = std::get_if<std::string>(&folder)) return *error;
    return open(std::move(std::get<UniqueFd>(folder)), location, topdir, false);
}

bool TrashBin::ownedByUser() const {
    return isOwnedFolder(folder_.get()) && isOwnedFolder(files_.get()) && isOwnedFolder(info_.get());
}

std::string TrashBin::mountTopFolder(const std::string& path) {
    std::string folder = standardizedPath(path);
    auto mount = mountIdentityAt(AT_FDCWD, folder.c_str());
    while (!mount && folder != "/") {
        folder = folder.substr(0, std::max<size_t>(folder.rfind('/'), 1));
        mount = mountIdentityAt(AT_FDCWD, folder.c_str());
    }
    if (!mount) return "/";
    while (folder != "/") {
        std::string parent = folder.substr(0, std::max<size_t>(folder.rfind('/'), 1));
        auto above = mountIdentityAt(AT_FDCWD, parent.c_str());
        if (!above || isOtherMount(*mount, *above)) break;
        folder = parent;
    }
    return folder;
}

std::string TrashBin::storedPath(const std::string& original) const {
    if (topdir_.empty() || topdir_ == "/") return topdir_.empty() ? original : original.substr(1);
    if (isBelow(original, topdir_)) return original.substr(topdir_.size() + 1);
    return original;
}

std::string TrashBin::originalPath(const std::string& stored) const {
    if (!stored.empty() && stored[0] == '/') return stored;
    if (topdir_.empty() || topdir_ == "/") return "/" + stored;
    return topdir_ + "/" + stored;
}

std::optional<std::string> TrashBin::reserve(const std::string& base, const TrashInfo& info,
                                             std::string& name) const {
    std::string text = trashInfoText(info);
    const std::string shortened = entryBase(base);
    for (int candidate = 1; candidate <= kMaximumCandidates; ++candidate) {
        name = candidate == 1 ? shortened : shortened + "." + std::to_string(candidate);
        std::string file = name + kSuffix;
        UniqueFd fd(
            openat(info_.get(), file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            return pathFailure(infoPath(name), errno);
        }
        struct stat present;
        if (fstatat(files_.get(), name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0) {
            // An entry without its info file, left by someone else: not ours to replace.
            fd.reset();
            discard(name);
            continue;
        }
        if (!writeAll(fd.get(), text)) {
            int error = errno;
            fd.reset();
            discard(name);
            return pathFailure(infoPath(name), error);
        }
        return std::nullopt;
    }
    return pathFailure(infoPath(shortened), EEXIST);
}

void TrashBin::discard(const std::string& name) const {
    (void)unlinkat(info_.get(), (name + kSuffix).c_str(), 0);
}

std::vector<std::string> TrashBin::infoNames() const {
    std::vector<DirectoryEntry> entries;
    (void)listFolder(info_.get(), entries);
    std::vector<std::string> names;
    const std::string suffix = kSuffix;
    for (auto& entry : entries) {
        if (entry.name.size() > suffix.size() &&
            entry.name.compare(entry.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(entry.name.substr(0, entry.name.size() - suffix.size()));
        }
    }
    return names;
}

std::optional<TrashInfo> TrashBin::readInfo(const std::string& name) const {
    std::string text = readAllAt(info_.get(), (name + kSuffix).c_str());
    if (text.empty()) return std::nullopt;
    return parseTrashInfo(text);
}

void TrashBin::recordDirectorySize(const std::string& name, std::int64_t size) const {
    struct stat info;
    if (fstatat(info_.get(), (name + kSuffix).c_str(), &info, 0) != 0) return;
    UniqueFd fd(openat(folder_.get(), "directorysizes",
                       O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return;
    (void)writeAll(fd.get(), std::to_string(size) + " " + std::to_string(info.st_mtime) + " " +
                                 percentEncodedPath(name) + "\n");
}

// The cache is rewritten whole and put in place by rename, so a reader never sees half of it.
void TrashBin::forgetDirectorySizes(const std::vector<std::string>& names) const {
    if (names.empty()) return;
    std::set<std::string> encoded;
    for (const auto& name : names) encoded.insert(percentEncodedPath(name));
    std::string existing = readAllAt(folder_.get(), "directorysizes");
    std::string text;
    bool changed = false;
    for (const auto& entry : splitLines(existing)) {
        size_t second = entry.find(' ', entry.find(' ') + 1);
        if (second != std::string::npos && encoded.count(entry.substr(second + 1)) > 0) {
            changed = true;
            continue;
        }
        if (!entry.empty()) text.append(entry).append("\n");
    }
    if (!changed) return;
    std::string temporary =
        "directorysizes." + std::to_string(getpid()) + "." + std::to_string(secureRandomBelow(1000000000));
    UniqueFd fd(
        openat(folder_.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return;
    bool written = writeAll(fd.get(), text);
    fd.reset();
    if (!written || renameat(folder_.get(), temporary.c_str(), folder_.get(), "directorysizes") != 0)
        (void)unlinkat(folder_.get(), temporary.c_str(), 0);
}

std::optional<std::string> TrashBin::homeProblem(const std::string& location) {
    UniqueFd folder;
    if (auto problem = unusableFolder(location, &folder)) return *problem;
    if (!folder.valid()) return std::nullopt;  // made when first used
    std::string path = standardizedPath(location);
    if (!isOwnedFolder(folder.get())) return path + ": belongs to another user";
    for (const char* inner : {"files", "info"}) {
        struct stat info;
        if (fstatat(folder.get(), inner, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        std::string innerPath = path + "/" + inner;
        if (S_ISLNK(info.st_mode)) return "Refusing to traverse symlink ancestor: " + innerPath;
        if (!S_ISDIR(info.st_mode)) return innerPath + ": is not a folder";
        if (info.st_uid != geteuid()) return innerPath + ": belongs to another user";
    }
    return std::nullopt;
}

std::string TrashBin::entryBase(const std::string& name) {
    // NAME_MAX less ".trashinfo" and the longest ".N" a reservation tries.
    constexpr size_t kLongest = 255 - 10 - 7;
    if (name.size() <= kLongest) return name;
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

}  // namespace tarnwick
