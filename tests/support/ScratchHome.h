#pragma once

#include <string>

namespace tarnwick::testing {

/// Environment variables that move a location of the tool (XDG folders, the npm prefix, model
/// stores, the Docker connection) away from HOME; unset for every test and every child.
inline constexpr const char* kLocationVariables[] = {
    "XDG_CONFIG_HOME",   "XDG_DATA_HOME",     "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
    "NPM_CONFIG_PREFIX", "npm_config_prefix", "HF_HOME",        "HF_HUB_CACHE",   "HUGGINGFACE_HUB_CACHE",
    "OLLAMA_MODELS",     "OLLAMA_HOST",       "LLM_USER_PATH",  "DOCKER_HOST",    "DOCKER_CONTEXT",
    "DOCKER_CONFIG",     "NVM_DIR",           "FNM_DIR",        "VOLTA_HOME",     "PNPM_HOME",
    "BUN_INSTALL",
};

/// The temporary HOME every test runs under, made by the test main before any test.
[[nodiscard]] const std::string& scratchHome();

/// A fresh directory inside the scratch home, removed when the object goes away.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix = "case");
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    /// path() + "/" + relative
    [[nodiscard]] std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

/// Creates a file (and its parent directories) holding `contents`, with the given mode.
void writeFile(const std::string& path, const std::string& contents = "", unsigned mode = 0644);
/// What the file at `path` holds; empty when it cannot be read.
[[nodiscard]] std::string fileText(const std::string& path);
/// Creates a directory and its parents.
void makeDirectories(const std::string& path);
/// Removes a directory tree without following links (test cleanup only).
void removeTree(const std::string& path);

}  // namespace tarnwick::testing
