#pragma once

#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "catalogue/ApplicationDetectionRegistry.h"
#include "catalogue/ApplicationDetectionRule.h"

namespace tarnwick {

/// The rule table and the display table, joined by name. The controller works from one of these;
/// the default is the compiled-in registry, and tests hand in one whose paths lie in a scratch root.
struct ApplicationCatalogue {
    std::vector<ApplicationDetectionRule> rules;
    std::vector<AppDisplayEntry> displayEntries;

    /// The compiled-in catalogue.
    [[nodiscard]] static ApplicationCatalogue builtIn();

    /// The first rule named `name`. Precondition: the name is in the rule table.
    [[nodiscard]] ApplicationDetectionRule rule(const std::string& name) const;

    /// The display table as `AppInfo` entries with their rules' paths, nothing detected or selected.
    [[nodiscard]] std::vector<AppInfo> appsList() const;
};

}  // namespace tarnwick
