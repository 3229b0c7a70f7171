#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "deletion/CredentialMatcher.h"
#include "deletion/DeletionReport.h"
#include "deletion/TargetIdentity.h"
#include "platform/MountIdentity.h"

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
    /// The mount every directory entered must lie on; none: the walked directory's own.
    const MountIdentity* mount = nullptr;
    /// The identity the walked directory must have on the descriptor opened for it: a directory
    /// that is not it is left alone, "changed since the plan". None: whatever is there.
    const TargetIdentity* expected = nullptr;
};

/// Whether the open directory `fd` was removed: no name leads to it any more. Tells a directory
/// someone else deleted (its work is done) from one moved away (still there, elsewhere).
[[nodiscard]] bool directoryWasRemoved(int fd);

/// Walks and deletes the directory `name` inside the open directory `parent` through descriptors
/// alone: no link is ever followed, no other mount is entered (its mount point is kept), at most a
/// bounded number of descriptors is open, and memory grows with the depth, not with the entries
/// met. `canonical` is the directory's canonical path, `caller` the form reports use. An entry
/// that vanishes meanwhile is no failure. With the Safety Shield off the report holds `caller` as
/// removed, or what stayed: kept mount points and one failure per item that could not go. A plan
/// also gives the sizes, and credentials inside folders it keeps whole.
/// With a `plan` ledger the walk only plans: every decision as in a real walk, nothing removed,
/// and what would go and what stays sized (each inode once across the ledger).
[[nodiscard]] DeletionReport walkDirectory(int parent, const std::string& name, const std::string& canonical,
                                           const std::string& caller, const WalkPolicy& policy,
                                           InodeLedger* plan = nullptr);

/// A plan's look into a directory the Shield keeps whole.
struct KeptTreeSurvey {
    /// The directory and everything in it, each inode once across the plan's ledger.
    ByteSizes size;
    /// Credentials inside, caller's form, with why each is one.
    std::map<std::string, std::string> credentials;
};

/// Walks the directory `name` inside `parent` as a plan on `plan` that keeps everything, to size it
/// and find the credentials in it.
[[nodiscard]] KeptTreeSurvey surveyKeptDirectory(int parent, const std::string& name,
                                                 const std::string& canonical, const std::string& caller,
                                                 const WalkPolicy& policy, InodeLedger& plan);

}  // namespace tarnwick
