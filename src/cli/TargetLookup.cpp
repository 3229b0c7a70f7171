#include "cli/TargetLookup.h"

#include <algorithm>
#include <functional>

#include "platform/Text.h"

namespace tarnwick {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return folded(x) == folded(y); });
}

template <typename T>
using Match = std::function<bool(const T&)>;

// The matches of the first tier that has any.
template <typename T>
std::vector<const T*> firstMatches(const std::vector<T>& items, const std::vector<Match<T>>& tiers) {
    for (const auto& matches : tiers) {
        std::vector<const T*> found;
        for (const auto& item : items) {
            if (matches(item)) found.push_back(&item);
        }
        if (!found.empty()) return found;
    }
    return {};
}

template <typename T, typename Describe>
std::string ambiguity(const std::string& wanted, const std::string& what, const std::vector<const T*>& found,
                      Describe describe) {
    std::vector<std::string> candidates;
    for (const auto* item : found) candidates.push_back(describe(*item));
    return "'" + wanted + "' names more than one " + what + ": " + joinStrings(candidates, ", ");
}

// The one item `wanted` names, else an error naming `what` and listing the candidates, or every
// choice when nothing matched.
template <typename T, typename Describe>
Lookup<T> findOne(const std::vector<T>& items, const std::string& wanted, const std::string& what,
                  const std::vector<Match<T>>& tiers, Describe describe) {
    auto found = firstMatches(items, tiers);
    if (found.size() == 1) return *found.front();
    if (!found.empty()) return LookupError{ambiguity(wanted, what, found, describe)};
    std::vector<std::string> choices;
    for (const auto& item : items) choices.push_back(describe(item));
    std::string list = choices.empty() ? "none were found" : "choose one of: " + joinStrings(choices, ", ");
    return LookupError{"no " + what + " named '" + wanted + "'; " + list};
}

std::string shortContainerID(const std::string& id) { return id.substr(0, 12); }

std::string withoutDigestPrefix(const std::string& id) {
    return startsWith(id, "sha256:") ? id.substr(7) : id;
}

}  // namespace

std::string imageRepository(const std::string& tag) {
    size_t colon = tag.rfind(':');
    if (colon == std::string::npos || tag.find('/', colon) != std::string::npos) return tag;
    return tag.substr(0, colon);
}

Lookup<std::vector<AppInfo>> findApps(const std::vector<AppInfo>& apps,
                                      const std::vector<std::string>& names) {
    std::vector<AppInfo> detected;
    for (const auto& app : apps) {
        if (app.isDetected) detected.push_back(app);
    }
    std::vector<AppInfo> picked;
    for (const auto& name : names) {
        auto found = firstMatches<AppInfo>(
            detected, {[&](const AppInfo& a) { return a.name == name || a.displayName == name; },
                       [&](const AppInfo& a) {
                           return equalIgnoringCase(a.name, name) || equalIgnoringCase(a.displayName, name);
                       }});
        auto describe = [](const AppInfo& a) { return a.name; };
        if (found.size() > 1) return LookupError{ambiguity(name, "application", found, describe)};
        if (found.empty()) {
            std::vector<std::string> listed;
            for (const auto& app : detected) listed.push_back(describe(app));
            std::string list =
                listed.empty() ? "no application was detected" : "detected: " + joinStrings(listed, ", ");
            return LookupError{"'" + name + "' is not a detected application; " + list};
        }
        const AppInfo& app = *found.front();
        if (std::none_of(picked.begin(), picked.end(),
                         [&](const AppInfo& a) { return a.name == app.name; })) {
            picked.push_back(app);
        }
    }
    return picked;
}

Lookup<LocalModel> findModel(const std::vector<LocalModel>& models, const std::string& wanted) {
    bool untagged = wanted.find(':') == std::string::npos;
    return findOne<LocalModel>(models, wanted, "model",
                               {[&](const LocalModel& m) { return m.name == wanted || m.path == wanted; },
                                [&](const LocalModel& m) {
                                    return untagged && m.store() == ModelStoreKind::ollama &&
                                           m.name == wanted + ":latest";
                                }},
                               [](const LocalModel& m) { return m.name + " (" + m.path + ")"; });
}

Lookup<DockerContainer> findContainer(const std::vector<DockerContainer>& containers,
                                      const std::string& wanted) {
    return findOne<DockerContainer>(
        containers, wanted, "container",
        {[&](const DockerContainer& c) { return c.name == wanted || c.id == wanted; },
         [&](const DockerContainer& c) { return !wanted.empty() && startsWith(c.id, wanted); }},
        [](const DockerContainer& c) { return c.name + " (" + shortContainerID(c.id) + ")"; });
}

Lookup<DockerImage> findImage(const std::vector<DockerImage>& images, const std::string& wanted) {
    const std::string bareWanted = withoutDigestPrefix(wanted);
    return findOne<DockerImage>(
        images, wanted, "image",
        {[&](const DockerImage& i) {
             return i.imageID == wanted || withoutDigestPrefix(i.imageID) == bareWanted ||
                    std::find(i.tags.begin(), i.tags.end(), wanted) != i.tags.end();
         },
         [&](const DockerImage& i) {
             if (!bareWanted.empty() && startsWith(withoutDigestPrefix(i.imageID), bareWanted)) return true;
             return std::any_of(i.tags.begin(), i.tags.end(),
                                [&](const std::string& tag) { return imageRepository(tag) == wanted; });
         }},
        [](const DockerImage& i) { return i.displayName() + " (" + i.shortID() + ")"; });
}

}  // namespace tarnwick
