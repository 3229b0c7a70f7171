// Copies a package manager installed: a .deb's files, a Flatpak, a Snap. Each goes through its own
// tool or is named, never deleted file by file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "catalogue/ApplicationDetectionRegistry.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "uninstall/ApplicationUninstallService.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::makeDirectories;
using testing::writeFile;

const char* kCodium = "OpenCode / VSCodium";
const char* kFlatpakId = "com.vscodium.codium";

struct RootGuard {
    ~RootGuard() { (void)setSystemRoot("/"); }
};

/// A package manager that does its job: each run is recorded and the install it names goes.
class PackageManagerDouble : public CommandExecuting {
public:
    std::map<std::string, std::string> removes;  // the command's first words, the link that goes

    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      double timeout) const override {
        std::lock_guard guard(mutex_);
        runs_.push_back(executable + " " + joinStrings(arguments, " "));
        (void)timeout;
        for (const auto& [command, link] : removes) {
            if (startsWith(joinStrings(arguments, " "), command)) testing::removeTree(link);
        }
        return {"", "", 0, false, std::nullopt};
    }
    [[nodiscard]] std::vector<std::string> runs() const {
        std::lock_guard guard(mutex_);
        return runs_;
    }

private:
    mutable std::vector<std::string> runs_;
    mutable std::mutex mutex_;
};

class PackageManagedInstallsTest : public ::testing::Test {
protected:
    // "~" is the home, "$XDG_DATA_HOME" its data folder, an absolute path lies in the scratch root.
    std::string expand(const std::string& path) const {
        if (startsWith(path, "~")) return home + path.substr(1);
        if (startsWith(path, "$XDG_DATA_HOME")) return home + "/.local/share" + path.substr(14);
        if (startsWith(path, "$XDG_CONFIG_HOME")) return home + "/.config" + path.substr(16);
        if (startsWith(path, "$XDG_CACHE_HOME")) return home + "/.cache" + path.substr(15);
        if (startsWith(path, "/")) return root + path;
        return path;
    }
    ApplicationUninstallService::PathExpander expander() const {
        return [this](const std::string& path) { return expand(path); };
    }
    ApplicationUninstallService service() const {
        return ApplicationUninstallService(
            std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
            [](const ProcessMatch&) { return RunningCheck{}; }, runner);
    }
    // A Flatpak deploy as flatpak lays it out: app/ID/current -> ARCH/BRANCH, whose active -> COMMIT.
    std::string deployFlatpak(const std::string& installation) const {
        const std::string app = installation + "/app/" + kFlatpakId;
        const std::string commit =
            app + "/x86_64/stable/4f3c2b1a9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1e0d9c8b7a6f5e4d3c2b";
        writeFile(commit + "/metadata",
                  "[Application]\nname=com.vscodium.codium\n"
                  "runtime=org.freedesktop.Platform/x86_64/23.08\ncommand=codium\n");
        writeFile(commit + "/files/bin/codium", "#!/bin/sh\n", 0755);
        EXPECT_EQ(symlink(lastComponent(commit).c_str(), (app + "/x86_64/stable/active").c_str()), 0);
        EXPECT_EQ(symlink("x86_64/stable", (app + "/current").c_str()), 0);
        return app + "/current";
    }
    // A snap as snapd lays it out: the revision's folder, current -> REVISION, and its command.
    void installSnap() const {
        makeDirectories(root + "/snap/codium/x1");
        EXPECT_EQ(symlink("x1", (root + "/snap/codium/current").c_str()), 0);
        makeDirectories(root + "/snap/bin");
        EXPECT_EQ(symlink("/usr/bin/snap", (root + "/snap/bin/codium").c_str()), 0);
    }

    testing::ScratchDirectory scratch{"packaged"};
    std::string home = scratch / "home";
    std::string root = scratch / "root";
    std::shared_ptr<PackageManagerDouble> runner = std::make_shared<PackageManagerDouble>();
};

// VSCodium from its .deb: what dpkg's lists name stays, named with its package, and the rest goes.
TEST_F(PackageManagedInstallsTest, WhatADebianPackageOwnsIsLeftToApt) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> lists;
        /// The reason both codium locations stay for, or empty when they go.
        std::string reason;
    };
    const std::string codiumList =
        "/.\n/usr\n/usr/bin\n/usr/bin/codium\n/usr/share\n/usr/share/codium\n"
        "/usr/share/codium/codium\n/usr/share/applications/codium.desktop\n";
    const std::string libc = "/.\n/usr\n/usr/lib\n/usr/lib/x86_64-linux-gnu/libc.so.6\n";
    const std::string info = root + "/var/lib/dpkg/info";
    const std::vector<Row> rows{
        {"owned",
         {{"codium.list", codiumList}, {"libc6:amd64.list", libc}},
         "owned by the package codium: remove it with apt"},
        {"owned, with an architecture",
         {{"codium:amd64.list", codiumList}},
         "owned by the package codium: remove it with apt"},
        {"another package's files only", {{"libc6:amd64.list", libc}}, ""},
        {"no package database", {}, ""},
        {"a list that is no list of paths",
         {{"codium.list", "usr/bin/codium\n"}},
         "kept: whether a Debian package owns it cannot be told: " + info + "/codium.list" +
             ": not a list of absolute paths"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::removeTree(root);
        testing::removeTree(home);
        writeFile(root + "/usr/share/codium/codium", "#!/bin/sh\n", 0755);
        writeFile(root + "/usr/share/applications/codium.desktop", "[Desktop Entry]\n");
        makeDirectories(root + "/usr/bin");
        ASSERT_EQ(symlink("../share/codium/codium", (root + "/usr/bin/codium").c_str()), 0);
        writeFile(home + "/.config/VSCodium/User/settings.json", "{}");
        if (row.name != std::string("no package database")) makeDirectories(info);
        for (const auto& [name, text] : row.lists) writeFile(info + "/" + name, text);

        RootGuard guard;
        ASSERT_EQ(setSystemRoot(root), std::nullopt);
        auto locations = UserLocations::fromEnvironment({}, home);
        ApplicationUninstallService::PathExpander rooted = [&](const std::string& path) {
            return expandLocation(path, locations);
        };
        auto rule = ApplicationDetectionRegistry::rule(kCodium);
        InodeLedger ledger;
        auto planned = service().plan(rule, false, rooted, {}, ledger);
        auto result = service().uninstall(rule, false, rooted);
        EXPECT_TRUE(result.deletionReport.failures.empty())
            << joinStrings(result.deletionReport.failures, "\n");
        EXPECT_FALSE(exists(home + "/.config/VSCodium"));
        if (row.reason.empty()) {
            EXPECT_TRUE(planned.leftToPackageManager.empty());
            EXPECT_FALSE(exists(root + "/usr/share/codium"));
            EXPECT_FALSE(exists(root + "/usr/bin/codium"));
            EXPECT_EQ(result.presence, InstallationPresence::absent);
            continue;
        }
        const std::vector<std::pair<std::string, std::string>> left{{root + "/usr/bin/codium", row.reason},
                                                                    {root + "/usr/share/codium", row.reason}};
        EXPECT_EQ(planned.leftToPackageManager, left);
        for (const auto& target : planned.targets) EXPECT_FALSE(isSameOrInside(target.path, root + "/usr"));
        EXPECT_EQ(result.leftToPackageManager, left);
        EXPECT_TRUE(exists(root + "/usr/share/codium/codium"));
        EXPECT_TRUE(exists(root + "/usr/bin/codium"));
        EXPECT_EQ(result.remainingDataPaths,
                  (std::vector<std::string>{root + "/usr/bin/codium", root + "/usr/share/codium"}));
        EXPECT_EQ(result.presence, InstallationPresence::residualData) << "left to apt: no failure";
    }
}

// The user's own Flatpak goes through `flatpak uninstall --user`; a system Flatpak and a Snap
// through flatpak and snapd as an administrator, else they are left to one.
TEST_F(PackageManagedInstallsTest, FlatpakAndSnapInstallsGoThroughTheirOwnTools) {
    auto rule = ApplicationDetectionRegistry::rule(kCodium);
    std::string user = deployFlatpak(home + "/.local/share/flatpak");
    ASSERT_EQ(InstallationDetector().presence(rule, expander()), InstallationPresence::installed);
    std::string system = deployFlatpak(root + "/var/lib/flatpak");
    installSnap();
    runner->removes = {{"flatpak uninstall --user", user},
                       {"flatpak uninstall --system", system},
                       {"snap remove", root + "/snap/codium/current"}};

    InodeLedger ledger;
    auto planned = service().plan(rule, false, expander(), {}, ledger);
    const std::string userStep = "flatpak uninstall --user -y com.vscodium.codium";
    bool administrator = geteuid() == 0;
    if (administrator) {
        EXPECT_EQ(planned.commands,
                  (std::vector<std::string>{userStep, "flatpak uninstall --system -y com.vscodium.codium",
                                            "snap remove codium"}));
        EXPECT_TRUE(planned.needsAdministrator.empty());
    } else {
        EXPECT_EQ(planned.commands, std::vector<std::string>{userStep});
        EXPECT_EQ(planned.needsAdministrator, (std::vector<std::string>{system, root + "/snap/bin/codium",
                                                                        root + "/snap/codium/current"}));
    }
    EXPECT_TRUE(runner->runs().empty()) << "the plan ran something";

    std::vector<std::string> logged;
    auto result = service().uninstall(
        rule, false, expander(), [] { return false; },
        [&](const std::string& line) { logged.push_back(line); });
    EXPECT_TRUE(result.deletionReport.failures.empty()) << joinStrings(result.deletionReport.failures, "\n");
    std::vector<std::string> expectedRuns{"/usr/bin/env " + userStep};
    if (administrator) {
        expectedRuns.push_back("/usr/bin/env flatpak uninstall --system -y com.vscodium.codium");
        expectedRuns.push_back("/usr/bin/env snap remove codium");
    }
    EXPECT_EQ(runner->runs(), expectedRuns);
    EXPECT_EQ(logged.front(), "Running '" + userStep + "'...");
    EXPECT_FALSE(exists(user));
    EXPECT_TRUE(exists(home + "/.local/share/flatpak/app/com.vscodium.codium/x86_64/stable"))
        << "flatpak's own folders are flatpak's to remove";
    EXPECT_EQ(result.presence,
              administrator ? InstallationPresence::absent : InstallationPresence::residualData);
}

// Under a system root the package managers on this machine are not the root's: nothing runs, and
// what they installed stays, named with the command that removes it.
TEST_F(PackageManagedInstallsTest, UnderASystemRootNoPackageManagerRuns) {
    std::string user = deployFlatpak(home + "/.local/share/flatpak");
    installSnap();
    makeDirectories(root);
    RootGuard guard;
    ASSERT_EQ(setSystemRoot(root), std::nullopt);
    auto locations = UserLocations::fromEnvironment({}, home);
    ApplicationUninstallService::PathExpander rooted = [&](const std::string& path) {
        return expandLocation(path, locations);
    };
    auto rule = ApplicationDetectionRegistry::rule(kCodium);
    InodeLedger ledger;
    auto planned = service().plan(rule, false, rooted, {}, ledger);
    EXPECT_TRUE(planned.commands.empty());
    const std::string userStep = "flatpak uninstall --user -y com.vscodium.codium";
    EXPECT_EQ(
        planned.notices,
        (std::vector<std::string>{
            "skipped '" + userStep + "': a system root is given, and flatpak would act on this machine",
            "skipped 'snap remove codium': a system root is given, and snap would act on this machine"}));
    auto result = service().uninstall(rule, false, rooted);
    EXPECT_TRUE(runner->runs().empty());
    EXPECT_TRUE(result.deletionReport.failures.empty()) << joinStrings(result.deletionReport.failures, "\n");
    EXPECT_EQ(result.leftToPackageManager.front(),
              std::make_pair(user, "installed with flatpak: remove it with '" + userStep + "'"));
    EXPECT_TRUE(exists(user));
    EXPECT_EQ(result.presence, InstallationPresence::residualData);
}

// npm's own uninstall on a prefix the user may not change would fail on every file: it is not
// run, and the copy is left to an administrator.
TEST_F(PackageManagedInstallsTest, NpmIsNotRunOnAPrefixOnlyAnAdministratorMayChange) {
    // The test's scratch folders lie in its home; a system prefix must not.
    std::string prefix = "/tmp/tarnwick-system-prefix-XXXXXX";
    ASSERT_NE(mkdtemp(prefix.data()), nullptr);
    const std::string copy = prefix + "/lib/node_modules/@anthropic-ai/claude-code";
    writeFile(copy + "/cli.js", "x");
    auto rule = ApplicationDetectionRegistry::rule("Claude Code");
    ApplicationUninstallService::PathExpander systemPrefix = [&](const std::string& path) {
        return startsWith(path, "$NPM_PREFIX") ? prefix + path.substr(11) : expand(path);
    };
    auto notOurs = [&](const std::string& path) { return !isSameOrInside(path, prefix); };
    ApplicationUninstallService locked(
        std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
        [](const ProcessMatch&) { return RunningCheck{}; }, runner, notOurs);
    InodeLedger ledger;
    auto planned = locked.plan(rule, false, systemPrefix, {}, ledger);
    EXPECT_TRUE(planned.commands.empty());
    EXPECT_EQ(planned.notices,
              std::vector<std::string>{"skipped 'npm uninstall -g @anthropic-ai/claude-code': " + copy +
                                       " needs administrator rights"});
    auto result = locked.uninstall(rule, false, systemPrefix);
    EXPECT_TRUE(runner->runs().empty());
    EXPECT_FALSE(result.packageFailure);
    EXPECT_EQ(result.needsAdministrator, std::vector<std::string>{copy});
    EXPECT_TRUE(result.succeeded()) << joinStrings(result.deletionReport.failures, "\n");
    EXPECT_TRUE(exists(copy + "/cli.js"));
    testing::removeTree(prefix);
}

}  // namespace
}  // namespace tarnwick
