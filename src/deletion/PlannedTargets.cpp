#include "deletion/PlannedTargets.h"

#include "platform/PathForms.h"

namespace tarnwick {

void PlannedTargets::add(const std::string& path, const TargetIdentity& identity) {
    identities_.emplace(standardizedPath(path), identity);
}

std::optional<TargetIdentity> PlannedTargets::identityOf(const std::string& path) const {
    auto found = identities_.find(standardizedPath(path));
    if (found == identities_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tarnwick
