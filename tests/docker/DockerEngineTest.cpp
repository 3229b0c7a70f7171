// The scanner and the removal service against the real docker client talking to a fake engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>

#include "docker/DockerExecutableLocator.h"
#include "docker/DockerImageRemovalService.h"
#include "docker/DockerScanner.h"
#include "process/ShellCommandRunner.h"
#include "support/FakeDockerEngine.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::FakeDockerEngine;

const std::string kA = "sha256:" + std::string(64, 'a'), kB = "sha256:" + std::string(64, 'b'),
                  kC = "sha256:" + std::string(64, 'c'), kD = "sha256:" + std::string(64, 'd');

std::string state(const std::string& fail = "") { return testing::fakeEngineState(fail); }

class DockerEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        client = FakeDockerEngine::realClient();
        if (!client) GTEST_SKIP() << "no docker client on this machine";
    }
    DockerAvailability scan(const std::string& host) {
        auto locator =
            std::make_shared<DockerExecutableLocator>(DockerExecutableLocator::fromCandidates({*client}));
        return DockerScanner(runner, locator, {{"DOCKER_HOST", host}}).scan();
    }

    std::optional<std::string> client;
    std::shared_ptr<ShellCommandRunner> runner = std::make_shared<ShellCommandRunner>();
    testing::ScratchDirectory dir{"engine"};
};

TEST_F(DockerEngineTest, InventoryAndUsageMatchWhatTheEngineServes) {
    FakeDockerEngine engine(dir.path(), state());
    ASSERT_TRUE(engine.started());
    auto result = scan(engine.host());
    auto* available = std::get_if<DockerAvailability::Available>(&result.value);
    ASSERT_NE(available, nullptr) << std::get<DockerAvailability::DaemonUnavailable>(result.value).message;
    EXPECT_EQ(available->connection, (DockerConnection{{"--host", engine.host()}, "DOCKER_HOST override"}));
    ASSERT_EQ(available->containers.size(), 3u);
    EXPECT_EQ(available->containers[0].id, std::string(64, '1'));
    EXPECT_EQ(available->containers[0].name, "web");
    EXPECT_EQ(available->containers[1].status, "Exited (0) 3 hours ago");
    ASSERT_EQ(available->images.size(), 4u);
    EXPECT_EQ(available->images[0].imageID, kA);
    EXPECT_EQ(available->images[0].tags, (std::vector<std::string>{"app:1.0", "app:latest"}));
    EXPECT_EQ(available->images[0].size, "72.8MB");
    EXPECT_EQ(available->images[0].usage, DockerImageUsage::inUse);
    EXPECT_EQ(available->images[1].usage, DockerImageUsage::inUse);
    EXPECT_TRUE(available->images[2].tags.empty());
    EXPECT_EQ(available->images[2].usage, DockerImageUsage::unused);
    EXPECT_EQ(available->images[3].usage, DockerImageUsage::unused);
    EXPECT_EQ(available->imageWarning, std::nullopt);

    DockerImageRemovalService removal(runner);
    EXPECT_EQ(removal.remove(available->images[3], *client),
              (DockerImageRemovalResult{true, "Removed Docker image " + kD + "."}));
    EXPECT_FALSE(removal.remove(available->images[0], *client).succeeded);
}

TEST_F(DockerEngineTest, FailedImageListingStillReportsContainers) {
    FakeDockerEngine engine(dir.path(), state(R"("images")"));
    ASSERT_TRUE(engine.started());
    auto result = std::get<DockerAvailability::Available>(scan(engine.host()).value);
    EXPECT_EQ(result.containers.size(), 3u);
    EXPECT_TRUE(result.images.empty());
    ASSERT_TRUE(result.imageWarning.has_value());
    EXPECT_EQ(result.imageWarning->rfind("Image inventory failed: ", 0), 0u);
    EXPECT_NE(result.imageWarning->find("image listing failed"), std::string::npos) << *result.imageWarning;
}

TEST_F(DockerEngineTest, EngineGoneIsDaemonUnavailableWithTheClientsOwnWords) {
    auto result = scan("unix://" + dir.path() + "/nothing.sock");
    auto* down = std::get_if<DockerAvailability::DaemonUnavailable>(&result.value);
    ASSERT_NE(down, nullptr);
    const std::string prefix =
        "Docker CLI is installed, but connection 'DOCKER_HOST override' is unavailable. " +
        DockerScanner::startHint();
    EXPECT_EQ(down->message.rfind(prefix, 0), 0u) << down->message;
    EXPECT_NE(down->message.find("nothing.sock"), std::string::npos) << down->message;
}

TEST_F(DockerEngineTest, RemovalTheEngineRefusesIsReportedWithItsReason) {
    FakeDockerEngine engine(dir.path(), state(R"("remove")"));
    ASSERT_TRUE(engine.started());
    DockerImage record{kD, {"tool:2"}, "5MB", DockerImageUsage::unused, {{"--host", engine.host()}, "x"}};
    auto result = DockerImageRemovalService(runner).remove(record, *client);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message.rfind("Docker refused to remove " + kD + ": ", 0), 0u) << result.message;
    EXPECT_NE(result.message.find("must be forced"), std::string::npos) << result.message;
}

// Both clients users run: the machine's own and Debian 12's docker.io (20.10, unpacked by
// scripts/bootstrap), each with a context made by the client itself and selected with `context
// use`, the way a user sets one up; neither DOCKER_HOST nor DOCKER_CONTEXT is set.
TEST_F(DockerEngineTest, EachClientsCurrentContextIsFollowed) {
    std::vector<std::string> clients{*client};
    if (access(TARNWICK_DEBIAN_DOCKER_CLIENT, X_OK) == 0) clients.push_back(TARNWICK_DEBIAN_DOCKER_CLIENT);
    if (clients.size() == 1)
        std::cout << "Debian's docker.io client is not unpacked; only " << *client << "\n";
    FakeDockerEngine engine(dir.path(), state());
    ASSERT_TRUE(engine.started());
    for (const auto& each : clients) {
        SCOPED_TRACE(each);
        testing::ScratchDirectory config("docker-config");
        auto environment = ShellCommandRunner::defaultEnvironment();
        environment.erase("DOCKER_HOST");
        environment.erase("DOCKER_CONTEXT");
        environment["DOCKER_CONFIG"] = config.path();
        auto configured = std::make_shared<ShellCommandRunner>(environment);
        ASSERT_TRUE(
            configured->run(each, {"context", "create", "lab", "--docker", "host=" + engine.host()}, 30)
                .succeeded());
        ASSERT_TRUE(configured->run(each, {"context", "use", "lab"}, 30).succeeded());
        auto locator =
            std::make_shared<DockerExecutableLocator>(DockerExecutableLocator::fromCandidates({each}));
        auto result = DockerScanner(configured, locator, {{"DOCKER_CONFIG", config.path()}}).scan();
        auto* available = std::get_if<DockerAvailability::Available>(&result.value);
        ASSERT_NE(available, nullptr)
            << std::get<DockerAvailability::DaemonUnavailable>(result.value).message;
        EXPECT_EQ(available->connection, (DockerConnection{{"--context", "lab"}, "lab"}));
        EXPECT_EQ(available->containers.size(), 3u);
        EXPECT_EQ(available->images.size(), 4u);
    }
}

// What removing each would free: a container's own writes and an image's unique layers, exact
// where Docker states them in bytes, marked where worked out from its rounded shared size.
TEST_F(DockerEngineTest, EachClientGivesTheSizesRemovalFreesAndWhenImagesWereBuilt) {
    std::vector<std::string> clients{*client};
    if (access(TARNWICK_DEBIAN_DOCKER_CLIENT, X_OK) == 0) clients.push_back(TARNWICK_DEBIAN_DOCKER_CLIENT);
    FakeDockerEngine engine(dir.path(), state());
    ASSERT_TRUE(engine.started());
    for (const auto& each : clients) {
        SCOPED_TRACE(each);
        auto locator =
            std::make_shared<DockerExecutableLocator>(DockerExecutableLocator::fromCandidates({each}));
        auto result = DockerScanner(runner, locator, {{"DOCKER_HOST", engine.host()}}).scan();
        auto* available = std::get_if<DockerAvailability::Available>(&result.value);
        ASSERT_NE(available, nullptr)
            << std::get<DockerAvailability::DaemonUnavailable>(result.value).message;
        ASSERT_EQ(available->containers.size(), 3u);
        EXPECT_EQ(available->containers[0].sizeBytes, 12345);
        EXPECT_EQ(available->containers[1].sizeBytes, 0);
        EXPECT_EQ(available->containers[2].sizeBytes, 10310000);
        ASSERT_EQ(available->images.size(), 4u);
        const DockerImage& app = available->images[0];
        EXPECT_EQ(app.sizeBytes, 72800000);
        EXPECT_EQ(app.sharedBytes, 3000000);
        EXPECT_EQ(app.uniqueBytes, 69800000);
        EXPECT_FALSE(app.sizeExact) << "the shared part is known only as Docker rounds it";
        EXPECT_EQ(app.uniqueSizeText(), "≈69.8 MB");
        EXPECT_EQ(app.created, 1700000000);
        const DockerImage& untagged = available->images[2];
        EXPECT_EQ(untagged.uniqueBytes, 1200000);
        EXPECT_TRUE(untagged.sizeExact) << "nothing shared: all of it goes, to the byte";
        EXPECT_EQ(untagged.uniqueSizeText(), "1.2 MB");
    }
}

}  // namespace
}  // namespace tarnwick
