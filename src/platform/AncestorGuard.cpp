#include "platform/AncestorGuard.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/PathForms.h"

namespace tarnwick {

namespace {

#if defined(O_PATH)
constexpr int kSearchOnly = O_PATH;
#elif defined(O_SEARCH)
constexpr int kSearchOnly = O_SEARCH;
#else
constexpr int kSearchOnly = O_RDONLY;
#endif
constexpr int kOpenAncestor = kSearchOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isSymbolicLink(int directory, const std::string& name) {
    struct stat info;
    return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

std::string linkDestination(int directory, const std::string& name) {
    std::string buffer(256, '\0');
    while (true) {
        ssize_t length = readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < buffer.size()) return buffer.substr(0, static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

// The real path an alias link stands for, when `current` is a system alias whose link points there.
const SystemAlias* acceptedAlias(const std::string& current, const std::string& parentPath, int parent,
                                 const std::string& name) {
    for (const auto& alias : kSystemAliases) {
        if (current != alias.alias) continue;
        std::string destination = linkDestination(parent, name);
        if (destination.empty()) return nullptr;
        std::string target = destination[0] == '/' ? destination : parentPath + "/" + destination;
        if (aliasNormalized(standardizedPath(target)) == aliasNormalized(alias.real)) return &alias;
    }
    return nullptr;
}

// Opens the first `count` components below `directory` in turn. A link among them is refused,
// reported as `refusal` when given (inside an alias's real path), else as the path up to it.
ParentLookup descend(UniqueFd directory, const std::vector<std::string>& components, size_t count,
                     std::string& current, const std::string* refusal) {
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = components[i];
        std::string parentPath = current;
        current += "/" + name;
        UniqueFd next(openat(directory.get(), name.c_str(), kOpenAncestor));
        if (next.valid()) {
            directory = std::move(next);
            continue;
        }
        int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            if (!isSymbolicLink(directory.get(), name)) return MissingAncestor{};
        } else if (error != ELOOP) {
            return AncestorFailure{error};
        }
        if (!isSymbolicLink(directory.get(), name)) return AncestorFailure{error};
        if (refusal != nullptr) return RefusedAncestor{*refusal};
        const SystemAlias* alias = acceptedAlias(current, parentPath, directory.get(), name);
        if (alias == nullptr) return RefusedAncestor{current};
        // Follow the alias by walking its real path, again refusing every link on the way.
        UniqueFd root(open("/", kOpenAncestor));
        if (!root.valid()) return AncestorFailure{errno};
        auto realComponents = pathComponents(alias->real);
        std::string realCurrent;
        auto opened = descend(std::move(root), realComponents, realComponents.size(), realCurrent, &current);
        auto* parent = std::get_if<OpenedParent>(&opened);
        if (parent == nullptr) return opened;
        directory = std::move(parent->directory);
    }
    return OpenedParent{std::move(directory), {}};
}

}  // namespace

ParentLookup openParent(const std::string& standardized) {
    auto components = pathComponents(standardized);
    UniqueFd root(open("/", kOpenAncestor));
    if (!root.valid()) return AncestorFailure{errno};
    std::string current;
    auto lookup = descend(std::move(root), components, components.size() - 1, current, nullptr);
    if (auto* parent = std::get_if<OpenedParent>(&lookup)) parent->name = components.back();
    return lookup;
}

}  // namespace tarnwick
