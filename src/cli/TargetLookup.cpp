#include "cli/TargetLookup.h"

#include <algorithm>

#include "platform/Text.h"

namespace tarnwick {

namespace {

// Exactly one match, else an error naming `what` and listing `choices`.
template <typename T, typename Matches, typename Describe>
Lookup<T> findOne(const std::vector<T>& items, const std::string& wanted, const std::string& what, Matches matches,
                  Describe describe) {
    std::vector<const T*> found;
    for (const auto& item : items) {
        if (matches(item)) found.push_back(&item);
    }
    if (found.size() == 1) return *found.front();
    if (found.empty()) {
        std::vector<std::string> choices;
        for (const auto& item : items) choices.push_back(describe(item));
        std::string list = choices.empty() ? "none were found" : "choose one of: " + joinStrings(choices, ", ");
        return LookupError{"no " + what + " named '" + wanted + "'; " + list};
    }
    std::vector<std::string> candidates;
    for (const auto* item : found) candidates.push_back(describe(*item));
    return LookupError{"'" + wanted + "' names more than one " + what + ": " + joinStrings(candidates, ", ")};
}

std::string shortContainerID(const std::string& id) { return id.substr(0, 12); }

}  // namespace

Lookup<std::vector<AppInfo>> findApps(const std::vector<AppInfo>& apps, const std::vector<std::string>& names) {
    std::vector<AppInfo> picked;
    for (const auto& name : names) {
        auto match = std::find_if(apps.begin(), apps.end(), [&](const AppInfo& app) {
            return app.isDetected && (app.name == name || app.displayName == name);
        });
        if (match == apps.end()) {
            std::vector<std::string> detected;
            for (const auto& app : apps) {
                if (app.isDetected) detected.push_back(app.name);
            }
            std::string list = detected.empty() ? "no application was detected"
                                                : "detected: " + joinStrings(detected, ", ");
            return LookupError{"'" + name + "' is not a detected application; " + list};
        }
        if (std::none_of(picked.begin(), picked.end(), [&](const AppInfo& a) { return a.name == match->name; })) {
            picked.push_back(*match);
        }
    }
    return picked;
}

Lookup<LocalModel> findModel(const std::vector<LocalModel>& models, const std::string& wanted) {
    return findOne<LocalModel>(
        models, wanted, "model", [&](const LocalModel& m) { return m.name == wanted || m.path == wanted; },
        [](const LocalModel& m) { return m.name + " (" + m.path + ")"; });
}

Lookup<DockerContainer> findContainer(const std::vector<DockerContainer>& containers, const std::string& wanted) {
    return findOne<DockerContainer>(
        containers, wanted, "container",
        [&](const DockerContainer& c) { return c.name == wanted || c.id == wanted || shortContainerID(c.id) == wanted; },
        [](const DockerContainer& c) { return c.name + " (" + shortContainerID(c.id) + ")"; });
}

Lookup<DockerImage> findImage(const std::vector<DockerImage>& images, const std::string& wanted) {
    return findOne<DockerImage>(
        images, wanted, "image",
        [&](const DockerImage& i) {
            return i.imageID == wanted || i.shortID() == wanted ||
                   std::find(i.tags.begin(), i.tags.end(), wanted) != i.tags.end();
        },
        [](const DockerImage& i) { return i.displayName() + " (" + i.shortID() + ")"; });
}

}  // namespace tarnwick
