#include "platform/UserLocations.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/Environment.h"
#include "platform/Glob.h"
#include "platform/HomeDirectory.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

// Debian's npm (and a Node installed from nodejs.org into /usr/local) puts global packages here;
// distributions that use /usr instead say so in the user's or npm's own configuration.
constexpr const char* kDefaultNpmPrefix = "/usr/local";

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool isAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool isInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || folder == "/") return false;
    return isSameOrInside(path, folder);
}

std::optional<std::string> lookup(const std::map<std::string, std::string>& environment,
                                  const std::string& name) {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

std::string tildeExpanded(std::string_view value, const std::string& home) {
    if (value == "~" || startsWith(value, "~/")) return home + std::string(value.substr(1));
    return std::string(value);
}

// "${NAME}" replaced from the environment, the way npm reads its configuration; none when a named
// variable is missing, since npm refuses such a file.
std::optional<std::string> environmentSubstituted(std::string_view value,
                                                  const std::map<std::string, std::string>& environment) {
    std::string result;
    while (true) {
        size_t open = value.find("${");
        if (open == std::string_view::npos) break;
        size_t close = value.find('}', open + 2);
        if (close == std::string_view::npos) break;
        auto replacement = lookup(environment, std::string(value.substr(open + 2, close - open - 2)));
        if (!replacement) return std::nullopt;
        result += value.substr(0, open);
        result += *replacement;
        value.remove_prefix(close + 1);
    }
    result += value;
    return result;
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The last usable `prefix=` of the user's npmrc, made absolute.
std::optional<std::string> npmrcPrefix(const std::map<std::string, std::string>& environment,
                                       const std::string& home) {
    std::ifstream file(home + "/.npmrc");
    std::optional<std::string> prefix;
    std::string line;
    while (std::getline(file, line)) {
        std::string_view text = trimWhitespace(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        size_t equals = text.find('=');
        if (equals == std::string_view::npos || trimWhitespace(text.substr(0, equals)) != "prefix") continue;
        auto value = environmentSubstituted(unquoted(trimWhitespace(text.substr(equals + 1))), environment);
        if (!value) continue;
        std::string path = tildeExpanded(*value, home);
        if (isAbsolute(path)) prefix = withoutTrailingSlashes(path);
    }
    return prefix;
}

std::string npmPrefixFor(const std::map<std::string, std::string>& environment, const std::string& home) {
    for (const char* name : {"NPM_CONFIG_PREFIX", "npm_config_prefix"}) {
        auto value = lookup(environment, name);
        if (!value) continue;
        std::string path = tildeExpanded(*value, home);
        if (isAbsolute(path)) return withoutTrailingSlashes(path);
    }
    if (auto configured = npmrcPrefix(environment, home)) return *configured;
    return kDefaultNpmPrefix;
}

std::vector<std::string> searchPathOf(const std::map<std::string, std::string>& environment) {
    std::vector<std::string> entries;
    const std::string path = lookup(environment, "PATH").value_or("");
    std::string_view rest = path;
    while (true) {
        size_t colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        if (isAbsolute(entry)) {
            std::string folder = withoutTrailingSlashes(std::string(entry));
            if (std::find(entries.begin(), entries.end(), folder) == entries.end()) entries.push_back(folder);
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return entries;
}

// An absolute folder named by a variable, "~" expanded; none for an unset, empty or relative value.
std::optional<std::string> folderVariable(const std::map<std::string, std::string>& environment,
                                          const std::string& name, const std::string& home) {
    auto value = lookup(environment, name);
    if (!value) return std::nullopt;
    std::string path = tildeExpanded(*value, home);
    if (!isAbsolute(path)) return std::nullopt;
    return withoutTrailingSlashes(path);
}

// The hub library reads XDG_CACHE_HOME on macOS too, and never uses ~/Library/Caches.
std::string huggingFaceHubCacheFor(const std::map<std::string, std::string>& environment,
                                   const std::string& home) {
    for (const char* name : {"HF_HUB_CACHE", "HUGGINGFACE_HUB_CACHE"}) {
        if (auto folder = folderVariable(environment, name, home)) return *folder;
    }
    if (auto hfHome = folderVariable(environment, "HF_HOME", home)) return *hfHome + "/hub";
    auto cache = lookup(environment, "XDG_CACHE_HOME");
    std::string cacheHome = cache && isAbsolute(*cache) ? withoutTrailingSlashes(*cache) : home + "/.cache";
    return (cacheHome == "/" ? std::string() : cacheHome) + "/huggingface/hub";
}

// Python's and the Xet client's own reading of XDG_CACHE_HOME, on every platform.
std::string portableCacheHome(const std::map<std::string, std::string>& environment,
                              const std::string& home) {
    auto cache = lookup(environment, "XDG_CACHE_HOME");
    return cache && isAbsolute(*cache) ? withoutTrailingSlashes(*cache) : home + "/.cache";
}

std::string huggingFaceXetCacheFor(const std::map<std::string, std::string>& environment,
                                   const std::string& home) {
    if (auto folder = folderVariable(environment, "HF_XET_CACHE", home)) return *folder;
    if (auto hfHome = folderVariable(environment, "HF_HOME", home)) return *hfHome + "/xet";
    return portableCacheHome(environment, home) + "/huggingface/xet";
}

// Ollama trims spaces and then quotes from its variables, and expands nothing.
std::string ollamaVariable(const std::map<std::string, std::string>& environment, const std::string& name) {
    const std::string raw = lookup(environment, name).value_or("");
    std::string_view value = trimWhitespace(raw);
    while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
    return std::string(value);
}

std::string ollamaModelsFor(const std::map<std::string, std::string>& environment, const std::string& home) {
    std::string configured = ollamaVariable(environment, "OLLAMA_MODELS");
    if (isAbsolute(configured)) return withoutTrailingSlashes(configured);
    return home + "/.ollama/models";
}

#ifndef __APPLE__
// An XDG base folder: the variable when it holds an absolute path, else the home-relative default.
std::string xdgFolder(const std::map<std::string, std::string>& environment, const std::string& name,
                      const std::string& home, std::string_view fallback) {
    auto value = lookup(environment, name);
    if (value && isAbsolute(*value)) return withoutTrailingSlashes(*value);
    return home + "/" + std::string(fallback);
}
#endif

}  // namespace

UserLocations UserLocations::fromEnvironment(const std::map<std::string, std::string>& environment,
                                             const std::string& home) {
    UserLocations locations;
    locations.home = withoutTrailingSlashes(home);
    const std::string base = locations.home == "/" ? std::string() : locations.home;
#ifdef __APPLE__
    locations.configHome = base + "/Library/Application Support";
    locations.dataHome = base + "/Library/Application Support";
    locations.cacheHome = base + "/Library/Caches";
    locations.stateHome = base + "/Library/Application Support";
#else
    locations.configHome = xdgFolder(environment, "XDG_CONFIG_HOME", base, ".config");
    locations.dataHome = xdgFolder(environment, "XDG_DATA_HOME", base, ".local/share");
    locations.cacheHome = xdgFolder(environment, "XDG_CACHE_HOME", base, ".cache");
    locations.stateHome = xdgFolder(environment, "XDG_STATE_HOME", base, ".local/state");
#endif
    locations.executableSearchPath = searchPathOf(environment);
    locations.npmPrefix = npmPrefixFor(environment, base);
    locations.huggingFaceHubCache = huggingFaceHubCacheFor(environment, base);
    locations.ollamaModels = ollamaModelsFor(environment, base);
    locations.huggingFaceXetCache = huggingFaceXetCacheFor(environment, base);
    auto llamaCache = folderVariable(environment, "LLAMA_CACHE", base);
    locations.llamaCppCache = llamaCache ? *llamaCache : locations.cacheHome + "/llama.cpp";
    auto torchHome = folderVariable(environment, "TORCH_HOME", base);
    locations.torchHome = torchHome ? *torchHome : portableCacheHome(environment, base) + "/torch";
    locations.whisperCache = portableCacheHome(environment, base) + "/whisper";
    locations.ollamaHost = ollamaVariable(environment, "OLLAMA_HOST");
    auto llmFolder = folderVariable(environment, "LLM_USER_PATH", base);
    locations.llmUserPath = llmFolder ? *llmFolder : locations.configHome + "/io.datasette.llm";
    return locations;
}

const UserLocations& UserLocations::current() {
    static const UserLocations locations = fromEnvironment(processEnvironment(), homeDirectory());
    return locations;
}

std::string expandLocation(const std::string& path, const UserLocations& locations) {
    if (path.empty()) return path;
    if (path[0] == '~') return locations.home + path.substr(1);
    if (path[0] == '/') return underSystemRoot(path);
    if (path[0] != '$') return path;
    const std::string npmPrefix = isInside(locations.npmPrefix, locations.home)
                                      ? locations.npmPrefix
                                      : underSystemRoot(locations.npmPrefix);
    // What a variable names outside the home is a system location, under the root like every other.
    const std::string llmUserPath = isInside(locations.llmUserPath, locations.home) ||
                                            isInside(locations.llmUserPath, locations.configHome)
                                        ? locations.llmUserPath
                                        : underSystemRoot(locations.llmUserPath);
    const std::array<std::pair<std::string_view, const std::string*>, 6> placeholders{{
        {"$XDG_CONFIG_HOME", &locations.configHome},
        {"$XDG_DATA_HOME", &locations.dataHome},
        {"$XDG_CACHE_HOME", &locations.cacheHome},
        {"$XDG_STATE_HOME", &locations.stateHome},
        {"$NPM_PREFIX", &npmPrefix},
        {"$LLM_USER_PATH", &llmUserPath},
    }};
    for (const auto& [name, folder] : placeholders) {
        if (!startsWith(path, name)) continue;
        if (path.size() > name.size() && path[name.size()] != '/') continue;
        return *folder + path.substr(name.size());
    }
    return path;
}

std::string locationPattern(const std::string& rulePath, const std::string& expanded) {
    std::string_view ruleText(rulePath);
    if (!ruleText.empty() && ruleText[0] == '~') {
        ruleText.remove_prefix(1);
    } else if (!ruleText.empty() && ruleText[0] == '$') {
        ruleText.remove_prefix(std::min(ruleText.find('/'), ruleText.size()));
    }
    bool endsWithRuleText =
        expanded.size() >= ruleText.size() &&
        expanded.compare(expanded.size() - ruleText.size(), ruleText.size(), ruleText) == 0;
    if (!endsWithRuleText) return globEscaped(expanded);
    return globEscaped(std::string_view(expanded).substr(0, expanded.size() - ruleText.size())) +
           std::string(ruleText);
}

std::string expandPath(const std::string& path) { return expandLocation(path, UserLocations::current()); }

}  // namespace tarnwick
