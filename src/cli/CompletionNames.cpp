#include "cli/CompletionNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "controller/UninstallerViewModel.h"
#include "platform/FullWrite.h"
#include "platform/OpenFolderFlags.h"
#include "platform/SmallFile.h"
#include "platform/UniqueFd.h"
#include "platform/UserLocations.h"

namespace tarnwick {

namespace {

constexpr const char* kFileName = "names.tsv";
constexpr const char* kPartialName = "names.tsv.partial";

bool completable(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

bool madeFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

// Most scans find what the last one did; leaving that file alone spares a write and a rename.
bool alreadyHolds(const std::string& folder, const std::string& text) {
    const std::string path = folder + "/" + kFileName;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & 0777) != 0600)
        return false;
    return readSmallRegularFile(path, text.size()) == text;
}

}  // namespace

std::vector<std::string> completionNameLines(const UninstallerViewModel& controller) {
    std::vector<std::string> lines;
    auto add = [&](const char* kind, const std::string& name) {
        std::string line = std::string(kind) + "\t" + name;
        if (completable(name) && std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
    };
    for (const auto& app : controller.apps()) {
        if (app.isDetected) add("app", app.name);
    }
    for (const auto& model : controller.localModels()) add("model", model.name);
    for (const auto& container : controller.containers()) add("container", container.name);
    for (const auto& image : controller.dockerImages()) {
        if (image.tags.empty()) add("image", image.shortID());
        for (const auto& tag : image.tags) add("image", tag);
    }
    return lines;
}

std::string completionCacheFolder() { return UserLocations::current().cacheHome + "/tarnwick"; }

bool writeCompletionNames(const UninstallerViewModel& controller, const std::string& folder) {
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) (void)madeFolder(folder.substr(0, slash));
    if (!madeFolder(folder)) return false;
    UniqueFd directory(open(folder.c_str(), kOpenFolder));
    if (!directory.valid()) return false;

    std::string text = "# tarnwick completion names: KIND<TAB>NAME, from the last scan\n";
    for (const auto& line : completionNameLines(controller)) text += line + "\n";
    if (alreadyHolds(folder, text)) return true;
    bool written = false;
    {
        UniqueFd file(openat(directory.get(), kPartialName,
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid()) return false;
        written = writeAll(file.get(), text);
    }
    // A partial file left by a failed write is truncated by the next one, never read.
    return written && renameat(directory.get(), kPartialName, directory.get(), kFileName) == 0;
}

}  // namespace tarnwick
