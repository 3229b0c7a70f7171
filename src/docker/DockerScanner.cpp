#include "docker/DockerScanner.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <set>
#include <variant>

#include "docker/DockerClientContext.h"
#include "docker/DockerIdentifiers.h"
#include "docker/DockerSizeText.h"
#include "docker/DockerSizes.h"
#include "platform/Concurrently.h"
#include "platform/Environment.h"
#include "platform/HomeDirectory.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr double kContextTimeout = 5, kProbeTimeout = 8, kListTimeout = 10;

// What brings a connection back, in the words of the platform.
#ifdef __APPLE__
constexpr const char* kStartHint =
    "Start Docker Desktop (or restore that connection), then choose Scan System. ";
#else
constexpr const char* kStartHint =
    "Start the docker service (systemctl start docker) or Docker Desktop (or restore that connection), then "
    "choose "
    "Scan System. ";
#endif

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

std::vector<std::string> withConnection(const DockerConnection& connection,
                                        std::vector<std::string> arguments) {
    std::vector<std::string> full = connection.arguments;
    full.insert(full.end(), arguments.begin(), arguments.end());
    return full;
}

// The client at one connection: every command starts with the connection's arguments.
struct ConnectedClient {
    const CommandExecuting& commands;
    std::string executable;
    DockerConnection connection;

    [[nodiscard]] CommandResult run(std::vector<std::string> arguments, double timeout) const {
        return commands.run(executable, withConnection(connection, std::move(arguments)), timeout);
    }
};

// The connection the environment names, else the client's active context; or why there is none.
std::variant<DockerConnection, std::string> resolveConnection(const DockerScanner::Environment& environment,
                                                              const CommandExecuting& commands,
                                                              const std::string& executable) {
    if (auto context = environmentValue(environment, "DOCKER_CONTEXT")) {
        return DockerConnection{{"--context", *context}, *context};
    }
    if (auto host = environmentValue(environment, "DOCKER_HOST")) {
        return DockerConnection{{"--host", *host}, "DOCKER_HOST override"};
    }
    auto shown = commands.run(executable, {"context", "show"}, kContextTimeout);
    if (!shown.succeeded()) {
        // Clients before 23.0 have no `context show`: their own rule, the config file, decides.
        auto configured = configuredDockerContext(
            dockerConfigFolder(environmentValue(environment, "DOCKER_CONFIG"), homeDirectory()));
        if (configured.name) return DockerConnection{{"--context", *configured.name}, *configured.name};
        return "Docker CLI is installed, but its active context could not be resolved. " +
               shown.diagnostic() + " " + configured.problem;
    }
    std::string name(trimWhitespace(shown.stdoutText));
    if (name.empty()) return std::string("Docker CLI is installed, but it returned an empty active context.");
    return DockerConnection{{"--context", name}, name};
}

template <typename Record, typename Reader>
std::vector<Record> readLines(const std::string& text, Reader read, size_t& unreadable) {
    std::vector<Record> records;
    for (const auto& line : nonemptyLines(text)) {
        if (auto record = read(line)) {
            records.push_back(std::move(*record));
        } else {
            ++unreadable;
        }
    }
    return records;
}

// The bytes after a container's image ID in the answer to `inspect --size`; none for "<no value>".
std::optional<int64_t> writtenBytes(const std::string& text) {
    int64_t bytes = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc() || end != text.data() + text.size() || bytes < 0) return std::nullopt;
    return bytes;
}

// Which images the containers use: none when every container is known and there are none, else
// what `inspect` says; no answer (and a warning) when that cannot be known completely. The same
// answer gives each container's size.
std::optional<std::set<std::string>> imagesInUse(const ConnectedClient& client,
                                                 std::vector<DockerContainer>& containers,
                                                 size_t unreadableContainers,
                                                 std::vector<std::string>& warnings) {
    if (unreadableContainers > 0) return std::nullopt;
    if (containers.empty()) return std::set<std::string>{};
    std::vector<std::string> arguments{"inspect", "--type",   "container",
                                       "--size",  "--format", "{{.Image}} {{.SizeRw}}"};
    for (const auto& container : containers) arguments.push_back(container.id);
    auto inspected = client.run(arguments, kListTimeout);
    if (!inspected.succeeded()) {
        warnings.push_back(
            "Could not determine which images are in use; removal is disabled until the next successful "
            "scan.");
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (const auto& line : nonemptyLines(inspected.stdoutText)) {
        size_t space = line.find(' ');
        if (lines.size() < containers.size() && space != std::string::npos)
            containers[lines.size()].sizeBytes = writtenBytes(line.substr(space + 1));
        lines.push_back(line.substr(0, space));
    }
    bool complete = lines.size() == containers.size() &&
                    std::all_of(lines.begin(), lines.end(), [](auto& l) { return isFullImageID(l); });
    if (!complete) {
        warnings.push_back(
            "Docker returned incomplete container image IDs; image removal is disabled until the next "
            "successful scan.");
        return std::nullopt;
    }
    return std::set<std::string>(lines.begin(), lines.end());
}

// One image per ID, its tags sorted and without "<none>", its usage from `used`.
std::vector<DockerImage> groupedImages(const std::vector<ImageLine>& imageLines,
                                       const std::optional<std::set<std::string>>& used,
                                       const DockerConnection& connection) {
    std::vector<DockerImage> images;
    std::vector<std::set<std::string>> names;
    for (const auto& line : imageLines) {
        auto existing =
            std::find_if(images.begin(), images.end(), [&](auto& r) { return r.imageID == line.id; });
        size_t index = static_cast<size_t>(existing - images.begin());
        if (existing == images.end()) {
            DockerImageUsage usage = !used                  ? DockerImageUsage::unknown
                                     : used->count(line.id) ? DockerImageUsage::inUse
                                                            : DockerImageUsage::unused;
            images.push_back({line.id, {}, line.size, usage, connection});
            names.emplace_back();
        }
        if (line.repository != "<none>" && line.tag != "<none>")
            names[index].insert(line.repository + ":" + line.tag);
    }
    for (size_t i = 0; i < images.size(); ++i) images[i].tags.assign(names[i].begin(), names[i].end());
    return images;
}

// Why the daemon behind `client` cannot be used, when its version probe fails.
std::optional<DockerAvailability> probeFailure(const ConnectedClient& client) {
    auto probe = client.run({"version", "--format", "{{.Server.Version}}"}, kProbeTimeout);
    if (probe.succeeded()) return std::nullopt;
    return DockerAvailability::daemonUnavailable("Docker CLI is installed, but connection '" +
                                                 client.connection.displayName + "' is unavailable. " +
                                                 kStartHint + probe.diagnostic());
}

// Each image's exact size and creation time, and what of it other images share: the unique size is
// exact when nothing is shared, else worked out from the rounded shared figure.
void addImageSizes(std::vector<DockerImage>& images, const CommandResult& inspected,
                   const CommandResult& usage) {
    auto facts =
        inspected.succeeded() ? readImageFacts(inspected.stdoutText) : std::map<std::string, ImageFacts>{};
    auto shared = usage.succeeded() ? readSharedSizes(usage.stdoutText) : std::map<std::string, int64_t>{};
    for (auto& image : images) {
        auto fact = facts.find(image.imageID);
        if (fact != facts.end()) {
            image.sizeBytes = fact->second.sizeBytes;
            image.created = fact->second.created;
        }
        auto sharing = shared.find(image.imageID);
        if (sharing == shared.end()) continue;
        image.sharedBytes = sharing->second;
        std::optional<int64_t> whole = image.sizeBytes;
        image.sizeExact = whole.has_value() && sharing->second == 0;
        if (!whole) whole = dockerSizeBytes(image.size);
        if (whole) image.uniqueBytes = std::max<int64_t>(0, *whole - sharing->second);
    }
}

struct Listings {
    CommandResult containers;
    CommandResult images;
};

// The two listings do not depend on each other: each waits only for its own answer.
Listings listInventory(const ConnectedClient& client) {
    Listings listings;
    Concurrently imageListing([&] {
        listings.images = client.run({"image", "ls", "--no-trunc", "--format", "{{json .}}"}, kListTimeout);
    });
    listings.containers =
        client.run({"container", "ls", "-a", "--no-trunc", "--format", "{{json .}}"}, kListTimeout);
    imageListing.wait();
    return listings;
}

std::vector<std::string> unreadableRecordWarnings(size_t unreadableImages, size_t unreadableContainers) {
    std::vector<std::string> warnings;
    if (unreadableImages > 0) {
        warnings.push_back("Ignored " + std::to_string(unreadableImages) + " malformed image record" +
                           plural(unreadableImages) + ".");
    }
    if (unreadableContainers > 0) {
        warnings.push_back("Could not read " + std::to_string(unreadableContainers) + " container record" +
                           plural(unreadableContainers) +
                           "; image removal is disabled until the next successful scan.");
    }
    return warnings;
}

// The containers and images `listings` hold, with what could not be read or listed.
DockerAvailability inventory(const ConnectedClient& client, const Listings& listings) {
    const DockerConnection& connection = client.connection;
    if (!listings.containers.succeeded()) {
        return DockerAvailability::daemonUnavailable("Docker connection '" + connection.displayName +
                                                     "' responded, but its container inventory failed. " +
                                                     listings.containers.diagnostic());
    }
    size_t unreadableContainers = 0;
    auto containers = readLines<DockerContainer>(
        listings.containers.stdoutText,
        [&](const std::string& line) { return readContainer(line, connection); }, unreadableContainers);
    if (!listings.images.succeeded()) {
        return DockerAvailability::available(connection, containers, {},
                                             "Image inventory failed: " + listings.images.diagnostic());
    }
    size_t unreadableImages = 0;
    auto imageLines = readLines<ImageLine>(listings.images.stdoutText, readImage, unreadableImages);
    std::vector<std::string> warnings = unreadableRecordWarnings(unreadableImages, unreadableContainers);
    // The sizes are asked for while the containers' images are looked up.
    std::vector<std::string> ids;
    for (const auto& line : imageLines)
        if (std::find(ids.begin(), ids.end(), line.id) == ids.end()) ids.push_back(line.id);
    CommandResult inspected, usage;
    Concurrently sizing([&] {
        if (ids.empty()) return;
        Concurrently diskUsage([&] { usage = client.run(diskUsageArguments(), kListTimeout); });
        inspected = client.run(imageFactsArguments(ids), kListTimeout);
    });
    auto used = imagesInUse(client, containers, unreadableContainers, warnings);
    sizing.wait();
    auto images = groupedImages(imageLines, used, connection);
    addImageSizes(images, inspected, usage);
    std::optional<std::string> warning;
    if (!warnings.empty()) warning = joinStrings(warnings, " ");
    return DockerAvailability::available(connection, containers, std::move(images), warning);
}

}  // namespace

DockerScanner::DockerScanner(std::shared_ptr<const CommandExecuting> commands,
                             std::shared_ptr<const DockerExecutableLocating> locator, Environment environment)
    : commands_(std::move(commands)), locator_(std::move(locator)), environment_(std::move(environment)) {}

std::string DockerScanner::startHint() { return kStartHint; }

DockerScanner::Environment DockerScanner::processEnvironment() { return tarnwick::processEnvironment(); }

DockerAvailability DockerScanner::scan() const {
    auto executable = locator_->locate();
    if (!executable) return DockerAvailability::missingCLI();
    auto resolved = resolveConnection(environment_, *commands_, *executable);
    if (auto* why = std::get_if<std::string>(&resolved)) return DockerAvailability::daemonUnavailable(*why);
    ConnectedClient client{*commands_, *executable, std::get<DockerConnection>(resolved)};
    if (auto unreachable = probeFailure(client)) return *unreachable;
    DockerAvailability available = inventory(client, listInventory(client));
    if (environmentValue(environment_, "DOCKER_CONTEXT") && environmentValue(environment_, "DOCKER_HOST")) {
        std::get<DockerAvailability::Available>(available.value).connectionNote =
            "DOCKER_CONTEXT is followed; a plain docker command would follow DOCKER_HOST instead.";
    }
    return available;
}

}  // namespace tarnwick
