#include "platform/NodeToolFolders.h"

#include <optional>

#include "platform/Environment.h"
#include "platform/HomeDirectory.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An absolute folder named by a variable, "~" expanded; none for an unset, empty or relative value.
std::optional<std::string> folderVariable(const std::map<std::string, std::string>& environment,
                                          const std::string& name, const std::string& home) {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    std::string value = found->second;
    if (value == "~" || startsWith(value, "~/")) value = home + value.substr(1);
    if (value.empty() || value[0] != '/') return std::nullopt;
    return withoutTrailingSlashes(value);
}

std::string dataHomeOf(const std::map<std::string, std::string>& environment, const std::string& home) {
#ifdef __APPLE__
    (void)environment;
    return home + "/Library/Application Support";
#else
    return folderVariable(environment, "XDG_DATA_HOME", home).value_or(home + "/.local/share");
#endif
}

}  // namespace

NodeToolFolders NodeToolFolders::fromEnvironment(const std::map<std::string, std::string>& environment,
                                                 const std::string& homeFolder) {
    const std::string home = homeFolder == "/" ? std::string() : withoutTrailingSlashes(homeFolder);
    NodeToolFolders folders;
    if (auto nvm = folderVariable(environment, "NVM_DIR", home)) {
        folders.nvmDirs = {*nvm};
    } else {
        folders.nvmDirs = {home + "/.nvm"};
        if (auto config = folderVariable(environment, "XDG_CONFIG_HOME", home))
            folders.nvmDirs.push_back(*config + "/nvm");
    }
    if (auto fnm = folderVariable(environment, "FNM_DIR", home)) {
        folders.fnmDirs = {*fnm};
    } else {
        folders.fnmDirs = {dataHomeOf(environment, home) + "/fnm", home + "/.fnm"};
    }
    folders.voltaHome = folderVariable(environment, "VOLTA_HOME", home).value_or(home + "/.volta");
#ifdef __APPLE__
    const std::string pnpmDefault = home + "/Library/pnpm";
#else
    const std::string pnpmDefault = dataHomeOf(environment, home) + "/pnpm";
#endif
    folders.pnpmHome = folderVariable(environment, "PNPM_HOME", home).value_or(pnpmDefault);
    folders.bunInstall = folderVariable(environment, "BUN_INSTALL", home).value_or(home + "/.bun");
    return folders;
}

const NodeToolFolders& NodeToolFolders::current() {
    static const NodeToolFolders folders = fromEnvironment(processEnvironment(), homeDirectory());
    return folders;
}

}  // namespace tarnwick
