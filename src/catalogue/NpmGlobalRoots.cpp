#include "catalogue/NpmGlobalRoots.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/Glob.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr std::string_view kPrefixCommands = "$NPM_PREFIX/bin/";
constexpr std::string_view kPrefixPackages = "$NPM_PREFIX/lib/node_modules/";

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folders (not links) directly in `path`, sorted; hidden ones and names glob would read as a
// pattern left out.
std::vector<std::string> childFolders(const std::string& path) {
    std::vector<std::string> names;
    DIR* listing = opendir(path.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || hasWildcard(name)) continue;
        struct stat info;
        if (lstat((path + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

std::string packagesFolderOf(const NpmGlobalRoot& root) {
    switch (root.kind) {
        case NpmRootKind::prefix: return root.folder + "/lib/node_modules";
        case NpmRootKind::volta: return root.folder + "/tools/image/packages";
        case NpmRootKind::pnpm: return root.folder + "/node_modules";
        case NpmRootKind::bun: return root.folder + "/install/global/node_modules";
    }
    return root.folder;
}

// The absolute npm executable first on the search path; none when there is none, or when its path
// holds "=", which env would read as a variable.
std::optional<std::string> npmOnSearchPath(const std::vector<std::string>& searchPath) {
    for (const auto& folder : searchPath) {
        std::string candidate = folder + "/npm";
        struct stat info;
        if (stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (access(candidate.c_str(), X_OK) != 0) continue;
        if (candidate.find('=') != std::string::npos) return std::nullopt;
        return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::string NpmGlobalRoot::packageLocation(const std::string& package) const {
    return packagesFolderOf(*this) + "/" + package;
}

std::vector<std::string> NpmGlobalRoot::packageRecords(const std::string& package) const {
    if (kind == NpmRootKind::volta) return {folder + "/tools/user/packages/" + package + ".json"};
    if (kind == NpmRootKind::pnpm) {
        std::string flat = package;
        std::replace(flat.begin(), flat.end(), '/', '+');
        return {packagesFolderOf(*this) + "/.pnpm/" + globEscaped(flat) + "@*"};
    }
    return {};
}

std::vector<std::string> NpmGlobalRoot::commandRecords(const std::string& command) const {
    if (kind == NpmRootKind::volta) return {folder + "/tools/user/bins/" + command + ".json"};
    return {};
}

NpmGlobalRoots::NpmGlobalRoots(UserLocations locations, NodeToolFolders folders,
                               std::shared_ptr<const CommandExecuting> npmRunner)
    : locations_(std::move(locations)), folders_(std::move(folders)), npmRunner_(std::move(npmRunner)) {}

// What npm itself says, once per process: the user's configuration and the node it runs under
// decide, as in the user's shell. Offline and without the update check, so nothing goes out.
std::optional<std::string> NpmGlobalRoots::npmPrefix() const {
    if (!npmRunner_ || !systemRoot().empty()) return std::nullopt;
    std::call_once(asked_, [this] {
        auto npm = npmOnSearchPath(locations_.executableSearchPath);
        if (!npm) return;
        auto result = npmRunner_->run(
            "/usr/bin/env",
            {"NO_UPDATE_NOTIFIER=1", "npm_config_update_notifier=false", "npm_config_offline=true",
             "npm_config_fund=false", "npm_config_audit=false",
             "PATH=" + joinStrings(locations_.executableSearchPath, ":"), *npm, "prefix", "-g"},
            kNpmPrefixTimeout);
        if (!result.succeeded()) return;
        auto lines = nonemptyLines(result.stdoutText);
        if (lines.size() != 1) return;
        const std::string& prefix = lines.front();
        if (prefix.size() < 2 || prefix[0] != '/' || standardizedPath(prefix) != prefix) return;
        answer_ = prefix;
    });
    return answer_;
}

std::vector<NpmGlobalRoot> NpmGlobalRoots::find() const {
    const std::string& home = locations_.home;
    auto ruleForm = [&home](const std::string& folder) {
        if (home.size() < 2 || !isSameOrInside(folder, home)) return folder;
        std::string form(1, '~');
        form.append(folder, home.size());
        return form;
    };
    auto expanded = [this](const std::string& path) { return expandLocation(path, locations_); };
    std::vector<NpmGlobalRoot> candidates;
    auto addPrefix = [&candidates](const std::string& folder) {
        candidates.push_back({NpmRootKind::prefix, folder, folder + "/bin"});
    };
    for (const auto& nvm : folders_.nvmDirs) {
        std::string versions = ruleForm(nvm) + "/versions/node";
        for (const auto& version : childFolders(expanded(versions))) addPrefix(versions + "/" + version);
    }
    for (const auto& fnm : folders_.fnmDirs) {
        std::string versions = ruleForm(fnm) + "/node-versions";
        for (const auto& version : childFolders(expanded(versions)))
            addPrefix(versions + "/" + version + "/installation");
    }
    const std::string volta = ruleForm(folders_.voltaHome);
    candidates.push_back({NpmRootKind::volta, volta, volta + "/bin"});
    const std::string pnpm = ruleForm(folders_.pnpmHome);
    for (const auto& layout : childFolders(expanded(pnpm + "/global")))
        candidates.push_back({NpmRootKind::pnpm, pnpm + "/global/" + layout, pnpm});
    const std::string bun = ruleForm(folders_.bunInstall);
    candidates.push_back({NpmRootKind::bun, bun, bun + "/bin"});
    for (const char* system : {"/usr", "/usr/local", "/opt/homebrew"}) addPrefix(system);
    if (auto answered = npmPrefix()) addPrefix(ruleForm(*answered));

    std::set<std::string> seen{expanded("$NPM_PREFIX/lib/node_modules")};
    std::vector<NpmGlobalRoot> roots;
    for (auto& root : candidates) {
        if (hasWildcard(root.folder) || hasWildcard(root.binFolder)) continue;
        std::string packages = expanded(packagesFolderOf(root));
        if (!isFolder(packages) || !seen.insert(packages).second) continue;
        roots.push_back(std::move(root));
    }
    return roots;
}

ApplicationDetectionRule withNpmRoots(const ApplicationDetectionRule& rule,
                                      const std::vector<NpmGlobalRoot>& roots) {
    if (roots.empty()) return rule;
    ApplicationDetectionRule result = rule;
    std::vector<std::string> records;
    auto spread = [&](const std::vector<std::string>& paths, bool withRecords) {
        std::vector<std::string> spreadPaths;
        for (const auto& path : paths) {
            spreadPaths.push_back(path);
            bool command = startsWith(path, kPrefixCommands);
            bool package = startsWith(path, kPrefixPackages);
            if (!command && !package) continue;
            std::string name = path.substr(command ? kPrefixCommands.size() : kPrefixPackages.size());
            for (const auto& root : roots) {
                // A prefix the rule names already (/usr/local/bin/claude) keeps its one place.
                std::string location = command ? root.binFolder + "/" + name : root.packageLocation(name);
                if (std::find(paths.begin(), paths.end(), location) == paths.end())
                    spreadPaths.push_back(std::move(location));
                if (!withRecords) continue;
                auto kept = command ? root.commandRecords(name) : root.packageRecords(name);
                spreadPaths.insert(spreadPaths.end(), kept.begin(), kept.end());
                records.insert(records.end(), kept.begin(), kept.end());
            }
        }
        return spreadPaths;
    };
    result.installedPaths = spread(rule.installedPaths, false);
    result.uninstallPaths = spread(rule.uninstallPaths, true);
    result.programPaths.insert(result.programPaths.end(), records.begin(), records.end());
    return result;
}

}  // namespace tarnwick
