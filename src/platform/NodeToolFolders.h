#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnwick {

/// Where the Node version managers and package managers that install global packages keep their
/// folders for this user: absolute paths, each named by the tool's own variable when that holds an
/// absolute path ("~" is the home), else the tool's documented default. Worked out from an
/// environment and a home alone; nothing is read or run.
struct NodeToolFolders {
    /// nvm: $NVM_DIR, else ~/.nvm and, when XDG_CONFIG_HOME is set, $XDG_CONFIG_HOME/nvm (where its
    /// install script puts it then).
    std::vector<std::string> nvmDirs;
    /// fnm: $FNM_DIR, else its data folder ($XDG_DATA_HOME/fnm, on macOS ~/Library/Application
    /// Support/fnm) and the older ~/.fnm.
    std::vector<std::string> fnmDirs;
    /// Volta: $VOLTA_HOME, else ~/.volta.
    std::string voltaHome;
    /// pnpm: $PNPM_HOME, else $XDG_DATA_HOME/pnpm (on macOS ~/Library/pnpm). Its global bins lie
    /// here, its global packages in global/<layout version>/node_modules.
    std::string pnpmHome;
    /// Bun: $BUN_INSTALL, else ~/.bun.
    std::string bunInstall;

    [[nodiscard]] static NodeToolFolders fromEnvironment(
        const std::map<std::string, std::string>& environment, const std::string& home);
    /// This process's folders, worked out once, on first use (thread safe).
    [[nodiscard]] static const NodeToolFolders& current();

    bool operator==(const NodeToolFolders&) const = default;
};

}  // namespace tarnwick
