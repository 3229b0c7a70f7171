#include "docker/DockerClientContext.h"

#include <sys/stat.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/SmallFile.h"
#include "platform/SystemError.h"

namespace tarnwick {

namespace {

constexpr size_t kConfigLimit = 1 << 20;
constexpr const char* kDefaultContext = "default";

ConfiguredDockerContext unresolved(const std::string& problem) { return {std::nullopt, problem}; }

}  // namespace

std::string dockerConfigFolder(const std::optional<std::string>& dockerConfig, const std::string& home) {
    if (dockerConfig && !dockerConfig->empty()) return *dockerConfig;
    return home + "/.docker";
}

ConfiguredDockerContext configuredDockerContext(const std::string& configFolder) {
    const std::string path = configFolder + "/config.json";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {kDefaultContext, ""};
        return unresolved(path + ": " + systemErrorDescription(errno));
    }
    auto text = readSmallRegularFile(path, kConfigLimit);
    if (!text) return unresolved(path + ": cannot be read as a file of at most 1 MiB");
    nlohmann::json config = nlohmann::json::parse(*text, nullptr, false);
    if (config.is_discarded() || !config.is_object()) return unresolved(path + ": not a JSON object");
    auto current = config.find("currentContext");
    if (current == config.end() || current->is_null()) return {kDefaultContext, ""};
    if (!current->is_string()) return unresolved(path + ": currentContext is not text");
    const auto& name = current->get_ref<const std::string&>();
    return {name.empty() ? std::string(kDefaultContext) : name, ""};
}

}  // namespace tarnwick
