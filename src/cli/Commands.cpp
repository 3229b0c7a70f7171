#include "cli/Commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>

#include "cli/CompletionNames.h"
#include "cli/Interrupts.h"
#include "cli/InventoryJson.h"
#include "cli/PlanOutput.h"
#include "cli/PruneCommand.h"
#include "cli/ReclaimCommand.h"
#include "cli/ScanCommand.h"
#include "cli/Session.h"
#include "cli/TargetLookup.h"
#include "cli/TerminalConfirmation.h"
#include "cli/TerminalStyle.h"
#include "cli/TextTable.h"
#include "cli/TrashJson.h"
#include "controller/OperationPlanning.h"
#include "controller/QuotedValues.h"
#include "controller/TrashOperations.h"
#include "platform/ByteCount.h"
#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "trash/TrashRestore.h"

namespace tarnwick {

namespace {

using Found = std::variant<PendingConfirmation, LookupError>;

std::string coloured(const std::string& text, ResultOutcome outcome) {
    if (!colourAllowed(STDOUT_FILENO)) return text;
    const char* code = outcome == ResultOutcome::complete        ? "32"
                       : outcome == ResultOutcome::dataRemaining ? "33"
                                                                 : "31";
    return std::string("\033[1;") + code + "m" + text + "\033[0m";
}

int usageError(const std::string& message) {
    std::cerr << "tarnwick: " << displayEscaped(message) << std::endl;
    return kExitUsage;
}

// The plan where the user reads it before the run: with the code at the terminal, or with --yes,
// which asks none, on standard error beside the console lines. Standard output holds only what the
// command answers (the result, or with --json the one document).
void showPlan(const PendingConfirmation& planned, const CommandOptions& options) {
    if (!options.quiet) std::cerr << planTable(planned) << std::flush;
}

// Asks for the typed code unless --yes was given; false when the action must not go ahead.
bool confirmed(const PendingConfirmation& pending, const CommandOptions& options) {
    if (options.yes) {
        showPlan(pending, options);
        return true;
    }
    switch (confirmAtTerminal(pending, planTable(pending))) {
        case ConfirmationAnswer::confirmed: return true;
        case ConfirmationAnswer::noTerminal:
            // What would have gone, for the reader who then runs it from a terminal.
            showPlan(pending, options);
            std::cerr << "tarnwick: " << displayEscaped(modalTitle(pending))
                      << " needs the confirmation code typed at a terminal, and there is none; nothing was "
                         "changed. "
                         "Run it from a terminal, or pass --yes to confirm without the code."
                      << std::endl;
            return false;
        case ConfirmationAnswer::refused:
            std::cerr << "tarnwick: confirmation failed; nothing was changed." << std::endl;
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

// 0 when the run did what its plan said: what the plan kept (the credentials the Shield keeps) is
// the plan carried out. 3 only when something the plan removes is still there.
int exitStatus(const ResultAlert& result) {
    bool planCarriedOut = result.measured && result.measured->itemsLeft == 0;
    if (result.outcome == ResultOutcome::dataRemaining && planCarriedOut) return kExitComplete;
    return exitStatus(result.outcome);
}

// A plan that is only shown did what it said; one the run would fail or refuse is an error.
int dryRunStatus(const PendingConfirmation& planned) {
    return plannedOutcome(planned) == ResultOutcome::errors ? kExitErrors : kExitComplete;
}

void printResult(const ResultAlert& result, const std::vector<std::string>& quoted) {
    std::cout << "\n"
              << coloured(statusLabel(result.outcome), result.outcome) << "\n"
              << displayEscaped(result.title) << "\n"
              << displayEscapedLines(result.message(), quoted) << std::endl;
    if (auto summary = remainingSummary(result.outcome, static_cast<int>(result.retainedPaths.size())))
        std::cout << *summary << std::endl;
}

// Prints the published result (with --json, the plan and the result as one document, or without a
// plan the result under `action`) and turns its outcome into the exit status.
using PlanDocument = std::function<std::string(const PendingConfirmation&, const ResultAlert*)>;

int reportResult(Session& session, const CommandOptions& options,
                 const std::optional<PendingConfirmation>& planned, std::string_view action,
                 const PlanDocument& document = planJson) {
    auto& controller = session.controller();
    if (!controller.resultAlert()) return kExitErrors;
    const ResultAlert& result = *controller.resultAlert();
    if (options.json && planned) {
        std::cout << document(*planned, &result) << std::endl;
    } else if (options.json) {
        std::cout << resultJson(action, result) << std::endl;
    } else {
        printResult(result, session.quotedValues());
    }
    return exitStatus(result);
}

// What a command without a plan would do, as a line or a JSON document; changes nothing.
int printPreview(std::string_view action, const std::string& heading, const std::vector<std::string>& targets,
                 const std::vector<std::string>& problems, const CommandOptions& options) {
    if (options.json) {
        std::cout << previewJson(action, targets, problems) << std::endl;
    } else {
        if (!targets.empty()) std::cout << displayEscaped(heading) << "\n";
        for (const auto& target : targets) std::cout << "  " << displayEscaped(target) << "\n";
        std::cout << std::flush;
    }
    for (const auto& problem : problems) std::cerr << "tarnwick: " << displayEscaped(problem) << std::endl;
    return problems.empty() ? kExitComplete : kExitErrors;
}

// A model the scan found it cannot delete is refused before any code is asked, with the reason.
std::optional<std::string> refusal(const PendingConfirmation& pending) {
    const auto* model = std::get_if<PendingConfirmation::Model>(&pending.action);
    if (model == nullptr || model->model.canDelete) return std::nullopt;
    return "cannot delete " + model->model.name + ": " + model->model.cannotDeleteReason;
}

// The console on standard error, and the status line only where it can be redrawn.
Session startSession(const CommandOptions& options) {
    return Session(!options.quiet, terminalEscapesAllowed(STDERR_FILENO), options.hashWeights,
                   !options.dryRun);
}

// Scans, and keeps the names found for the shell completions.
void scanAndRemember(Session& session) {
    session.scan();
    (void)writeCompletionNames(session.controller(), completionCacheFolder());
}

struct Operation {
    bool needsConfirmation = true;
    /// Whether the rescan after the operation is kept for the completions: not once the tool has
    /// removed itself and its cache.
    bool remembersRescan = true;
    std::function<Found(UninstallerViewModel&)> find;
    /// How the found target starts; a confirmed action by default.
    std::function<void(UninstallerViewModel&, const PendingConfirmation&)> start =
        [](UninstallerViewModel& c, const PendingConfirmation& confirmed) { c.perform(confirmed); };
    /// Sees the found target before it is confirmed; a status it returns ends the command there
    /// (--dry-run, nothing to do).
    std::function<std::optional<int>(const PendingConfirmation&)> before{};
    /// What the result is of, with --json, for an operation without a plan.
    std::string_view resultAction{};
    /// --dry-run of an operation without a plan: says what it would do.
    std::function<int(const PendingConfirmation&)> preview{};
    /// The --json document of the plan and its result.
    PlanDocument document = planJson;
};

// Scans, finds the target, confirms, runs the operation and reports. A SIGINT or SIGTERM during the
// run cancels it; its result is still printed and the status tells of the signal.
int runOperation(const CommandOptions& options, const Operation& operation) {
    Session session = startSession(options);
    // A dry run changes nothing, not even the completions' cache.
    if (options.dryRun) {
        session.scan();
    } else {
        scanAndRemember(session);
    }
    auto& controller = session.controller();
    auto found = operation.find(controller);
    if (auto* error = std::get_if<LookupError>(&found)) return usageError(error->message);
    const auto& target = std::get<PendingConfirmation>(found);
    session.quote(quotedValues(target));
    if (operation.before) {
        if (auto status = operation.before(target)) return *status;
    }
    if (auto refused = refusal(target)) {
        std::cerr << "tarnwick: " << displayEscapedLines(*refused, session.quotedValues()) << std::endl;
        return kExitErrors;
    }
    std::optional<PendingConfirmation> planned;
    if (operation.needsConfirmation) {
        planned = session.plan(target);
        if (options.dryRun) {
            if (options.json) {
                std::cout << operation.document(*planned, nullptr) << std::endl;
            } else {
                std::cout << planTable(*planned) << std::flush;
            }
            return dryRunStatus(*planned);
        }
    } else if (options.dryRun && operation.preview) {
        return operation.preview(target);
    }

    std::optional<InterruptibleOperation> interruptible;
    while (true) {
        // At a prompt a signal ends the command at once: only a running operation is cancelled.
        interruptible.reset();
        if (planned && !confirmed(*planned, options)) return kExitUsage;
        interruptible.emplace([&session] { session.requestCancel(); });
        operation.start(controller, planned ? *planned : target);
        session.waitUntilIdle();
        auto replanned = controller.takeReplannedConfirmation();
        if (!replanned) break;
        // Nothing was done: the new plan gets a new code, or with --yes, which showed none, ends.
        std::cerr << "tarnwick: The selection changed since the code was shown; nothing was changed."
                  << std::endl;
        planned = std::move(replanned);
        if (options.yes) {
            showPlan(*planned, options);
            return kExitErrors;
        }
    }
    int status;
    if (auto ended = session.endRequested()) {
        // The run asked the process to end (a successful self-uninstall): its result is published.
        (void)reportResult(session, options, planned, operation.resultAction, operation.document);
        status = *ended;
    } else {
        status = reportResult(session, options, planned, operation.resultAction, operation.document);
        if (operation.remembersRescan) (void)writeCompletionNames(controller, completionCacheFolder());
    }
    if (int signal = interruptible->signal()) return interruptedExitStatus(signal);
    return status;
}

template <typename T, typename Wrap>
Found wrap(const Lookup<T>& found, Wrap make) {
    if (auto* error = std::get_if<LookupError>(&found)) return *error;
    return make(std::get<T>(found));
}

}  // namespace

int runReclaim(const CommandOptions& options) {
    Session session = startSession(options);
    scanAndRemember(session);
    const auto& report = session.controller().reclaimable();
    if (options.json) {
        std::cout << reclaimJson(report) << std::endl;
    } else {
        printReclaim(report, std::cout);
    }
    return kExitComplete;
}

int runReclaimClean(const std::vector<std::string>& kinds, const CommandOptions& options) {
    std::vector<ReclaimKind> chosen;
    for (const auto& kind : kinds) {
        if (auto named = reclaimKindNamed(kind)) chosen.push_back(*named);
    }
    Operation operation{
        .find = [&](UninstallerViewModel& c) { return Found(c.reclaimConfirmation(chosen, options.trash)); }};
    // Nothing found is nothing to confirm; --dry-run and the plan show the rest as for any removal.
    operation.before = [&options](const PendingConfirmation& pending) -> std::optional<int> {
        if (!std::get<PendingConfirmation::Reclaim>(pending.action).findings.empty()) return std::nullopt;
        // A script asked for a document: an empty plan is one, and says the same.
        if (options.json)
            std::cout << planJson(pending) << std::endl;
        else
            std::cout << "Nothing to reclaim." << std::endl;
        return kExitComplete;
    };
    return runOperation(options, operation);
}

int runPrune(const PruneArguments& arguments, const CommandOptions& options) {
    auto policy = prunePolicyFrom(arguments);
    if (auto* refused = std::get_if<PruneRefusal>(&policy)) {
        std::cerr << "tarnwick: " << displayEscaped(refused->message) << std::endl;
        return refused->status;
    }
    Operation operation{.find = [&](UninstallerViewModel& c) {
        return Found(c.pruneConfirmation(std::get<PrunePolicy>(policy), options.trash));
    }};
    operation.document = pruneJson;
    // The policy at work first; nothing chosen is nothing to confirm.
    operation.before = [&options](const PendingConfirmation& pending) -> std::optional<int> {
        const auto& prune = std::get<PendingConfirmation::Prune>(pending.action);
        std::ostream& shown = options.json ? std::cerr : std::cout;
        if (!options.json || !options.quiet) shown << pruneTable(prune) << std::flush;
        if (!prune.selection.empty()) return std::nullopt;
        if (options.json) std::cout << pruneJson(pending) << std::endl;
        if (!options.json) std::cout << "Nothing to prune." << std::endl;
        return kExitComplete;
    };
    return runOperation(options, operation);
}

int runScan(const CommandOptions& options) {
    Session session = startSession(options);
    scanAndRemember(session);
    if (options.json || options.format == OutputFormat::json) {
        std::cout << inventoryJson(session.controller()) << std::endl;
    } else {
        printInventory(session.controller(), options, std::cout);
    }
    return kExitComplete;
}

int runList(ListCommand list, const CommandOptions& options) {
    Session session = startSession(options);
    scanAndRemember(session);
    const auto& controller = session.controller();
    if (options.json || options.format == OutputFormat::json) {
        static constexpr InventoryList kDocuments[] = {InventoryList::detectedApplications,
                                                       InventoryList::models, InventoryList::containers,
                                                       InventoryList::images};
        auto document = kDocuments[static_cast<int>(list)];
        if (list == ListCommand::apps && options.all) document = InventoryList::applications;
        std::cout << inventoryListJson(controller, document) << std::endl;
    } else {
        printList(controller, list, options, std::cout);
    }
    const auto& warning = controller.dockerImageWarning();
    if (list == ListCommand::images && warning)
        std::cerr << "tarnwick: warning: " << displayEscaped(*warning) << std::endl;
    bool dockerList = list == ListCommand::containers || list == ListCommand::images;
    if (dockerList && !controller.dockerDaemonRunning()) {
        // An empty list would say there is nothing; the truth is that it could not be read.
        std::cerr << "tarnwick: " << displayEscaped(controller.dockerStatusMessage()) << std::endl;
        return kExitErrors;
    }
    return kExitComplete;
}

int runUninstall(const std::vector<std::string>& names, const CommandOptions& options) {
    return runOperation(options, {.find = [&](UninstallerViewModel& c) {
                            return wrap(findApps(c.apps(), names), [&](const std::vector<AppInfo>& apps) {
                                // With the Trash the confirmation says where each location goes.
                                if (options.trash)
                                    return c.uninstallConfirmation(apps, options.shieldOn, true);
                                return PendingConfirmation{PendingConfirmation::Apps{apps, options.shieldOn}};
                            });
                        }});
}

int runModelDelete(const std::string& wanted, const CommandOptions& options) {
    return runOperation(options, {.find = [&](UninstallerViewModel& c) {
                            return wrap(findModel(c.localModels(), wanted), [&](const LocalModel& m) {
                                if (options.trash) return c.modelConfirmation(m, true);
                                return PendingConfirmation{PendingConfirmation::Model{m}};
                            });
                        }});
}

int runContainer(const std::string& verb, const std::string& wanted, const CommandOptions& options) {
    Operation operation{.find = [&](UninstallerViewModel& c) {
        return wrap(findContainer(c.containers(), wanted), [](const DockerContainer& container) {
            return PendingConfirmation{PendingConfirmation::Container{container}};
        });
    }};
    if (verb == "stop") {
        // Stopping is not destructive: no code, and not a confirmed action.
        operation.needsConfirmation = false;
        operation.resultAction = "stopContainer";
        operation.start = [](UninstallerViewModel& c, const PendingConfirmation& found) {
            c.stopContainer(std::get<PendingConfirmation::Container>(found.action).container);
        };
        operation.preview = [&options](const PendingConfirmation& found) {
            const auto& container = std::get<PendingConfirmation::Container>(found.action).container;
            return printPreview("stopContainer",
                                "Would stop the container:", {container.name + " (" + container.id + ")"}, {},
                                options);
        };
    }
    return runOperation(options, operation);
}

int runImageRemove(const std::string& wanted, const CommandOptions& options) {
    return runOperation(options, {.find = [&](UninstallerViewModel& c) {
                            return wrap(findImage(c.dockerImages(), wanted), [](const DockerImage& i) {
                                return PendingConfirmation{PendingConfirmation::Image{i}};
                            });
                        }});
}

int runTrashList(const CommandOptions& options) {
    TrashJournal journal = userTrashJournal();
    journal.recover();
    JournalContents contents = journal.read();
    for (const auto& problem : contents.problems()) std::cerr << "tarnwick: " << problem << "\n";
    std::vector<TrashOperation> shown;
    for (const auto& operation : contents.operations) {
        if (operation.hasEntriesInTrash()) shown.push_back(operation);
    }
    std::vector<TrashedEntry> unjournalled;
    for (const auto& record : contents.unreadable)
        unjournalled.insert(unjournalled.end(), record.entries.begin(), record.entries.end());
    if (options.json) {
        std::cout << trashOperationsJson(shown, unjournalled) << std::endl;
        return kExitComplete;
    }
    if (shown.empty() && unjournalled.empty()) {
        std::cout << "Tarnwick has nothing in the Trash." << std::endl;
        return kExitComplete;
    }
    auto entryLine = [](const TrashedEntry& entry) {
        return "  " + displayEscaped(entry.original) + " \u2192 " + displayEscaped(entry.trashPath()) + " (" +
               formatByteCount(entry.size) + ")\n";
    };
    if (!shown.empty()) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& operation : shown) {
            int count = 0;
            for (const auto& entry : operation.entries)
                count += entry.state == TrashedEntry::State::moved ? 1 : 0;
            rows.push_back({std::to_string(operation.number), operation.date, std::to_string(count),
                            formatByteCount(operation.sizeInTrash()), displayEscaped(operation.description)});
        }
        std::cout << textTable({"OPERATION", "DATE", "ENTRIES", "SIZE", "WHAT"}, rows);
        for (const auto& operation : shown) {
            std::cout << "\nOperation " << operation.number << ":\n";
            for (const auto& entry : operation.entries) {
                if (entry.state == TrashedEntry::State::moved) std::cout << entryLine(entry);
            }
        }
    }
    if (!unjournalled.empty()) {
        std::cout << (shown.empty() ? "" : "\n") << "In the Trash, not in the journal (left there):\n";
        for (const auto& entry : unjournalled) std::cout << entryLine(entry);
    }
    std::cout << std::flush;
    return kExitComplete;
}

int runTrashEmpty(std::optional<int> olderThanDays, const CommandOptions& options) {
    PendingConfirmation pending = UninstallerViewModel::trashEmptyConfirmation(olderThanDays);
    // A JSON document or a plan says "nothing" in its own form.
    if (std::get<PendingConfirmation::TrashEmpty>(pending.action).entries == 0 && !options.json &&
        !options.dryRun) {
        std::cout << "Tarnwick has nothing in the Trash to empty." << std::endl;
        return kExitComplete;
    }
    return runOperation(options, {.find = [&](UninstallerViewModel&) { return Found(pending); }});
}

// Whether Tarnwick's Trash journal holds nothing to move back: no operation with an entry still
// in the Trash, and no record it could not read (which the restore itself reports).
bool nothingToRestore() {
    JournalContents contents = userTrashJournal().read();
    if (!contents.unreadable.empty() || !contents.problems().empty()) return false;
    return std::none_of(contents.operations.begin(), contents.operations.end(),
                        [](const TrashOperation& operation) { return operation.hasEntriesInTrash(); });
}

int runRestore(const std::string& selector, const CommandOptions& options) {
    if (options.dryRun) {
        TrashRestoreResult planned = plannedRestore(userTrashJournal(), selector);
        for (const auto& warning : planned.warnings) std::cerr << "tarnwick: " << warning << "\n";
        return printPreview(
            "restore",
            "Would move back from the Trash (operation " + std::to_string(planned.operation) + "):",
            planned.restored, planned.failures, options);
    }
    // Nothing moved is nothing failed: said where messages go (or in the document), and a success.
    if (selector.empty() && nothingToRestore()) {
        const std::string nothing = "Nothing to restore: Tarnwick has nothing in the Trash.";
        if (options.json)
            std::cout << resultJson("restore", ResultAlert{.title = "Nothing to Restore",
                                                           .summary = nothing,
                                                           .outcome = ResultOutcome::complete})
                      << std::endl;
        else
            std::cerr << "tarnwick: nothing to restore: Tarnwick has nothing in the Trash." << std::endl;
        return kExitComplete;
    }
    Session session = startSession(options);
    InterruptibleOperation interruptible([&session] { session.requestCancel(); });
    session.controller().restoreFromTrash(selector);
    session.waitUntilIdle();
    int status = reportResult(session, options, std::nullopt, "restore");
    if (int signal = interruptible.signal()) return interruptedExitStatus(signal);
    return status;
}

int runSelfUninstall(const CommandOptions& options) {
    return runOperation(options, {.remembersRescan = false, .find = [](UninstallerViewModel&) {
                                      return Found(PendingConfirmation{PendingConfirmation::SelfUninstall{}});
                                  }});
}

}  // namespace tarnwick
