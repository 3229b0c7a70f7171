#include "deletion/SafeDeletionEngine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "deletion/AncestorGuard.h"
#include "deletion/ParallelTreeRemoval.h"
#include "deletion/PathForms.h"
#include "deletion/TreeWalk.h"
#include "platform/SystemError.h"

namespace tarnwick {

namespace {

const std::string kRefusalPrefix = "Refusing to traverse symlink ancestor: ";

bool isInsideOrEqual(const std::string& path, const std::string& container) {
    return path == container ||
           (path.size() > container.size() && path.compare(0, container.size(), container) == 0 &&
            path[container.size()] == '/');
}

DeletionReport failure(std::string message) { return {{}, {}, {std::move(message)}}; }

}  // namespace

SafeDeletionEngine::SafeDeletionEngine(CredentialMatcher matcher, Hooks hooks)
    : matcher_(std::move(matcher)), hooks_(std::move(hooks)) {}

std::optional<std::string> SafeDeletionEngine::deletionRefusal(const std::string& path) const {
    std::string standardized = standardizedPath(path);
    if (standardized == "/") return std::nullopt;
    auto lookup = openParent(standardized);
    if (auto* refused = std::get_if<RefusedAncestor>(&lookup)) return kRefusalPrefix + refused->ancestor;
    return std::nullopt;
}

bool SafeDeletionEngine::isProtected(const std::string& canonical,
                                     const std::vector<std::string>& explicitCredentials) const {
    if (matcher_.isCredential(canonical)) return true;
    for (const auto& credential : explicitCredentials) {
        if (isInsideOrEqual(canonical, credential)) return true;
    }
    return false;
}

DeletionReport SafeDeletionEngine::deleteItem(const std::string& path, bool preserveCredentials,
                                              const std::vector<std::string>& explicitCredentialPaths,
                                              bool preserveUnrecognized) const {
    std::string standardized = standardizedPath(path);
    std::string canonical = aliasNormalized(standardized);
    // The root cannot be removed; say so without touching anything below it.
    if (standardized == "/") return failure(pathFailure(path, EBUSY));

    auto lookup = openParent(standardized);
    if (auto* refused = std::get_if<RefusedAncestor>(&lookup)) return failure(kRefusalPrefix + refused->ancestor);
    if (std::holds_alternative<MissingAncestor>(lookup)) return {};
    if (auto* broken = std::get_if<AncestorFailure>(&lookup)) return failure(pathFailure(path, broken->error));
    auto& parent = std::get<OpenedParent>(lookup);
    int holder = parent.directory.get();
    const std::string& name = parent.name;

    struct stat info;
    if (fstatat(holder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return failure(pathFailure(path, errno));
    }

    std::vector<std::string> explicitCredentials;
    for (const auto& credential : explicitCredentialPaths) explicitCredentials.push_back(canonicalPath(credential));

    if (preserveCredentials && isProtected(canonical, explicitCredentials)) return {{}, {path}, {}};

    if (!S_ISDIR(info.st_mode)) {
        if (preserveCredentials && preserveUnrecognized) return {{}, {path}, {}};
        if (unlinkat(holder, name.c_str(), 0) == 0) return {{path}, {}, {}};
        return errno == ENOENT ? DeletionReport{} : failure(pathFailure(path, errno));
    }

    if (!preserveCredentials) {
        int error = removeTreeInParallel(holder, name, path, hooks_.afterOpeningDirectory);
        if (error == 0) return {{path}, {}, {}};
        return error == kTreeVanished ? DeletionReport{} : failure(pathFailure(path, error));
    }

    std::set<std::string> explicitSet(explicitCredentials.begin(), explicitCredentials.end());
    WalkPolicy policy;
    policy.preserveCredentials = preserveCredentials;
    policy.preserveUnrecognized = preserveCredentials && preserveUnrecognized;
    policy.matcher = &matcher_;
    policy.explicitCredentials = &explicitSet;
    policy.afterOpeningDirectory = hooks_.afterOpeningDirectory;
    return walkDirectory(holder, name, canonical, path, policy);
}

}  // namespace tarnwick
