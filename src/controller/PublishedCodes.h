#pragma once

#include <string_view>

#include "catalogue/AppCategory.h"
#include "catalogue/AppInfo.h"
#include "catalogue/InstallationDetector.h"
#include "confirmation/OperationPlan.h"
#include "confirmation/PendingConfirmation.h"
#include "controller/ResultAlert.h"
#include "docker/DockerRecords.h"
#include "models/ModelStoreKind.h"
#include "models/ReclaimFinding.h"

namespace tarnwick {

// Stable lower-camel codes of what the controller publishes, beside the words it shows: a reader
// that is not a person (a script, a test) matches these, never the display text, which may change.

/// "notFound", "installed" or "dataRemains".
[[nodiscard]] std::string_view code(InstallationPresence presence);
/// "desktopApp" or "terminalTool".
[[nodiscard]] std::string_view code(AppCategory category);
/// "unused", "inUse" or "unknown".
[[nodiscard]] std::string_view code(DockerImageUsage usage);
/// "ollama", "huggingface" or "lmstudio".
[[nodiscard]] std::string_view code(ModelStoreKind store);
/// "ollamaOrphans", "huggingFaceRevisions", ...: the kind's name.
[[nodiscard]] std::string_view code(ReclaimKind kind);
/// "complete", "dataRemaining", "errors" or "unknown".
[[nodiscard]] std::string_view code(ResultOutcome outcome);
/// "runsCommand", "needsAdministrator", ...: the kind's name.
[[nodiscard]] std::string_view code(PlanNoteKind kind);
/// What the confirmed action does: "uninstall", "deleteModel", "removeContainer", "removeImage",
/// "selfUninstall", "emptyTrash" or "reclaim".
[[nodiscard]] std::string_view actionCode(const PendingConfirmation& pending);

/// The presence a scanned entry shows (`statusText`): data remains, else installed, else not found.
[[nodiscard]] InstallationPresence presence(const AppInfo& app);

}  // namespace tarnwick
