// libFuzzer target: whatever the docker client prints as its container and image listings and
// its inspect answer, the scan reads it without a crash, and only checked IDs come out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "docker/DockerIdentifiers.h"
#include "docker/DockerScanner.h"

namespace {

struct Locator : tarnwick::DockerExecutableLocating {
    std::optional<std::string> locate() const override { return "/fuzz/docker"; }
};

// Splits the input in three at the first two NUL bytes: containers, images, inspect.
struct Runner : tarnwick::CommandExecuting {
    std::string parts[3];
    tarnwick::CommandResult run(const std::string&, const std::vector<std::string>& arguments,
                                double) const override {
        for (const auto& argument : arguments) {
            if (argument == "inspect") return {parts[2], "", 0, false, std::nullopt};
            if (argument == "container") return {parts[0], "", 0, false, std::nullopt};
            if (argument == "image") return {parts[1], "", 0, false, std::nullopt};
        }
        return {"28.0.0\n", "", 0, false, std::nullopt};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto runner = std::make_shared<Runner>();
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t first = text.find('\0');
    size_t second = first == std::string::npos ? std::string::npos : text.find('\0', first + 1);
    runner->parts[0] = text.substr(0, first);
    if (first != std::string::npos) runner->parts[1] = text.substr(first + 1, second - first - 1);
    if (second != std::string::npos) runner->parts[2] = text.substr(second + 1);
    auto result =
        tarnwick::DockerScanner(runner, std::make_shared<Locator>(), {{"DOCKER_CONTEXT", "fuzz"}}).scan();
    if (const auto* available = std::get_if<tarnwick::DockerAvailability::Available>(&result.value)) {
        for (const auto& container : available->containers) {
            if (!tarnwick::isFullContainerID(container.id)) __builtin_trap();
        }
        for (const auto& image : available->images) {
            if (!tarnwick::isFullImageID(image.imageID)) __builtin_trap();
        }
    }
    return 0;
}
