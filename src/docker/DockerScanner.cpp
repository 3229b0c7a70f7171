#include "docker/DockerScanner.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "docker/DockerIdentifiers.h"
#include "platform/Environment.h"
#include "platform/Text.h"


namespace tarnwick {

namespace {

constexpr double kContextTimeout = 5, kProbeTimeout = 8, kListTimeout = 10;

struct ImageLine {
    std::string id, repository, tag, size;
};

std::optional<std::string> nonemptyString(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<nlohmann::json> objectLine(const std::string& line) {
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::optional<DockerContainer> readContainer(const std::string& line, const DockerConnection& connection) {
    auto object = objectLine(line);
    if (!object) return std::nullopt;
    auto id = nonemptyString(*object, "ID");
    auto names = nonemptyString(*object, "Names");
    auto image = nonemptyString(*object, "Image");
    auto status = nonemptyString(*object, "Status");
    if (!id || !isFullContainerID(*id) || !names || !image || !status) return std::nullopt;
    return DockerContainer{*id, *names, *image, *status, connection};
}

std::optional<ImageLine> readImage(const std::string& line) {
    auto object = objectLine(line);
    if (!object) return std::nullopt;
    auto id = nonemptyString(*object, "ID");
    auto repository = nonemptyString(*object, "Repository");
    auto tag = nonemptyString(*object, "Tag");
    auto size = nonemptyString(*object, "Size");
    if (!id || !isFullImageID(*id) || !repository || !tag || !size) return std::nullopt;
    return ImageLine{*id, *repository, *tag, *size};
}

std::string plural(size_t count) { return count == 1 ? "" : "s"; }

std::optional<std::string> environmentValue(const DockerScanner::Environment& environment, const char* key) {
    auto found = environment.find(key);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

std::vector<std::string> withConnection(const DockerConnection& connection, std::vector<std::string> arguments) {
    std::vector<std::string> full = connection.arguments;
    full.insert(full.end(), arguments.begin(), arguments.end());
    return full;
}

}  // namespace

DockerScanner::DockerScanner(std::shared_ptr<const CommandExecuting> commands,
                             std::shared_ptr<const DockerExecutableLocating> locator, Environment environment)
    : commands_(std::move(commands)), locator_(std::move(locator)), environment_(std::move(environment)) {}

DockerScanner::Environment DockerScanner::processEnvironment() { return tarnwick::processEnvironment(); }

std::vector<std::string> DockerScanner::nonemptyLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        auto line = trimWhitespace(std::string_view(text).substr(start, end - start));
        if (!line.empty()) lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

DockerAvailability DockerScanner::scan() const {
    auto executable = locator_->locate();
    if (!executable) return DockerAvailability::missingCLI();

    DockerConnection connection;
    if (auto context = environmentValue(environment_, "DOCKER_CONTEXT")) {
        connection = {{"--context", *context}, *context};
    } else if (auto host = environmentValue(environment_, "DOCKER_HOST")) {
        connection = {{"--host", *host}, "DOCKER_HOST override"};
    } else {
        auto shown = commands_->run(*executable, {"context", "show"}, kContextTimeout);
        if (!shown.succeeded()) {
            return DockerAvailability::daemonUnavailable(
                "Docker CLI is installed, but its active context could not be resolved. " + shown.diagnostic());
        }
        std::string name(trimWhitespace(shown.stdoutText));
        if (name.empty()) {
            return DockerAvailability::daemonUnavailable(
                "Docker CLI is installed, but it returned an empty active context.");
        }
        connection = {{"--context", name}, name};
    }

    auto probe = commands_->run(*executable, withConnection(connection, {"version", "--format", "{{.Server.Version}}"}),
                                kProbeTimeout);
    if (!probe.succeeded()) {
        return DockerAvailability::daemonUnavailable(
            "Docker CLI is installed, but connection '" + connection.displayName +
            "' is unavailable. Start Docker Desktop (or restore that connection), then choose Scan System. " +
            probe.diagnostic());
    }

    auto listed = commands_->run(
        *executable, withConnection(connection, {"container", "ls", "-a", "--no-trunc", "--format", "{{json .}}"}),
        kListTimeout);
    if (!listed.succeeded()) {
        return DockerAvailability::daemonUnavailable("Docker connection '" + connection.displayName +
                                                     "' responded, but its container inventory failed. " +
                                                     listed.diagnostic());
    }
    std::vector<DockerContainer> containers;
    size_t unreadableContainers = 0;
    for (const auto& line : nonemptyLines(listed.stdoutText)) {
        if (auto record = readContainer(line, connection)) {
            containers.push_back(std::move(*record));
        } else {
            ++unreadableContainers;
        }
    }

    auto images = commands_->run(
        *executable, withConnection(connection, {"image", "ls", "--no-trunc", "--format", "{{json .}}"}), kListTimeout);
    if (!images.succeeded()) {
        return DockerAvailability::available(connection, containers, {},
                                             "Image inventory failed: " + images.diagnostic());
    }
    std::vector<ImageLine> imageLines;
    size_t unreadableImages = 0;
    for (const auto& line : nonemptyLines(images.stdoutText)) {
        if (auto image = readImage(line)) {
            imageLines.push_back(std::move(*image));
        } else {
            ++unreadableImages;
        }
    }

    std::vector<std::string> warnings;
    if (unreadableImages > 0) {
        warnings.push_back("Ignored " + std::to_string(unreadableImages) + " malformed image record" +
                           plural(unreadableImages) + ".");
    }
    if (unreadableContainers > 0) {
        warnings.push_back("Could not read " + std::to_string(unreadableContainers) + " container record" +
                           plural(unreadableContainers) + "; image removal is disabled until the next successful scan.");
    }

    bool usageKnown = false;
    std::set<std::string> usedImages;
    if (unreadableContainers == 0 && containers.empty()) {
        usageKnown = true;
    } else if (unreadableContainers == 0) {
        std::vector<std::string> arguments{"inspect", "--type", "container", "--format", "{{.Image}}"};
        for (const auto& container : containers) arguments.push_back(container.id);
        auto inspected = commands_->run(*executable, withConnection(connection, arguments), kListTimeout);
        if (!inspected.succeeded()) {
            warnings.push_back(
                "Could not determine which images are in use; removal is disabled until the next successful scan.");
        } else {
            auto lines = nonemptyLines(inspected.stdoutText);
            bool complete = lines.size() == containers.size() &&
                            std::all_of(lines.begin(), lines.end(), [](auto& l) { return isFullImageID(l); });
            if (complete) {
                usageKnown = true;
                usedImages.insert(lines.begin(), lines.end());
            } else {
                warnings.push_back(
                    "Docker returned incomplete container image IDs; image removal is disabled until the next "
                    "successful scan.");
            }
        }
    }

    std::vector<DockerImage> records;
    std::vector<std::set<std::string>> names;
    for (const auto& line : imageLines) {
        auto existing = std::find_if(records.begin(), records.end(), [&](auto& r) { return r.imageID == line.id; });
        size_t index = static_cast<size_t>(existing - records.begin());
        if (existing == records.end()) {
            DockerImageUsage usage = !usageKnown              ? DockerImageUsage::unknown
                                     : usedImages.count(line.id) ? DockerImageUsage::inUse
                                                                 : DockerImageUsage::unused;
            records.push_back({line.id, {}, line.size, usage, connection});
            names.emplace_back();
        }
        if (line.repository != "<none>" && line.tag != "<none>") names[index].insert(line.repository + ":" + line.tag);
    }
    for (size_t i = 0; i < records.size(); ++i) records[i].tags.assign(names[i].begin(), names[i].end());

    std::optional<std::string> warning;
    if (!warnings.empty()) warning = joinStrings(warnings, " ");
    return DockerAvailability::available(connection, containers, records, warning);
}

}  // namespace tarnwick
