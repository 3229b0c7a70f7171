#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "catalogue/ApplicationDetectionRegistry.h"
#include "catalogue/ApplicationDetectionRule.h"
#include "catalogue/NpmGlobalRoots.h"

namespace tarnwick {

/// The rule table and the display table, joined by name. The controller works from one of these;
/// the default is the compiled-in registry, and tests hand in one whose paths lie in a scratch root.
struct ApplicationCatalogue {
    std::vector<ApplicationDetectionRule> rules;
    std::vector<AppDisplayEntry> displayEntries;
    /// Where global packages lie besides the configured npm prefix; none: only there.
    std::shared_ptr<const NpmGlobalRoots> npmRoots;

    /// The compiled-in catalogue, with npm packages looked for in the configured prefix only.
    [[nodiscard]] static ApplicationCatalogue builtIn();
    /// The compiled-in catalogue looking for npm packages in every root `NpmGlobalRoots` finds on
    /// this machine, the search path's npm asked through `npmRunner`. For the front ends.
    [[nodiscard]] static ApplicationCatalogue forThisMachine(
        std::shared_ptr<const CommandExecuting> npmRunner);

    /// The first rule named `name`, its npm locations spread over the roots found now.
    /// Precondition: the name is in the rule table.
    [[nodiscard]] ApplicationDetectionRule rule(const std::string& name) const;

    /// The display table as `AppInfo` entries with their rules' paths, nothing detected or selected.
    [[nodiscard]] std::vector<AppInfo> appsList() const;
};

}  // namespace tarnwick
