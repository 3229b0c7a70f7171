#include "controller/UninstallerViewModel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/ApplicationDetectionRegistry.h"
#include "controller/EventLoopMainQueue.h"
#include "docker/DockerExecutableLocator.h"
#include "platform/FolderSize.h"
#include "platform/HomeDirectory.h"
#include "platform/UserLocations.h"
#include "support/FixedProcesses.h"
#include "support/ScratchHome.h"
#include "support/TestCatalogue.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;

// "[HH:mm:ss] " on a 24-hour clock.
bool hasTimeStamp(const std::string& line) {
    auto digits = [&](size_t at, int max) {
        return std::isdigit(static_cast<unsigned char>(line[at])) &&
               std::isdigit(static_cast<unsigned char>(line[at + 1])) && std::stoi(line.substr(at, 2)) <= max;
    };
    return line.size() >= 11 && line[0] == '[' && digits(1, 23) && line[3] == ':' && digits(4, 59) &&
           line[6] == ':' && digits(7, 59) && line.compare(9, 2, "] ") == 0;
}

class UninstallerViewModelTest : public ::testing::Test {
protected:
    std::shared_ptr<UninstallerViewModel> makeController(bool autoScan = false) {
        UninstallerViewModel::Configuration configuration;
        configuration.catalogue = testing::catalogueRootedAt(root.path());
        configuration.processAliveChecker = testing::fixedProcesses();
        // No docker client, whatever this machine has installed.
        configuration.dockerLocator =
            std::make_shared<DockerExecutableLocator>(DockerExecutableLocator::fromCandidates({}));
        configuration.autoScan = autoScan;
        return UninstallerViewModel::create(queue, std::move(configuration));
    }

    // Runs the main queue until the running operation has ended and every line it logged is in.
    void finish(const UninstallerViewModel& controller) {
        queue->runUntil([&] { return !controller.isBusy(); });
        queue->drainPending();
    }

    std::string at(const std::string& catalogueLocation) const {
        return testing::rootedPath(root.path(), catalogueLocation);
    }

    // The console lines without their "[HH:mm:ss] " prefix.
    static std::vector<std::string> messages(const UninstallerViewModel& controller) {
        std::vector<std::string> result;
        for (const auto& line : controller.logs()) result.push_back(line.substr(11));
        return result;
    }

    static const AppInfo& app(const UninstallerViewModel& controller, const std::string& name) {
        for (const auto& entry : controller.apps()) {
            if (entry.name == name) return entry;
        }
        throw std::runtime_error("no entry " + name);
    }

    ScratchDirectory root{"controller"};
    std::shared_ptr<EventLoopMainQueue> queue = std::make_shared<EventLoopMainQueue>();
};

TEST_F(UninstallerViewModelTest, WithoutAutoScanItHoldsTheCatalogueAndNothingElse) {
    auto controller = makeController();
    queue->drainPending();
    EXPECT_EQ(controller->apps().size(), ApplicationDetectionRegistry::kSize);
    EXPECT_EQ(controller->apps().front().name, "Ollama");
    EXPECT_TRUE(controller->logs().empty());
    EXPECT_EQ(controller->dockerStatusMessage(), "Docker has not been scanned yet.");
    EXPECT_FALSE(controller->resultAlert().has_value());
    EXPECT_FALSE(controller->isBusy());
    EXPECT_TRUE(controller->preserveCredentials());
}

TEST_F(UninstallerViewModelTest, ScanLogsFindingsInCatalogueOrderAndTheSummary) {
    testing::writeFile(at("~/.local/bin/claude"), "#!/bin/sh\n", 0755);
    testing::makeDirectories(at("~/.claude"));
    testing::makeDirectories(at("~/.ollama"));
    auto controller = makeController(true);
    EXPECT_TRUE(controller->isBusy());
    EXPECT_TRUE(controller->isScanning());
    EXPECT_EQ(controller->operationDescription(), "Scanning system");
    EXPECT_FALSE(controller->canCancelOperation());
    finish(*controller);

    EXPECT_EQ(messages(*controller),
              (std::vector<std::string>{
                  "Starting system scan for applications, models, and containers...",
                  "Found remaining configuration/data for Ollama; no installation executable was detected.",
                  "Found software: Claude Code (CLI) (Terminal / CLI Tool)",
                  "Scan completed: 2 applications, 0 models, 0 Docker containers, and 0 Docker images.",
              }));
    for (const auto& line : controller->logs()) EXPECT_TRUE(hasTimeStamp(line)) << line;

    EXPECT_TRUE(app(*controller, "Claude Code").isDetected);
    EXPECT_FALSE(app(*controller, "Claude Code").hasResidualData);
    EXPECT_TRUE(app(*controller, "Ollama").hasResidualData);
    EXPECT_FALSE(app(*controller, "Claude").isDetected);
    EXPECT_FALSE(controller->isBusy() || controller->isScanning() || controller->canCancelOperation());
    EXPECT_EQ(controller->operationDescription(), "");
    EXPECT_FALSE(controller->isDockerInstalled());
    EXPECT_FALSE(controller->dockerDaemonRunning());
    EXPECT_EQ(controller->dockerStatusMessage(), "Docker CLI is not installed or is not available in PATH.");
    EXPECT_TRUE(controller->containers().empty() && controller->dockerImages().empty());
    EXPECT_FALSE(controller->resultAlert().has_value());
}

TEST_F(UninstallerViewModelTest, OneFindingStillUsesPluralNouns) {
    testing::makeDirectories(at("/Applications/VendorApp.app"));
    auto controller = makeController(true);
    finish(*controller);
    EXPECT_EQ(messages(*controller).back(),
              "Scan completed: 1 application, 0 models, 0 Docker containers, and 0 Docker images.");
}

TEST_F(UninstallerViewModelTest, StartWhileBusyIsRefusedWithTheRunningDescription) {
    auto controller = makeController(true);
    size_t linesBefore = controller->logs().size();
    controller->scanSystem();
    // The refusal line is appended after the refusing step has returned, never inside it.
    EXPECT_EQ(controller->logs().size(), linesBefore);
    EXPECT_EQ(controller->operationDescription(), "Scanning system");
    finish(*controller);
    auto lines = messages(*controller);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Starting system scan for applications, models, and containers...");
    EXPECT_EQ(lines[1], "Ignored request while another operation is running: Scanning system");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](auto& l) { return l.rfind("Scan completed: ", 0) == 0; }),
              1);
}

TEST_F(UninstallerViewModelTest, CancelWhileIdleDoesNothing) {
    auto controller = makeController();
    controller->cancelOperation();
    queue->drainPending();
    EXPECT_TRUE(controller->logs().empty());
}

TEST_F(UninstallerViewModelTest, CancelDuringScanIsLoggedAndTheScanCompletes) {
    auto controller = makeController(true);
    controller->cancelOperation();
    finish(*controller);
    auto lines = messages(*controller);
    EXPECT_EQ(lines[1], "Cancellation requested by user.");
    EXPECT_EQ(lines.back().rfind("Scan completed: ", 0), 0u);
    EXPECT_FALSE(controller->isBusy());
}

TEST_F(UninstallerViewModelTest, RescanKeepsSelectionOnlyForDetectedEntries) {
    testing::writeFile(at("~/.local/bin/claude"), "", 0755);
    testing::makeDirectories(at("~/.ollama"));
    auto controller = makeController(true);
    finish(*controller);

    controller->setAppSelected("Claude Code", true);
    controller->setAppSelected("Ollama", true);  // residual data only
    controller->setAppSelected("Gemini", true);  // not detected
    controller->scanSystem();
    finish(*controller);
    EXPECT_TRUE(app(*controller, "Claude Code").isSelected);
    EXPECT_TRUE(app(*controller, "Ollama").isSelected);
    EXPECT_FALSE(app(*controller, "Gemini").isSelected);

    testing::removeTree(at("~/.local/bin/claude"));
    controller->scanSystem();
    finish(*controller);
    EXPECT_FALSE(app(*controller, "Claude Code").isDetected);
    EXPECT_FALSE(app(*controller, "Claude Code").isSelected);
    EXPECT_TRUE(app(*controller, "Ollama").isSelected);
}

TEST_F(UninstallerViewModelTest, ObserversHearEachChangeOnTheMainQueue) {
    auto controller = makeController();
    std::vector<Published> heard;
    controller->addObserver([&](Published which) { heard.push_back(which); });
    controller->scanSystem();
    EXPECT_EQ(heard,
              (std::vector<Published>{Published::isBusy, Published::isScanning, Published::canCancelOperation,
                                      Published::operationDescription}));
    finish(*controller);
    EXPECT_NE(std::find(heard.begin(), heard.end(), Published::dockerStatusMessage), heard.end());
    EXPECT_EQ(heard.back(), Published::logs);
}

TEST_F(UninstallerViewModelTest, RowsArePublishedBeforeTheirSizes) {
    testing::writeFile(at("~/.local/bin/claude"), "#!/bin/sh\n", 0755);
    testing::writeFile(at("~/.claude/settings.json"), std::string(10000, 's'));
    ASSERT_EQ(link(at("~/.claude/settings.json").c_str(), at("~/.claude/again.json").c_str()), 0);
    auto controller = makeController();
    struct Seen {
        bool busy;
        bool detected;
        std::optional<int64_t> size;
    };
    std::vector<Seen> seen;
    controller->addObserver([&](Published which) {
        if (which != Published::apps) return;
        const AppInfo& claude = app(*controller, "Claude Code");
        seen.push_back({controller->isBusy(), claude.isDetected, claude.sizeBytes});
    });
    controller->scanSystem();
    finish(*controller);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].busy && seen[0].detected) << "the rows come while the scan still runs";
    EXPECT_EQ(seen[0].size, std::nullopt);
    EXPECT_TRUE(seen[1].detected);
    const AppInfo& claude = app(*controller, "Claude Code");
    EXPECT_EQ(seen[1].size, getDiskUsage(claude.existingPaths, nullptr));
    struct stat settings;
    ASSERT_EQ(stat(at("~/.claude/settings.json").c_str(), &settings), 0);
    EXPECT_GE(*seen[1].size, static_cast<int64_t>(settings.st_blocks) * 512);
    EXPECT_FALSE(app(*controller, "Claude").sizeBytes) << "what is not found is not sized";
}

TEST_F(UninstallerViewModelTest, FrontEndWrites) {
    auto controller = makeController();
    controller->log("one");
    queue->drainPending();
    ASSERT_EQ(controller->logs().size(), 1u);
    controller->clearLogs();
    EXPECT_TRUE(controller->logs().empty());
    controller->setPreserveCredentials(false);
    EXPECT_FALSE(controller->preserveCredentials());
}

TEST_F(UninstallerViewModelTest, LogFromAnotherThreadArrivesInOrder) {
    auto controller = makeController();
    std::thread([&] {
        for (int i = 0; i < 100; ++i) controller->log(std::to_string(i));
    }).join();
    queue->drainPending();
    auto lines = messages(*controller);
    ASSERT_EQ(lines.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[i], std::to_string(i));
}

TEST(ExpandPath, OnlyALeadingTildeIsExpanded) {
    std::string home = homeDirectory();
    const struct {
        const char* path;
        std::string expected;
    } cases[] = {
        {"~", home},
        {"~/.claude", home + "/.claude"},
        {"~someone/x", home + "someone/x"},
        {"/opt/homebrew/bin/ollama", "/opt/homebrew/bin/ollama"},
        {"/a/~/b", "/a/~/b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(expandPath(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace tarnwick
