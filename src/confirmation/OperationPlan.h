#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "deletion/DeletionPlan.h"
#include "deletion/InodeLedger.h"
#include "deletion/PlannedTargets.h"

namespace tarnwick {

/// One line of a plan: a path (or a Docker object) and what happens to it.
struct PlanEntry {
    std::string path;
    ByteSizes size;
    /// False: it stays, for `reason`.
    bool removed = true;
    std::string reason;
    /// A credential the Safety Shield keeps.
    bool credential = false;
    /// Found inside a folder kept whole (so already counted in that folder's size).
    bool insideKept = false;

    bool operator==(const PlanEntry&) const = default;
};

/// What a note of a plan is about, so that a reader picks notes without reading their words.
enum class PlanNoteKind {
    /// An outside program the run starts.
    runsCommand,
    /// Data the run keeps because another installed application uses it.
    keptForOtherApplication,
    /// A location only an administrator may remove, which the run leaves.
    needsAdministrator,
    /// An installed location the run leaves to the package manager that installed it.
    leftToPackageManager,
    /// What cannot go to the Trash, which the run leaves.
    staysOutOfTrash,
    /// Bytes the run cannot free because something that stays shares them.
    sharedBytes,
    /// Anything else the run says before it acts.
    information,
};

/// One note of a plan: its kind and its words.
struct PlanNote {
    PlanNoteKind kind = PlanNoteKind::information;
    std::string text;

    bool operator==(const PlanNote&) const = default;
};

/// One thing a destructive operation acts on: an uninstall path, a model's files, a container,
/// an image, an installed copy's file.
struct PlanTarget {
    /// Whose it is: the application's display name, the model's name, ...
    std::string owner;
    /// The path, or a Docker object's name.
    std::string path;
    /// "folder", "file", "link", "missing", "other", "container" or "image".
    std::string kind;
    /// What tells whether the target is still the one shown: a path's device, inode and type; a
    /// Docker object's ID and state.
    std::string identity;
    /// What goes, each inode once across the plan.
    ByteSizes removed;
    /// What stays, with why; the target itself when it stays whole.
    std::vector<PlanEntry> kept;
    /// What the run would fail at, as it will say it.
    std::vector<std::string> failures;
    /// The target itself goes (not only things inside it).
    bool removedWhole = false;
    /// What goes is moved to the Trash.
    bool toTrash = false;
    /// A path's identity as the plan saw it, which the run holds the path to; none for a Docker object.
    std::optional<TargetIdentity> planned{};
    /// Why the run leaves it alone without trying, as the run will say it.
    std::optional<std::string> refusal{};

    bool operator==(const PlanTarget&) const = default;
};

/// What one destructive operation will do, computed by the code that does it, before it runs.
struct OperationPlan {
    std::vector<PlanTarget> targets;
    /// What else the run does or leaves: outside programs it starts, locations only an
    /// administrator may remove, data another application keeps, shared bytes.
    std::vector<PlanNote> notes;
    /// Why the run stops before acting on some of it (a tool that is running), as it will say it.
    std::vector<std::string> refusals;
    bool preserveCredentials = true;
    /// What goes is moved to the Trash instead of deleted: nothing is freed until it is emptied.
    bool moveToTrash = false;
    /// What goes, each inode once.
    ByteSizes removed;
    /// What stays in the targets.
    ByteSizes kept;
    /// On-disk bytes the run frees: inodes whose every name goes.
    std::uint64_t freedOnDisk = 0;
    /// Every inode the plan met, for measuring what a run freed.
    std::shared_ptr<const InodeLedger> ledger;

    /// Adds a filesystem target as the deletion engine planned it.
    void add(const std::string& owner, const DeletionPlan& plan);
    /// Sums the targets up and keeps `inodes` for measuring.
    void total(std::shared_ptr<const InodeLedger> inodes);

    /// Paths of the credentials the Safety Shield keeps, those inside kept folders included.
    [[nodiscard]] std::set<std::string> keptCredentials() const;
    /// The same selection as `other`: the same targets (path and identity), the same Safety Shield
    /// value and the same kept credentials. Ordinary files added or gone inside a tree are no change.
    [[nodiscard]] bool sameSelection(const OperationPlan& other) const;
    /// Every failure a target would meet.
    [[nodiscard]] std::vector<std::string> failures() const;
    /// The notes' words, in order.
    [[nodiscard]] std::vector<std::string> noteTexts() const;
    /// The paths the plan names with their identities: all its run may act on.
    [[nodiscard]] PlannedTargets plannedTargets() const;

    bool operator==(const OperationPlan& other) const {
        return targets == other.targets && notes == other.notes && refusals == other.refusals &&
               preserveCredentials == other.preserveCredentials && moveToTrash == other.moveToTrash &&
               removed == other.removed && kept == other.kept && freedOnDisk == other.freedOnDisk;
    }
};

/// "dev:inode:type" of a path's identity, "missing" when nothing is there.
[[nodiscard]] std::string identityText(const TargetIdentity& identity);

}  // namespace tarnwick
