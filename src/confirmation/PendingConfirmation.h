#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/AppInfo.h"
#include "confirmation/OperationPlan.h"
#include "docker/DockerRecords.h"
#include "models/LocalModel.h"
#include "models/ReclaimFinding.h"
#include "prune/PrunePolicy.h"

namespace tarnwick {

/// A destructive action waiting for its typed code, with everything it acts on captured.
struct PendingConfirmation {
    struct Apps {
        std::vector<AppInfo> apps;
        bool preserveCredentials = true;
        /// What the run will leave and why (another application's data, locations that need an
        /// administrator), one line each, shown below the confirmation text.
        std::vector<std::string> notes{};
        /// Move what goes to the Trash instead of deleting it.
        bool moveToTrash = false;
    };
    struct Model {
        LocalModel model;
        bool moveToTrash = false;
    };
    struct Container {
        DockerContainer container;
        /// The Trash was asked for, which Docker removal cannot use: the confirmation says so.
        bool trashRequested = false;
    };
    struct Image {
        DockerImage image;
        bool trashRequested = false;
    };
    struct SelfUninstall {};
    /// Deleting for good what Tarnwick moved to the Trash.
    struct TrashEmpty {
        int entries = 0;
        std::int64_t bytes = 0;
        std::optional<int> olderThanDays;
    };

    /// What the stores hold that nothing uses, as the last scan found it; checked again before
    /// anything goes.
    struct Reclaim {
        std::vector<ReclaimFinding> findings;
        /// Move what goes to the Trash instead of deleting it.
        bool moveToTrash = false;
    };

    /// What a prune policy chose from the last scan, with what it kept and why; each model's use
    /// is looked at again before it goes.
    struct Prune {
        PruneSelection selection;
        PrunePolicy policy;
        bool moveToTrash = false;
    };

    std::variant<Apps, Model, Container, Image, SelfUninstall, TrashEmpty, Reclaim, Prune> action;
    /// What the action will do, as planned before its code was shown; the run goes ahead only
    /// while a fresh plan still selects the same.
    std::optional<OperationPlan> plan{};
    /// Shown again because the selection changed between its code and its confirmation.
    bool selectionChanged = false;
};

/// "Uninstall 2 Applications?", "Delete NAME?", "Delete Container?", "Remove Docker Image?",
/// "Self-Uninstall Tarnwick?", "Reclaim 1.2 GB?", "Prune 1.2 GB?" or, to the Trash, "Move 1.2 GB to the
/// Trash?".
[[nodiscard]] std::string modalTitle(const PendingConfirmation& pending);
/// What the action will do, in the words the confirmation shows; after "The selection changed since
/// the code was shown. " when it is shown again for that reason.
[[nodiscard]] std::string modalMessage(const PendingConfirmation& pending);
/// Whether the action moves what goes to the Trash instead of deleting it.
[[nodiscard]] bool movesToTrash(const PendingConfirmation& pending);
/// The label of the button that carries the action out.
[[nodiscard]] std::string actionTitle(const PendingConfirmation& pending);

/// The code's characters separated by single spaces, after "Confirmation code ", so that a screen
/// reader reads the digits one by one.
[[nodiscard]] std::string confirmationCodeAccessibilityLabel(const std::string& code);

}  // namespace tarnwick
