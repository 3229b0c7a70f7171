#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ApplicationDetectionRule.h"
#include "platform/NodeToolFolders.h"
#include "platform/UserLocations.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

/// How a folder of global packages is laid out.
enum class NpmRootKind {
    /// An npm prefix: packages in lib/node_modules, commands in bin (nvm, fnm, /usr, ...).
    prefix,
    /// Volta: each package an image of its own in tools/image/packages, shims in bin and a record
    /// per package and per command in tools/user.
    volta,
    /// pnpm's global folder global/<layout version>: node_modules links each package into
    /// node_modules/.pnpm; commands in PNPM_HOME.
    pnpm,
    /// Bun: packages in install/global/node_modules, commands in bin.
    bun,
};

/// One folder global packages are installed into besides the configured npm prefix. Folders are in
/// the catalogue's form: "~/..." inside the home, an absolute path (under the system root) outside.
struct NpmGlobalRoot {
    NpmRootKind kind = NpmRootKind::prefix;
    std::string folder;
    std::string binFolder;

    /// Where `package` ("@scope/name") lies in this root.
    [[nodiscard]] std::string packageLocation(const std::string& package) const;
    /// What the installing tool keeps about `package` and its `command` besides those two: Volta's
    /// records, pnpm's copy in its .pnpm folder (a pattern). Program files, never data.
    [[nodiscard]] std::vector<std::string> packageRecords(const std::string& package) const;
    [[nodiscard]] std::vector<std::string> commandRecords(const std::string& command) const;

    bool operator==(const NpmGlobalRoot&) const = default;
};

/// The folders of global packages on this machine: those of nvm, fnm, Volta, pnpm and Bun in the
/// user's folders, the system prefixes /usr, /usr/local and /opt/homebrew, and the prefix the
/// `npm` on the user's search path names (`npm prefix -g`, asked once, offline, time-limited, and
/// never with a system root: that npm is this machine's). A folder counts when its package folder
/// is a folder; the configured prefix ("$NPM_PREFIX") is left out, the catalogue names it already.
class NpmGlobalRoots {
public:
    static constexpr double kNpmPrefixTimeout = 10.0;

    /// `npmRunner` null: npm is never asked.
    NpmGlobalRoots(UserLocations locations, NodeToolFolders folders,
                   std::shared_ptr<const CommandExecuting> npmRunner);

    /// The roots found now, each once, in a stable order. Version folders whose names glob would
    /// read as a pattern are left out (their paths could not be named exactly).
    [[nodiscard]] std::vector<NpmGlobalRoot> find() const;

private:
    [[nodiscard]] std::optional<std::string> npmPrefix() const;

    UserLocations locations_;
    NodeToolFolders folders_;
    std::shared_ptr<const CommandExecuting> npmRunner_;
    mutable std::once_flag asked_;
    mutable std::optional<std::string> answer_;
};

/// `rule` with each "$NPM_PREFIX/bin/NAME" and "$NPM_PREFIX/lib/node_modules/PACKAGE" location
/// followed by the same command and package in each of `roots`; the installing tools' records go
/// to the uninstall and program paths only.
[[nodiscard]] ApplicationDetectionRule withNpmRoots(const ApplicationDetectionRule& rule,
                                                    const std::vector<NpmGlobalRoot>& roots);

}  // namespace tarnwick
