#include "platform/DebianPackageOwners.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

// The largest list read; Debian's biggest packages list a few megabytes.
constexpr size_t kListLimit = 64 * 1024 * 1024;

std::optional<std::vector<std::string>> listNames(const std::string& infoFolder, std::string& why) {
    std::vector<std::string> names;
    DIR* listing = opendir(infoFolder.c_str());
    if (listing == nullptr) {
        if (errno == ENOENT) return names;
        why = infoFolder + ": " + systemErrorDescription(errno);
        return std::nullopt;
    }
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name.size() > 5 && endsWith(name, ".list")) names.push_back(std::move(name));
        errno = 0;
    }
    int error = errno;
    closedir(listing);
    if (error != 0) {
        why = infoFolder + ": " + systemErrorDescription(error);
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string packageOf(const std::string& listName) {
    std::string name = endsWith(listName, ".list") ? listName.substr(0, listName.size() - 5) : listName;
    return name.substr(0, name.find(':'));
}

}  // namespace

DebianPackageOwners debianPackageOwners(const std::vector<std::string>& locations,
                                        const std::string& infoFolder) {
    DebianPackageOwners result;
    if (locations.empty()) return result;
    std::string why;
    auto names = listNames(infoFolder, why);
    if (!names) {
        result.unknown = why;
        return result;
    }
    for (const auto& name : *names) {
        const std::string path = infoFolder + "/" + name;
        auto text = readSmallRegularFile(path, kListLimit);
        if (!text) {
            result.unknown = path + ": the package's file list cannot be read";
            return result;
        }
        readPackageList(*text, name, path, locations, result);
        if (result.unknown) return result;
    }
    return result;
}

void readPackageList(std::string_view text, const std::string& listName, const std::string& listPath,
                     const std::vector<std::string>& locations, DebianPackageOwners& found) {
    for (const auto& line : splitLines(text)) {
        if (line.empty()) continue;
        if (line[0] != '/') {
            found.unknown = listPath + ": not a list of absolute paths";
            return;
        }
        for (const auto& location : locations) {
            if (found.owners.count(location) == 0 && isSameOrInside(line, location))
                found.owners.emplace(location, packageOf(listName));
        }
    }
}

}  // namespace tarnwick
