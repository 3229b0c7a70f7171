#include "support/PlantedModelStores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "support/ScratchHome.h"

namespace tarnwick::testing {

namespace {

void setTimes(const std::string& path, long accessAge, long modifyAge) {
    std::time_t now = std::time(nullptr);
    struct timespec times[2];
    times[0].tv_sec = now - accessAge;
    times[0].tv_nsec = 0;
    times[1].tv_sec = now - modifyAge;
    times[1].tv_nsec = 0;
    if (modifyAge < 0) times[1].tv_nsec = UTIME_OMIT;
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("utimensat failed: " + path);
    }
}

}  // namespace

std::string sha256sum(const std::string& contents) {
    ScratchDirectory scratch("digest");
    writeFile(scratch / "input", contents);
    std::string command = "sha256sum '" + scratch / "input" + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run sha256sum");
    std::array<char, 128> line{};
    std::string text = fgets(line.data(), line.size(), pipe) != nullptr ? line.data() : "";
    pclose(pipe);
    return text.substr(0, 64);
}

void backdate(const std::string& path, long ageSeconds) { setTimes(path, ageSeconds, ageSeconds); }

void touchAccess(const std::string& path, long ageSeconds) { setTimes(path, ageSeconds, -1); }

std::string PlantedOllamaStore::blob(const std::string& contents) {
    std::string digest = sha256sum(contents);
    writeFile(blobPath(digest), contents);
    backdate(blobPath(digest), 86400);
    return digest;
}

std::string PlantedOllamaStore::manifest(const std::string& model, const std::string& tag,
                                         const std::string& config, const std::vector<std::string>& layers) {
    return manifestAt("registry.ollama.ai/library/" + model + "/" + tag, config, layers);
}

std::string PlantedOllamaStore::manifestAt(const std::string& relative, const std::string& config,
                                           const std::vector<std::string>& layers) {
    auto entry = [this](const std::string& digest) {
        auto size =
            std::filesystem::exists(blobPath(digest)) ? std::filesystem::file_size(blobPath(digest)) : 0;
        return std::string("{\"mediaType\":\"application/vnd.ollama.image.model\",\"digest\":\"sha256:")
            .append(digest)
            .append("\",\"size\":")
            .append(std::to_string(size))
            .append("}");
    };
    std::string text = "{\"schemaVersion\":2,\"config\":" + entry(config) + ",\"layers\":[";
    for (size_t i = 0; i < layers.size(); ++i) {
        if (i > 0) text += ",";
        text += entry(layers[i]);
    }
    text += "]}";
    std::string path = folder_ + "/manifests/" + relative;
    writeFile(path, text);
    return path;
}

void PlantedHubRepository::file(const std::string& revision, const std::string& file, const std::string& name,
                                const std::string& contents) {
    if (!std::filesystem::exists(blobPath(name))) {
        writeFile(blobPath(name), contents);
        backdate(blobPath(name), 86400);
    }
    std::string link = snapshot(revision) + "/" + file;
    makeDirectories(std::filesystem::path(link).parent_path().string());
    // As the hub writes it: relative, one "../" more per folder the file lies below the snapshot.
    std::string target;
    for (char c : file) {
        if (c == '/') target += "../";
    }
    target += "../../blobs/" + name;
    if (symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink failed: " + link);
}

void PlantedHubRepository::ref(const std::string& name, const std::string& revision) {
    writeFile(folder_ + "/refs/" + name, revision);
}

}  // namespace tarnwick::testing
