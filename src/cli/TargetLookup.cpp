#include "cli/TargetLookup.h"

#include <algorithm>
#include <functional>

#include "cli/NearestName.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return folded(x) == folded(y); });
}

bool beginsIgnoringCase(std::string_view text, std::string_view start) {
    return !start.empty() && start.size() <= text.size() &&
           equalIgnoringCase(text.substr(0, start.size()), start);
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

// "no model named 'x'; did you mean 'a', 'b'?" with at most five of `names`, the nearest first;
// where none is near, where to see them all.
std::string unknown(const std::string& wanted, const std::string& what, const std::vector<std::string>& names,
                    const std::string& listCommand) {
    std::string message = "no " + what + " named '" + wanted + "'";
    if (names.empty()) return message + "; none were found";
    auto near = nearestNames(wanted, names);
    if (near.empty()) return message + "; '" + listCommand + "' lists them";
    for (auto& name : near) name = "'" + name + "'";
    return message + "; did you mean " + joinStrings(near, ", ") + "?";
}

// The one item `wanted` names, else an error naming `what` and listing the candidates, or the
// names nearest to it when nothing matched.
template <typename T, typename Describe, typename Name>
Lookup<T> findOne(const std::vector<T>& items, const std::string& wanted, const std::string& what,
                  const std::vector<Match<T>>& tiers, Describe describe, Name name,
                  const std::string& listCommand) {
    auto found = firstMatches(items, tiers);
    if (found.size() == 1) return *found.front();
    if (!found.empty()) return LookupError{ambiguity(wanted, what, found, describe)};
    std::vector<std::string> names;
    for (const auto& item : items) {
        for (const auto& one : name(item)) names.push_back(one);
    }
    return LookupError{unknown(wanted, what, names, listCommand)};
}

std::string shortContainerID(const std::string& id) { return id.substr(0, 12); }

std::string withoutDigestPrefix(const std::string& id) {
    return startsWith(id, "sha256:") ? id.substr(7) : id;
}

// "Claude Code" as a command-line word: "claude-code".
std::string hyphenated(const std::string& name) {
    std::string word = name;
    std::replace(word.begin(), word.end(), ' ', '-');
    return word;
}

// An npm package's own name: "claude-code" of "@anthropic-ai/claude-code".
std::string packageBaseName(const std::string& package) {
    size_t slash = package.rfind('/');
    return slash == std::string::npos ? package : package.substr(slash + 1);
}

// What comes after a HuggingFace model's organisation: "Qwen2.5-7B" of "Qwen/Qwen2.5-7B".
std::string afterOrganisation(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool isCalled(const AppInfo& app, const std::string& wanted, bool anyCase) {
    auto same = [&](const std::string& name) {
        return anyCase ? equalIgnoringCase(name, wanted) : name == wanted;
    };
    if (std::any_of(app.commandNames.begin(), app.commandNames.end(), same)) return true;
    return app.npmPackage && (same(*app.npmPackage) || same(packageBaseName(*app.npmPackage)));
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
                       [&](const AppInfo& a) { return isCalled(a, name, false); },
                       [&](const AppInfo& a) {
                           return equalIgnoringCase(a.name, name) || equalIgnoringCase(a.displayName, name);
                       },
                       [&](const AppInfo& a) {
                           return isCalled(a, name, true) || equalIgnoringCase(hyphenated(a.name), name);
                       }});
        auto describe = [](const AppInfo& a) { return a.name; };
        if (found.size() > 1) return LookupError{ambiguity(name, "application", found, describe)};
        if (found.empty()) {
            if (detected.empty())
                return LookupError{"'" + name + "' is not a detected application; none was detected"};
            std::vector<std::string> candidates;
            for (const auto& app : detected) {
                candidates.push_back(app.name);
                candidates.insert(candidates.end(), app.commandNames.begin(), app.commandNames.end());
            }
            auto near = nearestNames(name, candidates);
            for (auto& one : near) one = "'" + one + "'";
            return LookupError{"'" + name + "' is not a detected application; " +
                               (near.empty() ? std::string("'tarnwick app list' lists them")
                                             : "did you mean " + joinStrings(near, ", ") + "?")};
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
    const bool untagged = wanted.find(':') == std::string::npos;
    const std::string latest = wanted + ":latest";
    auto describe = [&models](const LocalModel& m) {
        bool shared = std::count_if(models.begin(), models.end(),
                                    [&](const LocalModel& other) { return other.name == m.name; }) > 1;
        return shared ? m.path : m.name;
    };
    return findOne<LocalModel>(
        models, wanted, "model",
        {[&](const LocalModel& m) { return m.name == wanted || m.path == wanted; },
         [&](const LocalModel& m) {
             return untagged && m.store() == ModelStoreKind::ollama && m.name == latest;
         },
         [&](const LocalModel& m) { return equalIgnoringCase(m.name, wanted); },
         [&](const LocalModel& m) {
             return untagged && m.store() == ModelStoreKind::ollama && equalIgnoringCase(m.name, latest);
         },
         [&](const LocalModel& m) {
             return beginsIgnoringCase(m.name, wanted) ||
                    beginsIgnoringCase(afterOrganisation(m.name), wanted);
         }},
        describe,
        [](const LocalModel& m) {
            // "llama3" is what people type for "llama3:latest", and it works.
            std::vector<std::string> names{m.name};
            if (m.store() == ModelStoreKind::ollama && m.name.ends_with(":latest"))
                names.insert(names.begin(), m.name.substr(0, m.name.size() - 7));
            return names;
        },
        "tarnwick model list");
}

Lookup<DockerContainer> findContainer(const std::vector<DockerContainer>& containers,
                                      const std::string& wanted) {
    return findOne<DockerContainer>(
        containers, wanted, "container",
        {[&](const DockerContainer& c) { return c.name == wanted || c.id == wanted; },
         [&](const DockerContainer& c) { return !wanted.empty() && startsWith(c.id, wanted); },
         [&](const DockerContainer& c) { return equalIgnoringCase(c.name, wanted); }},
        [](const DockerContainer& c) { return c.name + " (" + shortContainerID(c.id) + ")"; },
        [](const DockerContainer& c) { return std::vector<std::string>{c.name}; }, "tarnwick container list");
}

Lookup<DockerImage> findImage(const std::vector<DockerImage>& images, const std::string& wanted) {
    const std::string bareWanted = withoutDigestPrefix(wanted);
    const bool untagged = imageRepository(wanted) == wanted;
    auto hasTag = [](const DockerImage& i, const std::function<bool(const std::string&)>& test) {
        return std::any_of(i.tags.begin(), i.tags.end(), test);
    };
    return findOne<DockerImage>(
        images, wanted, "image",
        {[&](const DockerImage& i) {
             return i.imageID == wanted || withoutDigestPrefix(i.imageID) == bareWanted ||
                    std::find(i.tags.begin(), i.tags.end(), wanted) != i.tags.end();
         },
         [&](const DockerImage& i) {
             return untagged && hasTag(i, [&](const std::string& t) { return t == wanted + ":latest"; });
         },
         [&](const DockerImage& i) {
             if (!bareWanted.empty() && startsWith(withoutDigestPrefix(i.imageID), bareWanted)) return true;
             return hasTag(i, [&](const std::string& tag) { return imageRepository(tag) == wanted; });
         },
         [&](const DockerImage& i) {
             return hasTag(i, [&](const std::string& t) { return equalIgnoringCase(t, wanted); });
         }},
        [](const DockerImage& i) { return i.displayName() + " (" + i.shortID() + ")"; },
        [](const DockerImage& i) { return i.tags.empty() ? std::vector<std::string>{i.shortID()} : i.tags; },
        "tarnwick image list");
}

}  // namespace tarnwick
