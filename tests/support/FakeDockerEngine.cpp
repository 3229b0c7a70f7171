#include "support/FakeDockerEngine.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/ScratchHome.h"

extern char** environ;

namespace tarnwick::testing {

namespace {
const std::string kA = "sha256:" + std::string(64, 'a'), kB = "sha256:" + std::string(64, 'b'),
                  kC = "sha256:" + std::string(64, 'c'), kD = "sha256:" + std::string(64, 'd');

std::string container(char id, const std::string& name, const std::string& image, const std::string& imageID,
                      const std::string& state, const std::string& status, long written) {
    return R"({"Id":")" + std::string(64, id) + R"(","Names":["/)" + name + R"("],"Image":")" + image +
           R"(","ImageID":")" + imageID + R"(","Command":"run","Created":1700000000,"State":")" + state +
           R"(","Status":")" + status + R"(","SizeRw":)" + std::to_string(written) + R"(,"SizeRootFs":)" +
           std::to_string(written + 72800000) +
           R"(,"Ports":[],"Labels":{},"Mounts":[],"NetworkSettings":{"Networks":{}},"HostConfig":{}})";
}

std::string image(const std::string& id, const std::string& tags, long size, long shared) {
    return R"({"Id":")" + id + R"(","Shared":)" + std::to_string(shared) + R"(,"RepoTags":)" + tags +
           R"(,"RepoDigests":[],"Created":1700000000,"Size":)" + std::to_string(size) +
           R"(,"SharedSize":-1,"Labels":{},"Containers":-1,"ParentId":""})";
}

}  // namespace

std::string fakeEngineState(const std::string& fail) {
    return R"({"containers":[)" + container('1', "web", "app:latest", kA, "running", "Up 2 hours", 12345) +
           "," + container('2', "job", "app:latest", kA, "exited", "Exited (0) 3 hours ago", 0) + "," +
           container('3', "db", "postgres:16", kB, "running", "Up 5 minutes", 10310000) + R"(],"images":[)" +
           image(kA, R"(["app:latest","app:1.0"])", 72800000, 3000000) + "," +
           image(kB, R"(["postgres:16"])", 431000000, 0) + "," + image(kC, "[]", 1200000, 0) + "," +
           image(kD, R"(["tool:2"])", 5000000, 3000000) + R"(],"fail":[)" + fail + "]}";
}

FakeDockerEngine::FakeDockerEngine(const std::string& folder, const std::string& stateJson)
    : socket_(folder + "/engine.sock") {
    std::string state = folder + "/engine-state.json";
    writeFile(state, stateJson);
    std::string script = TARNWICK_FAKE_DOCKER_ENGINE;
    std::vector<std::string> arguments{"python3", script, socket_, state};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) return;
    for (int i = 0; i < 500; ++i) {
        struct stat info;
        if (stat(socket_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            started_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

FakeDockerEngine::~FakeDockerEngine() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
}

std::optional<std::string> FakeDockerEngine::realClient() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/docker";
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

}  // namespace tarnwick::testing
