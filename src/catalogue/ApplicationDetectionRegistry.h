#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "catalogue/ApplicationDetectionRule.h"

namespace tarnwick {

/// The display data of one catalogue entry, joined to its rule by `name`.
struct AppDisplayEntry {
    std::string name;
    std::string displayName;
    std::string description;
    AppCategory category;
    std::string iconName;

    bool operator==(const AppDisplayEntry&) const = default;
};

/// The compiled-in catalogue of kSize tools. Built once, on first use, thread safe; immutable after.
class ApplicationDetectionRegistry {
public:
    ApplicationDetectionRegistry() = delete;

    /// How many tools the catalogue holds: the length of both tables.
    static constexpr size_t kSize = 15;

    /// The kSize rules in rule-table order.
    [[nodiscard]] static const std::vector<ApplicationDetectionRule>& rules();
    /// The kSize display entries in display order ("VendorApp" second).
    [[nodiscard]] static const std::vector<AppDisplayEntry>& displayEntries();
    /// The rule named `name`. Precondition: `name` is one of the catalogue's names.
    [[nodiscard]] static ApplicationDetectionRule rule(const std::string& name);
};

}  // namespace tarnwick
