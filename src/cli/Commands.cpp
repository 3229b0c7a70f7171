#include "cli/Commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>

#include "cli/Interrupts.h"
#include "cli/InventoryJson.h"
#include "cli/QuotedValues.h"
#include "cli/ScanCommand.h"
#include "cli/Session.h"
#include "cli/TargetLookup.h"
#include "cli/TerminalConfirmation.h"
#include "platform/DisplayText.h"
#include "platform/HomeDirectory.h"
#include "platform/MainBundle.h"
#include "platform/Text.h"
#include "uninstall/SelfUninstallService.h"

namespace tarnwick {

namespace {

using Found = std::variant<PendingConfirmation, LookupError>;

bool colourWanted() { return isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr; }

std::string coloured(const std::string& text, ResultOutcome outcome) {
    if (!colourWanted()) return text;
    const char* code = outcome == ResultOutcome::complete        ? "32"
                       : outcome == ResultOutcome::dataRemaining ? "33"
                                                                 : "31";
    return std::string("\033[1;") + code + "m" + text + "\033[0m";
}

int usageError(const std::string& message) {
    std::cerr << "tarnwick: " << displayEscaped(message) << std::endl;
    return kExitUsage;
}

// Asks for the typed code unless --yes was given; false when the action must not go ahead.
bool confirmed(const PendingConfirmation& pending, const CommandOptions& options) {
    if (options.yes) return true;
    switch (confirmAtTerminal(pending, std::cout)) {
        case ConfirmationAnswer::confirmed: return true;
        case ConfirmationAnswer::noTerminal:
            std::cerr << "tarnwick: " << displayEscaped(modalTitle(pending))
                      << " needs the confirmation code typed at a terminal, and there is none; nothing was changed. "
                         "Run it from a terminal, or pass --yes to confirm without the code."
                      << std::endl;
            return false;
        case ConfirmationAnswer::refused: std::cerr << "tarnwick: confirmation failed; nothing was changed." << std::endl;
    }
    return false;
}

int exitStatus(ResultOutcome outcome) {
    switch (outcome) {
        case ResultOutcome::complete: return kExitComplete;
        case ResultOutcome::dataRemaining: return kExitDataRemains;
        default: return kExitErrors;
    }
}

void printResult(const ResultAlert& result, const std::vector<std::string>& quoted) {
    std::cout << "\n"
              << coloured(statusLabel(result.outcome), result.outcome) << "\n"
              << displayEscaped(result.title) << "\n"
              << displayEscapedLines(result.message, quoted) << std::endl;
    if (auto summary = remainingSummary(result.outcome, result.retainedPathCount)) std::cout << *summary << std::endl;
}

// Prints the published result and turns its outcome into the exit status.
int reportResult(Session& session) {
    auto& controller = session.controller();
    if (!controller.showResultAlert()) return kExitErrors;
    ResultAlert result{controller.resultAlertTitle(), controller.resultAlertMessage(),
                       controller.resultAlertOutcome(), controller.resultAlertRetainedPathCount()};
    printResult(result, session.quotedValues());
    return exitStatus(result.outcome);
}

struct Operation {
    bool needsConfirmation = true;
    std::function<Found(UninstallerViewModel&)> find;
    std::function<void(UninstallerViewModel&, const PendingConfirmation&)> start;
    /// The result of a run that asked the process to end instead of publishing one.
    std::function<ResultAlert()> endedResult;
};

// Scans, finds the target, confirms, runs the operation and reports. A SIGINT or SIGTERM during the
// run cancels it; its result is still printed and the status tells of the signal.
int runOperation(const CommandOptions& options, const Operation& operation) {
    Session session(std::cout, isatty(STDERR_FILENO));
    session.scan();
    auto& controller = session.controller();
    auto found = operation.find(controller);
    if (auto* error = std::get_if<LookupError>(&found)) return usageError(error->message);
    const auto& target = std::get<PendingConfirmation>(found);
    session.quote(quotedValues(target));
    if (operation.needsConfirmation && !confirmed(target, options)) return kExitUsage;

    InterruptibleOperation interruptible([&session] { session.requestCancel(); });
    operation.start(controller, target);
    session.waitUntilIdle();
    int status;
    if (auto ended = session.endRequested(); ended && operation.endedResult) {
        printResult(operation.endedResult(), session.quotedValues());
        status = *ended;
    } else {
        status = reportResult(session);
    }
    if (int signal = interruptible.signal()) return interruptedExitStatus(signal);
    return status;
}

template <typename T, typename Wrap>
Found wrap(const Lookup<T>& found, Wrap make) {
    if (auto* error = std::get_if<LookupError>(&found)) return *error;
    return make(std::get<T>(found));
}

bool itemExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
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
        options, {.find = [&](UninstallerViewModel& c) {
                      return wrap(findApps(c.apps(), names), [&](const std::vector<AppInfo>& apps) {
                          return PendingConfirmation{PendingConfirmation::Apps{apps, options.shieldOn}};
                      });
                  },
                  .start = [](UninstallerViewModel& c, const PendingConfirmation& pending) {
                      const auto& apps = std::get<PendingConfirmation::Apps>(pending.action);
                      c.uninstallAppsFromConfirmation(apps.apps, apps.preserveCredentials);
                  }});
}

int runModelDelete(const std::string& wanted, const CommandOptions& options) {
    return runOperation(
        options, {.find = [&](UninstallerViewModel& c) {
                      return wrap(findModel(c.localModels(), wanted), [](const LocalModel& m) {
                          return PendingConfirmation{PendingConfirmation::Model{m}};
                      });
                  },
                  .start = [](UninstallerViewModel& c, const PendingConfirmation& pending) {
                      c.deleteModel(std::get<PendingConfirmation::Model>(pending.action).model);
                  }});
}

int runContainer(const std::string& verb, const std::string& wanted, const CommandOptions& options) {
    bool remove = verb == "rm";
    return runOperation(
        options, {.needsConfirmation = remove,
                  .find = [&](UninstallerViewModel& c) {
                      return wrap(findContainer(c.containers(), wanted), [](const DockerContainer& container) {
                          return PendingConfirmation{PendingConfirmation::Container{container}};
                      });
                  },
                  .start = [remove](UninstallerViewModel& c, const PendingConfirmation& pending) {
                      const auto& container = std::get<PendingConfirmation::Container>(pending.action).container;
                      remove ? c.removeContainer(container) : c.stopContainer(container);
                  }});
}

int runImageRemove(const std::string& wanted, const CommandOptions& options) {
    return runOperation(
        options, {.find = [&](UninstallerViewModel& c) {
                      return wrap(findImage(c.dockerImages(), wanted), [](const DockerImage& i) {
                          return PendingConfirmation{PendingConfirmation::Image{i}};
                      });
                  },
                  .start = [](UninstallerViewModel& c, const PendingConfirmation& pending) {
                      c.removeDockerImage(std::get<PendingConfirmation::Image>(pending.action).image);
                  }});
}

int runSelfUninstall(const CommandOptions& options) {
    // A successful self-uninstall ends the process without a result of its own; what existed of
    // its targets before the run is what it removed.
    std::vector<std::string> existed;
    return runOperation(
        options,
        {.find = [](UninstallerViewModel&) { return Found(PendingConfirmation{PendingConfirmation::SelfUninstall{}}); },
         .start =
             [&existed](UninstallerViewModel& c, const PendingConfirmation&) {
                 std::vector<std::string> targets{mainBundlePath()};
                 for (auto& path : SelfUninstallService().ownedDataPaths(homeDirectory())) targets.push_back(path);
                 for (const auto& path : targets) {
                     if (itemExists(path)) existed.push_back(path);
                 }
                 c.performSelfUninstall();
             },
         .endedResult =
             [&existed] {
                 return ResultAlert{"Tarnwick Uninstalled", "Removed: " + joinStrings(existed, ", "),
                                    ResultOutcome::complete, 0};
             }});
}

}  // namespace tarnwick
