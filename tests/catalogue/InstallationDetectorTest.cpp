#include "catalogue/InstallationDetector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "catalogue/ApplicationDetectionRegistry.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

// Expands "~" into a scratch home and roots absolute paths inside the same scratch directory.
struct ScratchExpander {
    std::string root;
    std::string operator()(const std::string& path) const {
        if (!path.empty() && path[0] == '~') return root + "/home" + path.substr(1);
        return root + path;
    }
};

TEST(InstallationDetector, DanglingLinkAtInstalledPathIsNotAnInstallation) {
    ScratchDirectory dir;
    ScratchExpander expand{dir.path()};
    auto rule = ApplicationDetectionRegistry::rule("Claude Code");
    testing::makeDirectories(expand("~/.local/bin"));
    ASSERT_EQ(symlink("/nonexistent/claude", expand("~/.local/bin/claude").c_str()), 0);
    EXPECT_EQ(InstallationDetector().presence(rule, expand), InstallationPresence::absent);
}

TEST(InstallationDetector, DanglingLinkAtResidualPathIsResidualDataAndListed) {
    ScratchDirectory dir;
    ScratchExpander expand{dir.path()};
    auto rule = ApplicationDetectionRegistry::rule("Claude Code");
    testing::makeDirectories(expand("~"));
    ASSERT_EQ(symlink("/nonexistent/target", expand("~/.claude").c_str()), 0);
    InstallationDetector detector;
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::residualData);
    EXPECT_EQ(detector.existingPaths({expand("~/.claude")}), std::vector<std::string>{expand("~/.claude")});
}

TEST(InstallationDetector, ClaudePatternsAreTakenLiterally) {
    ScratchDirectory dir;
    ScratchExpander expand{dir.path()};
    auto rule = ApplicationDetectionRegistry::rule("Claude");
    InstallationDetector detector;

    testing::makeDirectories(expand("~/Library/Caches/com.anthropic.claude-cache"));
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::absent);

    testing::makeDirectories(expand("~/Library/Caches/*claude*"));
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::residualData);

    testing::makeDirectories(expand("/Applications/Claude.app"));
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::installed);
}

TEST(InstallationDetector, InstalledWinsAndStopsAtFirstExistingPath) {
    std::vector<std::string> asked;
    InstallationDetector detector(
        [&](const std::string& p) {
            asked.push_back(p);
            return p == "/b";
        },
        [&](const std::string& p) {
            asked.push_back("residual " + p);
            return true;
        });
    EXPECT_EQ(detector.presence(std::vector<std::string>{"/a", "/b", "/c"}, std::vector<std::string>{"/r"}), InstallationPresence::installed);
    EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(detector.presence(std::vector<std::string>{}, std::vector<std::string>{}), InstallationPresence::absent);
}

TEST(InstallationDetector, ExistingPathsAreDeduplicatedAndSortedBytewise) {
    ScratchDirectory dir;
    writeFile(dir / "B");
    writeFile(dir / "a");
    testing::makeDirectories(dir / ".ollama");
    InstallationDetector detector;
    EXPECT_EQ(detector.existingPaths({dir / "a", dir / ".ollama", dir / "missing", dir / "B", dir / ".ollama"}),
              (std::vector<std::string>{dir / ".ollama", dir / "B", dir / "a"}));
    EXPECT_TRUE(detector.existingPaths({}).empty());
}

}  // namespace
}  // namespace tarnwick
