#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {

/// The fake Docker Engine API (fake_docker_engine.py) serving `stateJson` on a Unix socket in a
/// scratch folder, for as long as the object lives.
class FakeDockerEngine {
public:
    FakeDockerEngine(const std::string& folder, const std::string& stateJson);
    ~FakeDockerEngine();
    FakeDockerEngine(const FakeDockerEngine&) = delete;
    FakeDockerEngine& operator=(const FakeDockerEngine&) = delete;

    [[nodiscard]] bool started() const { return started_; }
    /// "unix://" + the socket path, for DOCKER_HOST.
    [[nodiscard]] std::string host() const { return "unix://" + socket_; }

    /// The real docker client of this machine, if it has one (looked up on PATH).
    [[nodiscard]] static std::optional<std::string> realClient();

private:
    std::string socket_;
    pid_t pid_ = -1;
    bool started_ = false;
};

/// Three containers (two running; web wrote 12345 bytes, job none, db 10310000) and four images:
/// sha256:aaa… tagged app:latest and app:1.0 and used twice (72.8 MB, 3 MB of it shared with tool:2),
/// sha256:bbb… postgres:16 used once (431 MB), sha256:ccc… untagged (1.2 MB) and sha256:ddd…
/// tool:2 (5 MB, 3 MB shared) unused. `fail` lists engine failures: "images" (500 on the listing), "remove"
/// (refuses removal).
[[nodiscard]] std::string fakeEngineState(const std::string& fail = "");

}  // namespace tarnwick::testing
