#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnwick {

/// Where this user's tools keep things: the per-user config, data, cache and state folders, the
/// executable search path and the npm global prefix. Worked out from an environment and a home
/// folder alone (it reads ~/.npmrc but runs nothing), so that a test can hand in both.
struct UserLocations {
    std::string home;
    /// $XDG_CONFIG_HOME, default ~/.config; on macOS ~/Library/Application Support.
    std::string configHome;
    /// $XDG_DATA_HOME, default ~/.local/share; on macOS ~/Library/Application Support.
    std::string dataHome;
    /// $XDG_CACHE_HOME, default ~/.cache; on macOS ~/Library/Caches.
    std::string cacheHome;
    /// $XDG_STATE_HOME, default ~/.local/state; on macOS ~/Library/Application Support.
    std::string stateHome;
    /// The absolute entries of $PATH in order, each once, without a trailing "/".
    std::vector<std::string> executableSearchPath;
    /// The folder npm installs global packages under: $NPM_CONFIG_PREFIX, $npm_config_prefix, the
    /// last `prefix=` of ~/.npmrc, else /usr/local. As npm sees it: not under the system root.
    std::string npmPrefix;
    /// The HuggingFace hub cache: $HF_HUB_CACHE, else $HUGGINGFACE_HUB_CACHE, else $HF_HOME/hub, with
    /// HF_HOME defaulting to $XDG_CACHE_HOME/huggingface (~/.cache/huggingface), as the hub library
    /// reads them on every platform. A leading "~" in a value is the home; empty or relative values
    /// are ignored.
    std::string huggingFaceHubCache;
    /// HuggingFace's Xet chunk cache: $HF_XET_CACHE, else $HF_HOME/xet, else
    /// $XDG_CACHE_HOME/huggingface/xet (~/.cache/huggingface/xet), as the Xet client reads them.
    std::string huggingFaceXetCache;
    /// llama.cpp's download cache: $LLAMA_CACHE, else llama.cpp in the cache folder.
    std::string llamaCppCache;
    /// PyTorch's folder: $TORCH_HOME, else $XDG_CACHE_HOME/torch (~/.cache/torch), on every platform.
    std::string torchHome;
    /// Whisper's model folder: $XDG_CACHE_HOME/whisper (~/.cache/whisper), on every platform.
    std::string whisperCache;
    /// Ollama's model store: $OLLAMA_MODELS (trimmed of spaces and quotes, as Ollama reads it) when
    /// absolute, else ~/.ollama/models.
    std::string ollamaModels;
    /// $OLLAMA_HOST as Ollama reads it; empty when unset. Set, `ollama` talks to that server.
    std::string ollamaHost;
    /// The llm tool's own folder: $LLM_USER_PATH when absolute ("~" is the home), else
    /// io.datasette.llm in the config folder, as llm finds it.
    std::string llmUserPath;

    /// The locations for `environment` and `home`. XDG values that are empty or relative are
    /// ignored; on macOS the XDG variables are not consulted at all, as native tools do.
    [[nodiscard]] static UserLocations fromEnvironment(const std::map<std::string, std::string>& environment,
                                                       const std::string& home);
    /// This process's locations, worked out once, on first use (thread safe).
    [[nodiscard]] static const UserLocations& current();

    bool operator==(const UserLocations&) const = default;
};

/// A catalogue location made concrete: a leading "~" becomes the home; a leading "$XDG_CONFIG_HOME",
/// "$XDG_DATA_HOME", "$XDG_CACHE_HOME" or "$XDG_STATE_HOME" (followed by "/" or nothing) that
/// folder; "$LLM_USER_PATH" llm's folder and "$NPM_PREFIX" the npm prefix, each under the system root
/// unless it lies in the home (or, for llm's, the config folder); any other absolute path goes under the
/// system root; anything else is returned unchanged.
[[nodiscard]] std::string expandLocation(const std::string& path, const UserLocations& locations);
/// `expandLocation` with this process's locations.
[[nodiscard]] std::string expandPath(const std::string& path);

/// The glob pattern that finds what `rulePath` (which holds a wildcard) names, given `expanded`, its
/// expansion: whatever the expander put in place of the leading "~", placeholder or system root is
/// escaped, so only the rule's own text is a pattern and a "*" in the home matches only itself.
[[nodiscard]] std::string locationPattern(const std::string& rulePath, const std::string& expanded);

}  // namespace tarnwick
