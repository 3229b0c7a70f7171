#pragma once

#include <map>
#include <optional>
#include <string>

#include "deletion/TargetIdentity.h"

namespace tarnwick {

/// The paths a confirmed plan named, each with the identity the plan saw there: all a run may act
/// on. Paths are looked up in their standardized form.
class PlannedTargets {
public:
    /// Records `path` as planned with `identity`; a path planned twice keeps its first identity.
    void add(const std::string& path, const TargetIdentity& identity);
    /// The identity planned for `path`; none when the plan did not name it.
    [[nodiscard]] std::optional<TargetIdentity> identityOf(const std::string& path) const;
    [[nodiscard]] bool empty() const { return identities_.empty(); }

    bool operator==(const PlannedTargets&) const = default;

private:
    std::map<std::string, TargetIdentity> identities_;
};

}  // namespace tarnwick
