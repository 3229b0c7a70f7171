#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "deletion/CredentialMatcher.h"
#include "deletion/DeletionReport.h"

namespace tarnwick {

/// The one component that deletes. It refuses a path reached through a symbolic-link ancestor
/// (other than /tmp, /var and /etc), skips a missing path, and with the Safety Shield on keeps
/// credentials, explicit credentials and, when asked, uncertain data. It works through directory
/// descriptors only, so a directory swapped for a link meanwhile is never followed. No state
/// between calls; safe to share between threads.
class SafeDeletionEngine {
public:
    /// Observation points for tests that stage races.
    struct Hooks {
        /// Called with a directory's path (caller's form) right after the walk opened and listed it.
        std::function<void(const std::string&)> afterOpeningDirectory;
    };

    explicit SafeDeletionEngine(CredentialMatcher matcher = CredentialMatcher(), Hooks hooks = {});

    /// Deletes `path` and everything below it, or with `preserveCredentials` what the Safety Shield
    /// lets go. `explicitCredentialPaths` and `preserveUnrecognized` matter only with the Shield on.
    /// Reported paths are in the caller's form; a missing path gives an empty report.
    [[nodiscard]] DeletionReport deleteItem(const std::string& path, bool preserveCredentials,
                                            const std::vector<std::string>& explicitCredentialPaths = {},
                                            bool preserveUnrecognized = false) const;

    /// "Refusing to traverse symlink ancestor: " + the first such ancestor, or none.
    [[nodiscard]] std::optional<std::string> deletionRefusal(const std::string& path) const;

private:
    [[nodiscard]] bool isProtected(const std::string& canonical, const std::vector<std::string>& explicitCredentials) const;

    CredentialMatcher matcher_;
    Hooks hooks_;
};

}  // namespace tarnwick
