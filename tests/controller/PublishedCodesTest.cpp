#include "controller/PublishedCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

std::vector<std::string> codes(auto... values) { return {std::string(code(values))...}; }

// Codes are what scripts match: each enumerator has one, lower camel, and no two share one.
TEST(PublishedCodes, EveryEnumeratorHasAUniqueLowerCamelCode) {
    std::vector<std::string> reclaim;
    for (ReclaimKind kind : kReclaimKinds) reclaim.emplace_back(code(kind));
    const struct {
        const char* name;
        std::vector<std::string> codes;
        size_t enumerators;
    } cases[] = {
        {"InstallationPresence",
         codes(InstallationPresence::absent, InstallationPresence::installed,
               InstallationPresence::residualData),
         3},
        {"AppCategory", codes(AppCategory::desktop, AppCategory::terminal), 2},
        {"DockerImageUsage",
         codes(DockerImageUsage::unused, DockerImageUsage::inUse, DockerImageUsage::unknown), 3},
        {"ReclaimKind", reclaim, std::size(kReclaimKinds)},
        {"ModelStoreKind",
         codes(ModelStoreKind::ollama, ModelStoreKind::huggingFace, ModelStoreKind::lmStudio,
               ModelStoreKind::llamaCpp, ModelStoreKind::gpt4All, ModelStoreKind::jan,
               ModelStoreKind::torchHub, ModelStoreKind::whisper, ModelStoreKind::xetCache),
         9},
        {"ResultOutcome",
         codes(ResultOutcome::complete, ResultOutcome::dataRemaining, ResultOutcome::errors,
               ResultOutcome::unknown, ResultOutcome::cancelled),
         5},
        {"PlanNoteKind",
         codes(PlanNoteKind::runsCommand, PlanNoteKind::keptForOtherApplication,
               PlanNoteKind::needsAdministrator, PlanNoteKind::leftToPackageManager,
               PlanNoteKind::staysOutOfTrash, PlanNoteKind::sharedBytes, PlanNoteKind::information),
         7},
        {"action",
         {std::string(actionCode({PendingConfirmation::Apps{}})),
          std::string(actionCode({PendingConfirmation::Model{}})),
          std::string(actionCode({PendingConfirmation::Container{}})),
          std::string(actionCode({PendingConfirmation::Image{}})),
          std::string(actionCode({PendingConfirmation::SelfUninstall{}})),
          std::string(actionCode({PendingConfirmation::TrashEmpty{}})),
          std::string(actionCode({PendingConfirmation::Reclaim{}})),
          std::string(actionCode({PendingConfirmation::Prune{}}))},
         std::variant_size_v<decltype(PendingConfirmation::action)>},
    };
    // A small letter first, then letters and digits only.
    auto lowerCamel = [](const std::string& code) {
        auto alphanumeric = [](unsigned char c) { return std::isalnum(c) != 0; };
        return !code.empty() && std::islower(static_cast<unsigned char>(code[0])) != 0 &&
               std::all_of(code.begin(), code.end(), alphanumeric);
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.codes.size(), c.enumerators) << c.name;
        for (const auto& one : c.codes) EXPECT_TRUE(lowerCamel(one)) << c.name << ": '" << one << "'";
        EXPECT_EQ(std::set<std::string>(c.codes.begin(), c.codes.end()).size(), c.codes.size()) << c.name;
    }
}

// The code says what the status text says, for every state a scan gives an entry.
TEST(PublishedCodes, AnEntrysPresenceCodeFollowsItsStatusText) {
    const struct {
        bool detected, residual;
        const char *status, *code;
    } cases[] = {
        {false, false, "Not found", "notFound"},
        {true, false, "Installed", "installed"},
        {true, true, "Data remains", "dataRemains"},
    };
    for (const auto& c : cases) {
        AppInfo app;
        app.isDetected = c.detected;
        app.hasResidualData = c.residual;
        EXPECT_EQ(statusText(app), c.status);
        EXPECT_EQ(code(presence(app)), c.code) << c.status;
    }
}

}  // namespace
}  // namespace tarnwick
