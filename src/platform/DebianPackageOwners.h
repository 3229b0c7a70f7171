#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// Which Debian packages own some of a set of locations, as dpkg's file lists tell.
struct DebianPackageOwners {
    /// Location (as the system names it) and the package that installed it or something in it.
    std::map<std::string, std::string> owners;
    /// Why ownership cannot be told (a list that cannot be read or is not a list of paths): then
    /// any of the locations may be a package's.
    std::optional<std::string> unknown;

    bool operator==(const DebianPackageOwners&) const = default;
};

/// The owners of `locations` (absolute, standardised, as the system names them, without a system
/// root) among the lists in `infoFolder` (dpkg's /var/lib/dpkg/info, each "NAME.list" or
/// "NAME:ARCH.list" holding one absolute path per line). A location is owned when a list names it
/// or a path inside it. No such folder: nothing is owned (a system without dpkg).
[[nodiscard]] DebianPackageOwners debianPackageOwners(const std::vector<std::string>& locations,
                                                      const std::string& infoFolder);

/// Adds to `found` the owners among `locations` that the list `text` of the file `listName`
/// ("NAME.list", "NAME:ARCH.list") names; sets `found.unknown`, naming `listPath`, when the text is
/// not a list of absolute paths.
void readPackageList(std::string_view text, const std::string& listName, const std::string& listPath,
                     const std::vector<std::string>& locations, DebianPackageOwners& found);

}  // namespace tarnwick
