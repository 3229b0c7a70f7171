// Self-uninstall of a copy installed with `cmake --install` into a scratch prefix.
#include <gtest/gtest.h>

#include "cli/CommandLineFixture.h"
#include "process/ShellCommandRunner.h"
#include "uninstall/InstallManifest.h"

namespace tarnwick::testing {
namespace {

// Installs the current build under a scratch prefix and lets that installed copy remove itself.
// The install manifest ties the steps together: install() returns the files it lists, and the
// tests then check each of them on disk. One test expects all of them gone and the neighbours'
// files kept; the other adds foreign entries to the manifest and expects nothing to be removed.
// The list has to be read before the uninstall, since the manifest is itself one of the files.
class InstalledCopyTest : public CommandLineTest {
protected:
    // Installs this build into `prefix`; the files it lists, or none when cmake could not.
    std::vector<std::string> install() {
        auto installed = ShellCommandRunner().run(
            "/usr/bin/env", {"cmake", "--install", TARNWICK_BUILD_DIR, "--prefix", prefix}, 120);
        // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
        // After a failure the callers stop at their own check for an empty list.
        EXPECT_TRUE(installed.succeeded()) << installed.diagnostic() << installed.stdoutText;
        auto manifest = installManifestFor(prefix + "/bin/tarnwick", home / ".local/share");
        return manifest ? manifest->files : std::vector<std::string>{};
    }

    // The base class is constructed before this initializer runs, so `system` is ready to use.
    std::string prefix = system / "prefix";
};

TEST_F(InstalledCopyTest, RemovesEveryInstalledFileAndItsOwnFoldersAndNothingElse) {
    auto files = install();
    ASSERT_FALSE(files.empty()) << "no install manifest";
    // The manifest has to list itself, or it would be left behind after the last file.
    EXPECT_NE(std::find(files.begin(), files.end(), prefix + "/share/tarnwick/install-manifest.txt"),
              files.end());
    // Others' files in the same shared folders, and the tool's own settings and window frame.
    writeFile(prefix + "/bin/other-tool", "#!/bin/sh\n", 0755);
    // bin and share/applications also hold files of other programs, so these folders must outlive
    // the uninstall.
    writeFile(prefix + "/share/applications/other.desktop");
    writeFile(home / ".config/tarnwick/settings.json", "{}");
    writeFile(home / ".config/Tarnwick/Tarnwick.conf", "[MainWindow]\n");
    writeFile(home / ".cache/tarnwick/inventory.json", "{}");

    // The last argument picks the program to run, here the installed copy.
    auto result = tarnwickAsGiven({"self-uninstall", "--yes", "--root", root}, ChildTerminal::none, {},
                                  prefix + "/bin/tarnwick");
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    EXPECT_TRUE(contains(result.stdoutText, "COMPLETE\nTarnwick Uninstalled\nRemoved: "))
        << result.stdoutText;
    for (const auto& file : files) EXPECT_FALSE(exists(file)) << file;
    for (const char* folder : {".config/tarnwick", ".config/Tarnwick", ".cache/tarnwick"}) {
        EXPECT_FALSE(exists(home / folder)) << folder;
    }
    EXPECT_TRUE(exists(prefix + "/bin/other-tool"));
    EXPECT_TRUE(exists(prefix + "/share/applications/other.desktop"));
}

TEST_F(InstalledCopyTest, AManifestNamingAFileOutsideThePrefixRefusesEverything) {
    auto files = install();
    ASSERT_FALSE(files.empty()) << "no install manifest";
    std::string victim = system / "victim";
    writeFile(victim, "keep");
    std::string manifest = prefix + "/share/tarnwick/install-manifest.txt";
    std::string text;
    for (const auto& file : files) text += file + "\n";
    // The real entries stay, and two that lead to the same victim are added. The second begins
    // with the prefix, so comparing the start of the text would accept it; only resolving the ".."
    // shows that it leaves the prefix.
    writeFile(manifest, text + victim + "\n" + prefix + "/../victim\n");

    auto result = tarnwickAsGiven({"self-uninstall", "--yes", "--root", root}, ChildTerminal::none, {},
                                  prefix + "/bin/tarnwick");
    EXPECT_EQ(result.exitCode, 1) << result.stdoutText;
    EXPECT_TRUE(contains(result.stdoutText, "The install manifest names a file outside"))
        << result.stdoutText;
    EXPECT_TRUE(exists(victim));
    // One bad entry has to stop the run before the first removal, so even the properly listed
    // files are still there.
    for (const auto& file : files) EXPECT_TRUE(exists(file)) << file << " went although the checks failed";
}

}  // namespace
}  // namespace tarnwick::testing
