#include "docker/DockerScanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "docker/DockerExecutableLocator.h"
#include "docker/DockerImageRemovalService.h"
#include "docker/DockerRecords.h"
#include "docker/DockerSizes.h"
#include "platform/SystemRoot.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"

namespace tarnwick {
namespace {

using testing::ScriptedRunner;

struct FixedLocator : DockerExecutableLocating {
    std::optional<std::string> path;
    explicit FixedLocator(std::optional<std::string> p) : path(std::move(p)) {}
    std::optional<std::string> locate() const override { return path; }
};

std::string hex64(char c) { return std::string(64, c); }
std::string containerLine(const std::string& id, const std::string& name, const std::string& status) {
    return R"({"ID":")" + id + R"(","Names":")" + name + R"(","Image":"app:latest","Status":")" + status +
           "\"}";
}
std::string imageLine(const std::string& id, const std::string& repository, const std::string& tag,
                      const std::string& size = "10MB") {
    return R"({"ID":")" + id + R"(","Repository":")" + repository + R"(","Tag":")" + tag + R"(","Size":")" +
           size + "\"}";
}

class DockerScannerTest : public ::testing::Test {
protected:
    DockerAvailability scan(DockerScanner::Environment environment = {{"DOCKER_CONTEXT", "desktop"}}) {
        return DockerScanner(runner, std::make_shared<FixedLocator>("/fake/docker"), environment).scan();
    }
    DockerAvailability::Available available(DockerScanner::Environment environment = {
                                                {"DOCKER_CONTEXT", "desktop"}}) {
        auto result = scan(environment);
        auto* value = std::get_if<DockerAvailability::Available>(&result.value);
        EXPECT_NE(value, nullptr);
        return value ? *value : DockerAvailability::Available{};
    }
    void daemonAnswers() { runner->answer("version", ScriptedRunner::ok("28.0.0\n")); }

    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::string imageA = "sha256:" + hex64('a'), imageB = "sha256:" + hex64('b');
};

TEST_F(DockerScannerTest, MissingClient) {
    auto result = DockerScanner(runner, std::make_shared<FixedLocator>(std::nullopt), {}).scan();
    EXPECT_EQ(result, DockerAvailability::missingCLI());
    EXPECT_TRUE(runner->runs().empty());
}

TEST_F(DockerScannerTest, ConnectionResolution) {
    daemonAnswers();
    runner->answer("ls", ScriptedRunner::ok(""));
    auto both = available({{"DOCKER_CONTEXT", "ctx"}, {"DOCKER_HOST", "unix:///x"}});
    EXPECT_EQ(both.connection, (DockerConnection{{"--context", "ctx"}, "ctx"}));
    EXPECT_EQ(both.connectionNote,
              "DOCKER_CONTEXT is followed; a plain docker command would follow DOCKER_HOST instead.")
        << "the user is told which of the two was followed";
    auto hostOnly = available({{"DOCKER_CONTEXT", ""}, {"DOCKER_HOST", "unix:///x.sock"}});
    EXPECT_EQ(hostOnly.connection, (DockerConnection{{"--host", "unix:///x.sock"}, "DOCKER_HOST override"}));
    EXPECT_EQ(hostOnly.connectionNote, std::nullopt);
    for (const auto& run : runner->runs()) EXPECT_NE(run.arguments.at(0), "context");

    runner->answer("show", ScriptedRunner::ok("colima\n"));
    EXPECT_EQ(available({}).connection, (DockerConnection{{"--context", "colima"}, "colima"}));
    EXPECT_EQ(runner->runs().back().arguments[0], "--context");
}

TEST_F(DockerScannerTest, ContextFailures) {
    runner->answer("show", ScriptedRunner::ok("\n"));
    EXPECT_EQ(scan({}), DockerAvailability::daemonUnavailable(
                            "Docker CLI is installed, but it returned an empty active context."));
    // Without `context show` the config file decides; one that cannot be read resolves nothing.
    testing::ScratchDirectory config("docker-config");
    testing::writeFile(config.path() + "/config.json", "{\"currentContext\": ");
    auto failing = std::make_shared<ScriptedRunner>();
    failing->answer("show", ScriptedRunner::failed("context broken\n"));
    EXPECT_EQ(DockerScanner(failing, std::make_shared<FixedLocator>("/fake/docker"),
                            {{"DOCKER_CONFIG", config.path()}})
                  .scan(),
              DockerAvailability::daemonUnavailable(
                  "Docker CLI is installed, but its active context could not be resolved. context broken " +
                  config.path() + "/config.json: not a JSON object"));
}

// Clients before 23.0 (Debian 12's docker.io is 20.10) answer `context show` with their usage and
// status 1; the context then comes from their config file as they read it.
TEST_F(DockerScannerTest, ContextFromTheConfigFileWhenTheClientCannotShowIt) {
    const struct {
        const char* name;
        std::optional<std::string> configJson;
        std::optional<std::string> context;
    } rows[] = {
        {"no config file", std::nullopt, "default"},
        {"no current context", R"({"auths": {}})", "default"},
        {"empty current context", R"({"currentContext": ""})", "default"},
        {"a named context", R"({"auths": {}, "currentContext": "lab"})", "lab"},
        {"a context that is no text", R"({"currentContext": 7})", std::nullopt},
        {"a list, not an object", R"(["lab"])", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::ScratchDirectory config("docker-config");
        if (row.configJson) testing::writeFile(config.path() + "/config.json", *row.configJson);
        auto oldClient = std::make_shared<ScriptedRunner>();
        oldClient->answer("show", ScriptedRunner::failed("Usage:  docker context COMMAND\n"));
        oldClient->answer("version", ScriptedRunner::ok("20.10.24\n"));
        oldClient->answer("ls", ScriptedRunner::ok(""));
        auto result = DockerScanner(oldClient, std::make_shared<FixedLocator>("/fake/docker"),
                                    {{"DOCKER_CONFIG", config.path()}})
                          .scan();
        auto* value = std::get_if<DockerAvailability::Available>(&result.value);
        if (!row.context) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->connection, (DockerConnection{{"--context", *row.context}, *row.context}));
    }
}

TEST(DockerStartHint, NamesWhatStartsTheEngineOnThisPlatform) {
#ifdef __APPLE__
    EXPECT_EQ(DockerScanner::startHint(),
              "Start Docker Desktop (or restore that connection), then choose Scan System. ");
#else
    EXPECT_NE(DockerScanner::startHint().find("systemctl start docker"), std::string::npos);
#endif
}

TEST_F(DockerScannerTest, ProbeAndContainerListingFailures) {
    runner->answer("version", ScriptedRunner::failed("Cannot connect to the Docker daemon\n"));
    EXPECT_EQ(scan({{"DOCKER_HOST", "unix:///gone"}}),
              DockerAvailability::daemonUnavailable(
                  "Docker CLI is installed, but connection 'DOCKER_HOST override' is unavailable. " +
                  DockerScanner::startHint() + "Cannot connect to the Docker daemon"));
    auto second = std::make_shared<ScriptedRunner>();
    second->answer("version", ScriptedRunner::ok("28\n"));
    second->answer("container", ScriptedRunner::failed("boom"));
    EXPECT_EQ(DockerScanner(second, std::make_shared<FixedLocator>("/d"), {{"DOCKER_CONTEXT", "c"}}).scan(),
              DockerAvailability::daemonUnavailable(
                  "Docker connection 'c' responded, but its container inventory failed. boom"));
}

TEST_F(DockerScannerTest, NoContainersMeansEveryImageUnusedAndTagsGroupedAndSorted) {
    daemonAnswers();
    runner->answer("container", ScriptedRunner::ok(""));
    runner->answer("image", ScriptedRunner::ok(imageLine(imageA, "app", "latest", "5MB") + "\n" +
                                               imageLine(imageA, "app", "1.0", "6MB") + "\n" +
                                               imageLine(imageB, "<none>", "<none>") + "\n" +
                                               imageLine(imageA, "app", "latest", "5MB") + "\n"));
    auto result = available();
    ASSERT_EQ(result.images.size(), 2u);
    EXPECT_EQ(result.images[0].tags, (std::vector<std::string>{"app:1.0", "app:latest"}));
    EXPECT_EQ(result.images[0].size, "5MB");
    EXPECT_EQ(result.images[0].usage, DockerImageUsage::unused);
    EXPECT_TRUE(result.images[1].tags.empty());
    DockerImage untagged{result.images[1].imageID, result.images[1].tags, "", DockerImageUsage::unused, {}};
    EXPECT_EQ(untagged.displayName(), "Untagged image");
    EXPECT_EQ(untagged.shortID(), std::string(12, 'b'));
    EXPECT_EQ(result.imageWarning, std::nullopt);
    for (const auto& run : runner->runs()) EXPECT_NE(run.arguments[2], "inspect");
}

TEST_F(DockerScannerTest, UsageFromInspectAndItsChecks) {
    daemonAnswers();
    std::string c1 = hex64('1'), c2 = hex64('2');
    runner->answer("inspect", ScriptedRunner::ok(imageA + "\n" + imageA + "\n"));
    runner->answer("container", ScriptedRunner::ok(containerLine(c1, "web", "Up 2 hours") + "\n" +
                                                   containerLine(c2, "job", "Exited (0) 1 day ago") + "\n"));
    runner->answer("image", ScriptedRunner::ok(imageLine(imageA, "app", "latest") + "\n" +
                                               imageLine(imageB, "db", "1")));
    auto result = available();
    ASSERT_EQ(result.containers.size(), 2u);
    EXPECT_EQ(result.images[0].usage, DockerImageUsage::inUse);
    EXPECT_EQ(result.images[1].usage, DockerImageUsage::unused);
    const std::vector<std::string> inspect{"--context", "desktop", "inspect",  "--type",
                                           "container", "--size",  "--format", "{{.Image}} {{.SizeRw}}",
                                           c1,          c2};
    auto runs = runner->runs();
    EXPECT_EQ(
        std::count_if(runs.begin(), runs.end(), [&](const auto& run) { return run.arguments == inspect; }),
        1);
    DockerContainer up{c1, "web", "", "Up 2 hours", {}}, exited{c2, "job", "", "Exited (0) 1 day ago", {}};
    EXPECT_TRUE(up.isRunning());
    EXPECT_FALSE(exited.isRunning());
}

// What Docker does not state stays unknown rather than becoming 0 B: a container it gives no size
// for, an image's unique part when the disk-usage summary fails, a time it writes some other way.
TEST_F(DockerScannerTest, SizesDockerDoesNotStateStayUnknown) {
    daemonAnswers();
    runner->answer("{{.Id}} {{.Size}} {{.Created}}",
                   ScriptedRunner::ok(imageA + " 5000000 2024-02-29T12:00:00.5+01:00\n" + imageB +
                                      " 7 yesterday\nsha256:short 9 2024-01-01T00:00:00Z\n"));
    runner->answer("df", ScriptedRunner::failed(
                             "Error response from daemon: a disk usage operation is already running"));
    runner->answer("--size", ScriptedRunner::ok(imageA + " <no value>\n"));
    runner->answer("container", ScriptedRunner::ok(containerLine(hex64('1'), "web", "Up 2 hours")));
    runner->answer("image", ScriptedRunner::ok(imageLine(imageA, "app", "latest", "5MB") + "\n" +
                                               imageLine(imageB, "db", "1", "7B")));
    auto result = available();
    ASSERT_EQ(result.containers.size(), 1u);
    EXPECT_EQ(result.containers[0].sizeBytes, std::nullopt);
    EXPECT_EQ(result.images[0].usage, DockerImageUsage::inUse)
        << "the size does not get in the way of the use";
    ASSERT_EQ(result.images.size(), 2u);
    EXPECT_EQ(result.images[0].sizeBytes, 5000000);
    EXPECT_EQ(result.images[0].created, 1709204400);
    EXPECT_EQ(result.images[0].uniqueBytes, std::nullopt);
    EXPECT_EQ(result.images[0].uniqueSizeText(), "5MB")
        << "Docker's own text when the unique part is unknown";
    EXPECT_EQ(result.images[1].sizeBytes, 7);
    EXPECT_EQ(result.images[1].created, std::nullopt);
}

TEST(DockerTime, RfcThreeThreeThreeNineAsDockerWritesIt) {
    struct Row {
        const char* text;
        std::optional<time_t> time;
    } rows[] = {
        {"2023-11-14T22:13:20Z", 1700000000},
        {"2023-11-14T22:13:20.123456789Z", 1700000000},
        {"2023-11-14T23:13:20+01:00", 1700000000},
        {"2023-11-14T17:13:20.5-05:00", 1700000000},
        {"2023-11-14 22:13:20 +0000 UTC", std::nullopt},
        {"2023-11-14T22:13:20", std::nullopt},
        {"2023-13-14T22:13:20Z", std::nullopt},
        {"2023-11-14T22:13:20Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parseDockerTime(row.text), row.time) << row.text;
}

TEST_F(DockerScannerTest, IncompleteInspectMakesUsageUnknown) {
    const std::string warning =
        "Docker returned incomplete container image IDs; image removal is disabled until the next successful "
        "scan.";
    for (const std::string& answer :
         {std::string(""), imageA + "\nsha256:short\n", imageA + "\n" + imageA + "\n" + imageA}) {
        auto local = std::make_shared<ScriptedRunner>();
        local->answer("version", ScriptedRunner::ok("28"));
        local->answer("inspect", ScriptedRunner::ok(answer));
        local->answer("container", ScriptedRunner::ok(containerLine(hex64('1'), "a", "Up") + "\n" +
                                                      containerLine(hex64('2'), "b", "Up")));
        local->answer("image", ScriptedRunner::ok(imageLine(imageA, "app", "latest")));
        auto result = std::get<DockerAvailability::Available>(
            DockerScanner(local, std::make_shared<FixedLocator>("/d"), {{"DOCKER_CONTEXT", "c"}})
                .scan()
                .value);
        EXPECT_EQ(result.images[0].usage, DockerImageUsage::unknown) << answer;
        EXPECT_EQ(result.imageWarning, warning) << answer;
    }
}

TEST_F(DockerScannerTest, UnreadableLinesAreCountedAndWarnedInOrder) {
    daemonAnswers();
    runner->answer("container", ScriptedRunner::ok(containerLine(hex64('1'), "a", "Up") + "\nnot json\n" +
                                                   containerLine(hex64('c').substr(0, 12), "short", "Up") +
                                                   "\n" + std::string(100000, '{') + "\n"));
    runner->answer(
        "image", ScriptedRunner::ok(imageLine(imageA, "app", "1") + "\n" + imageLine("sha256:abc", "x", "y") +
                                    "\n[]\n" + imageLine(hex64('a'), "no", "prefix")));
    auto result = available();
    EXPECT_EQ(result.containers.size(), 1u);
    EXPECT_EQ(result.images[0].usage, DockerImageUsage::unknown);
    EXPECT_EQ(
        result.imageWarning,
        "Ignored 3 malformed image records. Could not read 3 container records; image removal is disabled "
        "until the next successful scan.");
    for (const auto& run : runner->runs()) EXPECT_NE(run.arguments[2], "inspect");

    auto single = std::make_shared<ScriptedRunner>();
    single->answer("version", ScriptedRunner::ok("28"));
    single->answer("container", ScriptedRunner::ok("oops\n"));
    single->answer("image", ScriptedRunner::ok("{}\n"));
    auto one = std::get<DockerAvailability::Available>(
        DockerScanner(single, std::make_shared<FixedLocator>("/d"), {{"DOCKER_CONTEXT", "c"}}).scan().value);
    EXPECT_EQ(one.imageWarning,
              "Ignored 1 malformed image record. Could not read 1 container record; image removal is "
              "disabled until "
              "the next successful scan.");
}

TEST_F(DockerScannerTest, FailedImageListingKeepsContainers) {
    daemonAnswers();
    runner->answer("container", ScriptedRunner::ok(containerLine(hex64('1'), "a", "Up")));
    runner->answer("image", ScriptedRunner::failed("Error response from daemon: server error\n"));
    auto result = available();
    EXPECT_EQ(result.containers.size(), 1u);
    EXPECT_TRUE(result.images.empty());
    EXPECT_EQ(result.imageWarning, "Image inventory failed: Error response from daemon: server error");
}

TEST(DockerImageRemoval, RefusalsRunNothingAndRemovalEndsOptions) {
    auto runner = std::make_shared<ScriptedRunner>();
    DockerImageRemovalService service(runner);
    DockerConnection connection{{"--context", "desktop"}, "desktop"};
    std::string id = "sha256:" + hex64('e');
    const struct {
        std::string id;
        DockerImageUsage usage;
        std::string message;
    } refused[] = {
        {hex64('e'), DockerImageUsage::unused,
         "The selected Docker image ID is invalid; it was not removed."},
        {"sha256:" + std::string(63, 'e'), DockerImageUsage::unused,
         "The selected Docker image ID is invalid; it was not removed."},
        {"sha256:" + std::string(63, 'e') + "g", DockerImageUsage::unused,
         "The selected Docker image ID is invalid; it was not removed."},
        {id, DockerImageUsage::inUse, "Image " + id + " is used by a container; it was not removed."},
        {id, DockerImageUsage::unknown, "Image " + id + " has unknown container usage; it was not removed."},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(service.remove({c.id, {}, "1MB", c.usage, connection}, "/fake/docker"),
                  (DockerImageRemovalResult{false, c.message}));
    }
    EXPECT_TRUE(runner->runs().empty());

    runner->answer("rm", ScriptedRunner::ok("Deleted: " + id + "\n"));
    EXPECT_EQ(service.remove({id, {}, "1MB", DockerImageUsage::unused, connection}, "/fake/docker"),
              (DockerImageRemovalResult{true, "Removed Docker image " + id + "."}));
    auto run = runner->runs().back();
    EXPECT_EQ(run.executable, "/fake/docker");
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"--context", "desktop", "image", "rm", "--", id}));
    EXPECT_EQ(run.timeout, 45.0);

    auto refusing = std::make_shared<ScriptedRunner>();
    refusing->answer("rm", ScriptedRunner::failed("Error: conflict: unable to delete\n"));
    EXPECT_EQ(
        DockerImageRemovalService(refusing).remove({id, {}, "", DockerImageUsage::unused, connection}, "/d"),
        (DockerImageRemovalResult{false,
                                  "Docker refused to remove " + id + ": Error: conflict: unable to delete"}));
}

TEST(DockerExecutableLocator, CandidatesInOrderResolvedThroughLinks) {
    testing::ScratchDirectory dir("locator");
    testing::writeFile(dir / "plain", "", 0644);
    testing::writeFile(dir / "Docker.app/Contents/Resources/bin/docker", "#!/bin/sh\n", 0755);
    symlink((dir / "Docker.app/Contents/Resources/bin/docker").c_str(), (dir / "linked").c_str());
    testing::writeFile(dir / "second", "#!/bin/sh\n", 0755);
    symlink((dir / "plain").c_str(), (dir / "link-to-plain").c_str());
    std::string empty = dir / "empty-home";
    auto fixed = DockerExecutableLocator(empty, {dir / "extra"}, {}).candidatePaths();
    EXPECT_EQ(fixed,
              (std::vector<std::string>{
                  "/usr/local/bin/docker", "/opt/homebrew/bin/docker", empty + "/.local/bin/docker",
                  empty + "/.docker/bin/docker", "/Applications/Docker.app/Contents/Resources/bin/docker",
                  "/usr/bin/docker", "/snap/bin/docker", empty + "/bin/docker", dir / "extra"}));
    auto locate = [](std::vector<std::string> candidates) {
        return DockerExecutableLocator::fromCandidates(std::move(candidates)).locate();
    };
    EXPECT_EQ(locate({dir / "plain", dir / "link-to-plain", dir / "linked", dir / "second"}),
              dir / "Docker.app/Contents/Resources/bin/docker");
    EXPECT_EQ(locate({dir / "second", dir / "linked"}), dir / "second");
    EXPECT_EQ(locate({dir / "plain", dir / "nothing", dir / "link-to-plain"}), std::nullopt);
}

// The root is process-wide: every test that sets it puts it back.
struct RootGuard {
    ~RootGuard() { (void)setSystemRoot("/"); }
};

TEST(DockerExecutableLocator, SearchPathComesLastWithSystemFoldersUnderTheRoot) {
    RootGuard guard;
    testing::ScratchDirectory dir("locator");
    testing::makeDirectories(dir / "root");
    ASSERT_EQ(setSystemRoot(dir / "root"), std::nullopt);
    std::string root = systemRoot(), home = dir / "home";
    auto candidates = DockerExecutableLocator(
                          home, {dir / "extra/docker"},
                          {"/opt/tools/bin", home + "/.npm/bin", "/usr/local/bin", home + "/bin", "/usr/bin"})
                          .candidatePaths();
    EXPECT_EQ(
        candidates,
        (std::vector<std::string>{
            root + "/usr/local/bin/docker", root + "/opt/homebrew/bin/docker", home + "/.local/bin/docker",
            home + "/.docker/bin/docker", root + "/Applications/Docker.app/Contents/Resources/bin/docker",
            root + "/usr/bin/docker", root + "/snap/bin/docker", home + "/bin/docker", dir / "extra/docker",
            root + "/opt/tools/bin/docker", home + "/.npm/bin/docker"}))
        << "folders the fixed list already has are tried once, at their first turn";
}

TEST(DockerExecutableLocator, FindsAClientOnTheSearchPathOnlyWhenNoFixedCandidateServes) {
    RootGuard guard;
    testing::ScratchDirectory dir("locator");
    testing::makeDirectories(dir / "root");
    ASSERT_EQ(setSystemRoot(dir / "root"), std::nullopt);
    std::string root = systemRoot(), home = dir / "home";
    testing::makeDirectories(home + "/empty");
    testing::writeFile(home + "/not-executable/docker", "#!/bin/sh\n", 0644);
    testing::writeFile(home + "/tools/docker", "#!/bin/sh\n", 0755);
    testing::writeFile(root + "/opt/later/docker", "#!/bin/sh\n", 0755);
    std::vector<std::string> searchPath{home + "/empty", home + "/not-executable", home + "/tools",
                                        "/opt/later"};

    EXPECT_EQ(DockerExecutableLocator(home, {}, searchPath).locate(), home + "/tools/docker");
    EXPECT_EQ(DockerExecutableLocator(home, {}, {"/opt/later", home + "/tools"}).locate(),
              root + "/opt/later/docker");
    EXPECT_EQ(DockerExecutableLocator(home, {}, {home + "/empty"}).locate(), std::nullopt);

    testing::writeFile(root + "/snap/bin/docker", "#!/bin/sh\n", 0755);
    EXPECT_EQ(DockerExecutableLocator(home, {}, searchPath).locate(), root + "/snap/bin/docker");
    testing::writeFile(root + "/usr/bin/docker", "#!/bin/sh\n", 0755);
    EXPECT_EQ(DockerExecutableLocator(home, {}, searchPath).locate(), root + "/usr/bin/docker");
}

}  // namespace
}  // namespace tarnwick
