#include "cli/Commands.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/InventoryJson.h"
#include "cli/ScanCommand.h"
#include "cli/Session.h"
#include "cli/TargetLookup.h"
#include "cli/TerminalConfirmation.h"

namespace tarnwick {

namespace {

bool colourWanted() { return isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr; }

std::string coloured(const std::string& text, ResultOutcome outcome) {
    if (!colourWanted()) return text;
    const char* code = outcome == ResultOutcome::complete        ? "32"
                       : outcome == ResultOutcome::dataRemaining ? "33"
                                                                 : "31";
    return std::string("\033[1;") + code + "m" + text + "\033[0m";
}

int usageError(const std::string& message) {
    std::cerr << "tarnwick: " << message << std::endl;
    return kExitUsage;
}

// Asks for the typed code unless --yes was given; false when the action must not go ahead.
bool confirmed(const PendingConfirmation& pending, const CommandOptions& options) {
    if (options.yes) return true;
    switch (confirmAtTerminal(pending, std::cout)) {
        case ConfirmationAnswer::confirmed: return true;
        case ConfirmationAnswer::noTerminal:
            std::cerr << "tarnwick: " << modalTitle(pending)
                      << " needs the confirmation code typed at a terminal, and there is none; nothing was changed. "
                         "Run it from a terminal, or pass --yes to confirm without the code."
                      << std::endl;
            return false;
        case ConfirmationAnswer::refused: std::cerr << "tarnwick: confirmation failed; nothing was changed." << std::endl;
    }
    return false;
}

// Prints the published result and turns its outcome into the exit status.
int reportResult(UninstallerViewModel& controller) {
    if (!controller.showResultAlert()) return kExitErrors;
    ResultOutcome outcome = controller.resultAlertOutcome();
    std::cout << "\n" << coloured(statusLabel(outcome), outcome) << "\n" << controller.resultAlertTitle() << "\n"
              << controller.resultAlertMessage() << std::endl;
    if (auto summary = remainingSummary(outcome, controller.resultAlertRetainedPathCount())) {
        std::cout << *summary << std::endl;
    }
    switch (outcome) {
        case ResultOutcome::complete: return kExitComplete;
        case ResultOutcome::dataRemaining: return kExitDataRemains;
        default: return kExitErrors;
    }
}

// Scans, finds the target, confirms, runs `start` and reports.
template <typename Find, typename Start>
int runOperation(const CommandOptions& options, bool needsConfirmation, Find find, Start start) {
    Session session(std::cout, isatty(STDERR_FILENO));
    session.scan();
    auto& controller = session.controller();
    auto pending = find(controller);
    if (auto* error = std::get_if<LookupError>(&pending)) return usageError(error->message);
    const auto& target = std::get<PendingConfirmation>(pending);
    if (needsConfirmation && !confirmed(target, options)) return kExitUsage;
    start(controller, target);
    session.waitUntilIdle();
    return reportResult(controller);
}

template <typename T, typename Wrap>
std::variant<PendingConfirmation, LookupError> wrap(const Lookup<T>& found, Wrap make) {
    if (auto* error = std::get_if<LookupError>(&found)) return *error;
    return make(std::get<T>(found));
}

}  // namespace

int runScan(const CommandOptions& options) {
    Session session(options.json ? std::cerr : std::cout, isatty(STDERR_FILENO) && !options.json);
    session.scan();
    if (options.json) {
        std::cout << inventoryJson(session.controller()) << std::endl;
    } else {
        printInventory(session.controller(), std::cout);
    }
    return kExitComplete;
}

int runUninstall(const std::vector<std::string>& names, const CommandOptions& options) {
    return runOperation(
        options, true,
        [&](UninstallerViewModel& c) {
            return wrap(findApps(c.apps(), names), [&](const std::vector<AppInfo>& apps) {
                return PendingConfirmation{PendingConfirmation::Apps{apps, options.shieldOn}};
            });
        },
        [](UninstallerViewModel& c, const PendingConfirmation& pending) {
            const auto& apps = std::get<PendingConfirmation::Apps>(pending.action);
            c.uninstallAppsFromConfirmation(apps.apps, apps.preserveCredentials);
        });
}

int runModelDelete(const std::string& wanted, const CommandOptions& options) {
    return runOperation(
        options, true,
        [&](UninstallerViewModel& c) {
            return wrap(findModel(c.localModels(), wanted),
                        [](const LocalModel& m) { return PendingConfirmation{PendingConfirmation::Model{m}}; });
        },
        [](UninstallerViewModel& c, const PendingConfirmation& pending) {
            c.deleteModel(std::get<PendingConfirmation::Model>(pending.action).model);
        });
}

int runContainer(const std::string& verb, const std::string& wanted, const CommandOptions& options) {
    bool remove = verb == "rm";
    return runOperation(
        options, remove,
        [&](UninstallerViewModel& c) {
            return wrap(findContainer(c.containers(), wanted), [](const DockerContainer& container) {
                return PendingConfirmation{PendingConfirmation::Container{container}};
            });
        },
        [remove](UninstallerViewModel& c, const PendingConfirmation& pending) {
            const auto& container = std::get<PendingConfirmation::Container>(pending.action).container;
            remove ? c.removeContainer(container) : c.stopContainer(container);
        });
}

int runImageRemove(const std::string& wanted, const CommandOptions& options) {
    return runOperation(
        options, true,
        [&](UninstallerViewModel& c) {
            return wrap(findImage(c.dockerImages(), wanted),
                        [](const DockerImage& i) { return PendingConfirmation{PendingConfirmation::Image{i}}; });
        },
        [](UninstallerViewModel& c, const PendingConfirmation& pending) {
            c.removeDockerImage(std::get<PendingConfirmation::Image>(pending.action).image);
        });
}

int runSelfUninstall(const CommandOptions& options) {
    return runOperation(
        options, true,
        [](UninstallerViewModel&) {
            return std::variant<PendingConfirmation, LookupError>(PendingConfirmation{PendingConfirmation::SelfUninstall{}});
        },
        [](UninstallerViewModel& c, const PendingConfirmation&) { c.performSelfUninstall(); });
}

}  // namespace tarnwick
