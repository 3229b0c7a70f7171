#pragma once

#include <functional>
#include <set>
#include <string>

#include "deletion/CredentialMatcher.h"
#include "deletion/DeletionReport.h"

namespace tarnwick {

/// How a walk treats what it finds.
struct WalkPolicy {
    /// Keep credentials and explicit credentials (the Safety Shield); off: remove everything.
    bool preserveCredentials = false;
    /// Keep every file and link that is not removed as part of an installation.
    bool preserveUnrecognized = false;
    const CredentialMatcher* matcher = nullptr;
    /// Canonical paths of explicit credentials.
    const std::set<std::string>* explicitCredentials = nullptr;
    /// Called with a directory's caller-form path right after the walk opened and listed it (tests only).
    std::function<void(const std::string&)> afterOpeningDirectory;
    /// Directories held open at once; deeper ones give theirs back and are re-opened through "..".
    size_t maxOpenDirectories = 64;
    /// With the Safety Shield off: receives the first error met (0 when none).
    int* firstError = nullptr;
};

/// Walks and deletes the directory `name` inside the open directory `parent` through descriptors
/// alone: no link is ever followed, at most a bounded number of descriptors is open, the depth is
/// bounded by neither. `canonical` is the directory's canonical path, `caller` the form reports use.
/// With the Safety Shield off the report holds `caller` alone, as removed or as one failure.
[[nodiscard]] DeletionReport walkDirectory(int parent, const std::string& name, const std::string& canonical,
                                           const std::string& caller, const WalkPolicy& policy);

}  // namespace tarnwick
