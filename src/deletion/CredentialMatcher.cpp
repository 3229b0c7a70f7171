#include "deletion/CredentialMatcher.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "deletion/CredentialClasses.h"
#include "deletion/CredentialContent.h"

namespace tarnwick {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// `name` matches `shape`, where "*" is any run of characters and "#" one lower-case hex digit.
bool matchesShape(std::string_view shape, std::string_view name) {
    size_t s = 0, n = 0;
    size_t star = std::string_view::npos, resume = 0;
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    while (n < name.size()) {
        if (s < shape.size() && shape[s] == '*') {
            star = s++;
            resume = n;
        } else if (s < shape.size() && (shape[s] == '#' ? hex(name[n]) : shape[s] == name[n])) {
            ++s;
            ++n;
        } else if (star != std::string_view::npos) {
            s = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (s < shape.size() && shape[s] == '*') ++s;
    return s == shape.size();
}

// One component of a pattern: a literal, a prefix and a suffix around one "*", or a shape with
// several "*" or a "#" (see matchesShape).
struct Part {
    std::string_view prefix;
    std::string_view suffix;
    bool wildcard = false;
    bool shaped = false;

    static Part parse(std::string_view text) {
        size_t star = text.find('*');
        if (text.find('#') != std::string_view::npos ||
            (star != std::string_view::npos && text.find('*', star + 1) != std::string_view::npos))
            return {text, {}, true, true};
        if (star == std::string_view::npos) return {text, {}, false};
        return {text.substr(0, star), text.substr(star + 1), true};
    }

    [[nodiscard]] bool matches(std::string_view name) const {
        if (shaped) return matchesShape(prefix, name);
        if (!wildcard) return name == prefix;
        return name.size() >= prefix.size() + suffix.size() && startsWith(name, prefix) &&
               endsWith(name, suffix);
    }

    // "*.ext" with a dot-free ext: found by the name's extension instead of a scan.
    [[nodiscard]] bool isExtension() const {
        return wildcard && !shaped && prefix.empty() && startsWith(suffix, ".") &&
               suffix.find('.', 1) == std::string_view::npos;
    }
};

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <typename Value>
using NameMap = std::unordered_map<std::string_view, Value, NameHash, std::equal_to<>>;

struct InFolder {
    Part folder;
    const CredentialClass* row;
};

struct GlobInFolder {
    Part folder;
    Part name;
    const CredentialClass* row;
};

struct Glob {
    Part name;
    const CredentialClass* row;
};

// Rows sorted by how they are found; the first kind that answers wins, most specific first.
struct Rows {
    NameMap<std::vector<InFolder>> inFolderByName;
    std::vector<GlobInFolder> globsInFolder;
    NameMap<const CredentialClass*> names;
    std::vector<Glob> globs;
    NameMap<const CredentialClass*> extensions;

    void add(const CredentialClass& row) {
        std::string_view pattern = row.pattern;
        size_t slash = pattern.find('/');
        if (slash != std::string_view::npos) {
            Part folder = Part::parse(pattern.substr(0, slash));
            Part name = Part::parse(pattern.substr(slash + 1));
            if (name.wildcard) {
                globsInFolder.push_back({folder, name, &row});
            } else {
                inFolderByName[name.prefix].push_back({folder, &row});
            }
            return;
        }
        Part name = Part::parse(pattern);
        if (!name.wildcard) {
            names.emplace(name.prefix, &row);
        } else if (name.isExtension()) {
            extensions.emplace(name.suffix, &row);
        } else {
            globs.push_back({name, &row});
        }
    }

    // `folder` is the raw holding folder's name, lower-cased only when a row needs it.
    [[nodiscard]] const CredentialClass* find(std::string_view folder, std::string_view name) const {
        std::optional<std::string> loweredFolder;
        auto folderMatches = [&](const Part& part) {
            if (!loweredFolder) loweredFolder = lowercasedName(folder);
            return part.matches(*loweredFolder);
        };
        if (!folder.empty()) {
            if (auto it = inFolderByName.find(name); it != inFolderByName.end()) {
                for (const auto& candidate : it->second) {
                    if (folderMatches(candidate.folder)) return candidate.row;
                }
            }
            for (const auto& glob : globsInFolder) {
                if (glob.name.matches(name) && folderMatches(glob.folder)) return glob.row;
            }
        }
        if (auto it = names.find(name); it != names.end()) return it->second;
        for (const auto& glob : globs) {
            if (glob.name.matches(name)) return glob.row;
        }
        if (size_t dot = name.rfind('.'); dot != std::string_view::npos) {
            if (auto it = extensions.find(name.substr(dot)); it != extensions.end()) return it->second;
        }
        return nullptr;
    }
};

}  // namespace

struct CredentialMatcher::Index {
    Rows all;
    Rows folders;
    std::unordered_set<std::string_view, NameHash, std::equal_to<>> lookalikes;

    Index() {
        for (const auto& row : credentialClasses()) {
            all.add(row);
            if (row.scope == CredentialScope::Folder) folders.add(row);
        }
        for (auto name : publicLookalikeNames()) lookalikes.insert(name);
    }

    // `name` lower-cased, `folder` as it is (empty: none).
    [[nodiscard]] const CredentialClass* find(const Rows& rows, std::string_view folder,
                                              std::string_view name) const {
        if (lookalikes.count(name) > 0) return nullptr;
        return rows.find(folder, name);
    }

    static const Index& shared() {
        static const Index index;
        return index;
    }
};

std::string lowercasedName(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            result.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (name.substr(i, 3) == "\xE2\x84\xAA") {  // KELVIN SIGN lower-cases to "k"
            result.push_back('k');
            i += 2;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

namespace {

std::optional<std::string> reasonOf(const CredentialClass* row) {
    if (row == nullptr) return std::nullopt;
    return std::string(row->reason);
}

}  // namespace

CredentialMatcher::CredentialMatcher(CredentialLook look) : index_(&Index::shared()), look_(look) {}

std::optional<std::string> CredentialMatcher::contentReason(int directory, const std::string& name,
                                                            unsigned char type) const {
    if (look_ == CredentialLook::namesOnly) return std::nullopt;
    return credentialContentReason(directory, name, type);
}

std::optional<std::string> CredentialMatcher::credentialEntryReason(std::string_view folderName,
                                                                    std::string_view name) const {
    return reasonOf(index_->find(index_->all, folderName, lowercasedName(name)));
}

std::optional<std::string> CredentialMatcher::credentialNameReason(std::string_view name) const {
    return credentialEntryReason({}, name);
}

std::optional<std::string> CredentialMatcher::credentialReason(std::string_view path) const {
    // Components as a path splits them: repeated and trailing separators give no empty component.
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (components.empty()) return std::nullopt;
    auto folderOf = [&](size_t i) { return i == 0 ? std::string_view() : components[i - 1]; };
    size_t last = components.size() - 1;
    if (auto reason = credentialEntryReason(folderOf(last), components[last])) return reason;
    for (size_t i = 0; i < last; ++i) {
        if (const auto* row = index_->find(index_->folders, folderOf(i), lowercasedName(components[i]))) {
            return reasonOf(row);
        }
    }
    return std::nullopt;
}

bool CredentialMatcher::isCredential(std::string_view path) const {
    return credentialReason(path).has_value();
}

bool CredentialMatcher::isCredentialName(std::string_view name) const {
    return credentialNameReason(name).has_value();
}

bool CredentialMatcher::isCredentialEntry(std::string_view folderName, std::string_view name) const {
    return credentialEntryReason(folderName, name).has_value();
}

}  // namespace tarnwick
