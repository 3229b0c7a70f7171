#include "models/ModelDiscovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

#include "models/FolderSize.h"
#include "models/OllamaManifestSizer.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

bool itemExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A shallow listing in the order the system returns it, hidden entries included.
std::optional<std::vector<std::string>> listFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::vector<LocalModel> ModelDiscovery::scanOllamaModels() const {
    std::vector<LocalModel> models;
    std::string root = expandPath_(kOllamaRoot);
    if (!itemExists(root)) return models;
    log_("Scanning Ollama models...");
    auto names = listFolder(root);
    if (!names) return models;
    for (const auto& model : *names) {
        auto tags = listFolder(root + "/" + model);
        if (!tags) continue;
        for (const auto& tag : *tags) {
            std::string manifest = root + "/" + model + "/" + tag;
            int64_t size = OllamaManifestSizer::size(manifest).value_or(0);
            models.push_back({model + ":" + tag, kOllamaSource, size, manifest, false});
        }
    }
    return models;
}

std::string ModelDiscovery::huggingFaceName(const std::string& folderName) {
    return replaceAll(replaceAll(folderName, "models--", ""), "--", "/");
}

std::vector<LocalModel> ModelDiscovery::scanHuggingFaceModels() const {
    std::vector<LocalModel> models;
    std::string root = expandPath_(kHuggingFaceRoot);
    if (!itemExists(root)) return models;
    log_("Scanning HuggingFace models...");
    auto names = listFolder(root);
    if (!names) return models;
    for (const auto& entry : *names) {
        if (!startsWith(entry, "models--")) continue;
        std::string path = root + "/" + entry;
        models.push_back({huggingFaceName(entry), kHuggingFaceSource, getFolderSize(path), path, false});
    }
    return models;
}

std::vector<LocalModel> ModelDiscovery::scanLMStudioModels() const {
    std::vector<LocalModel> models;
    for (const char* location : kLMStudioRoots) {
        std::string root = expandPath_(location);
        if (!itemExists(root)) continue;
        log_("Scanning LM Studio models...");
        auto found = scanGGUFRecursively(root, root);
        models.insert(models.end(), found.begin(), found.end());
    }
    return models;
}

std::vector<LocalModel> ModelDiscovery::scanGGUFRecursively(const std::string& folder,
                                                            const std::string& rootFolder) {
    std::vector<LocalModel> models;
    struct Level {
        std::string folder;
        std::vector<std::string> names;
        size_t next = 0;
    };
    // An explicit stack keeps the listing order of a recursive search without its depth limit.
    std::vector<Level> stack;
    if (auto names = listFolder(folder)) stack.push_back({folder, std::move(*names)});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.names.size()) {
            stack.pop_back();
            continue;
        }
        std::string path = level.folder + "/" + level.names[level.next++];
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
        if (S_ISDIR(info.st_mode)) {
            if (auto names = listFolder(path)) stack.push_back({path, std::move(*names)});
            continue;
        }
        if (!endsWith(path, ".gguf")) continue;
        std::string name = replaceAll(path, rootFolder + "/", "");
        models.push_back({name, kLMStudioSource, static_cast<int64_t>(info.st_size), path, false});
    }
    return models;
}

}  // namespace tarnwick
