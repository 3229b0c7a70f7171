#include "controller/PublishedCodes.h"

#include "platform/Overloaded.h"

namespace tarnwick {

std::string_view code(InstallationPresence presence) {
    switch (presence) {
        case InstallationPresence::absent: return "notFound";
        case InstallationPresence::installed: return "installed";
        case InstallationPresence::residualData: return "dataRemains";
    }
    return {};
}

std::string_view code(AppCategory category) {
    switch (category) {
        case AppCategory::desktop: return "desktopApp";
        case AppCategory::terminal: return "terminalTool";
    }
    return {};
}

std::string_view code(DockerImageUsage usage) {
    switch (usage) {
        case DockerImageUsage::unused: return "unused";
        case DockerImageUsage::inUse: return "inUse";
        case DockerImageUsage::unknown: return "unknown";
    }
    return {};
}

std::string_view code(ModelStoreKind store) { return modelStoreCode(store); }

std::string_view code(ReclaimKind kind) {
    switch (kind) {
        case ReclaimKind::ollamaOrphans: return "ollamaOrphans";
        case ReclaimKind::ollamaPartials: return "ollamaPartials";
        case ReclaimKind::huggingFaceRevisions: return "huggingFaceRevisions";
        case ReclaimKind::huggingFaceIncomplete: return "huggingFaceIncomplete";
        case ReclaimKind::huggingFaceLocks: return "huggingFaceLocks";
        case ReclaimKind::huggingFaceEmpty: return "huggingFaceEmpty";
        case ReclaimKind::lmStudioPartials: return "lmStudioPartials";
        case ReclaimKind::lmStudioEmpty: return "lmStudioEmpty";
        case ReclaimKind::huggingFaceXetCache: return "huggingFaceXetCache";
        case ReclaimKind::llamaCppPartials: return "llamaCppPartials";
        case ReclaimKind::gpt4AllPartials: return "gpt4AllPartials";
        case ReclaimKind::torchHubPartials: return "torchHubPartials";
        case ReclaimKind::duplicates: return "duplicates";
    }
    return {};
}

std::string_view code(ResultOutcome outcome) {
    switch (outcome) {
        case ResultOutcome::complete: return "complete";
        case ResultOutcome::dataRemaining: return "dataRemaining";
        case ResultOutcome::errors: return "errors";
        case ResultOutcome::unknown: return "unknown";
        case ResultOutcome::cancelled: return "cancelled";
    }
    return {};
}

std::string_view code(PlanNoteKind kind) {
    switch (kind) {
        case PlanNoteKind::runsCommand: return "runsCommand";
        case PlanNoteKind::keptForOtherApplication: return "keptForOtherApplication";
        case PlanNoteKind::needsAdministrator: return "needsAdministrator";
        case PlanNoteKind::leftToPackageManager: return "leftToPackageManager";
        case PlanNoteKind::staysOutOfTrash: return "staysOutOfTrash";
        case PlanNoteKind::sharedBytes: return "sharedBytes";
        case PlanNoteKind::information: return "information";
    }
    return {};
}

std::string_view actionCode(const PendingConfirmation& pending) {
    return std::visit(
        Overloaded{
            [](const PendingConfirmation::Apps&) { return std::string_view("uninstall"); },
            [](const PendingConfirmation::Model&) { return std::string_view("deleteModel"); },
            [](const PendingConfirmation::Container&) { return std::string_view("removeContainer"); },
            [](const PendingConfirmation::Image&) { return std::string_view("removeImage"); },
            [](const PendingConfirmation::SelfUninstall&) { return std::string_view("selfUninstall"); },
            [](const PendingConfirmation::TrashEmpty&) { return std::string_view("emptyTrash"); },
            [](const PendingConfirmation::Reclaim&) { return std::string_view("reclaim"); },
            [](const PendingConfirmation::Prune&) { return std::string_view("prune"); },
        },
        pending.action);
}

InstallationPresence presence(const AppInfo& app) {
    if (app.hasResidualData) return InstallationPresence::residualData;
    return app.isDetected ? InstallationPresence::installed : InstallationPresence::absent;
}

}  // namespace tarnwick
