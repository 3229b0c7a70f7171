#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

struct PruneArguments;

/// Exit statuses of the tarnwick command.
enum ExitStatus : int {
    kExitComplete = 0,
    kExitErrors = 1,
    kExitUsage = 2,
    kExitDataRemains = 3,
};

/// `--format` of scan and the lists; --json is the short form of json.
enum class OutputFormat { table, json, csv };

struct CommandOptions {
    bool json = false;
    bool yes = false;
    bool shieldOn = true;
    /// No console lines and no status line on standard error; errors are still said.
    bool quiet = false;
    /// `app list`: every catalogue entry, not only the detected ones.
    bool all = false;
    /// A destructive command prints its plan and changes nothing.
    bool dryRun = false;
    /// `uninstall` and `model delete`: move to the Trash instead of deleting.
    bool trash = false;
    /// `reclaim`: hash LM Studio's GGUF files to find the same weights in other stores.
    bool hashWeights = false;
    /// scan and the lists: `--filter` expressions (checked by the parser), `--sort`, `--format`.
    std::vector<std::string> filters;
    std::string sort = "size";
    OutputFormat format = OutputFormat::table;
};

/// The lists `tarnwick app|model|container|image list` print.
enum class ListCommand { apps, models, containers, images };

/// `tarnwick scan`: the inventory (or one JSON document) on standard output.
int runScan(const CommandOptions& options);
/// `tarnwick app|model|container|image list`: one list of the inventory, as a table or JSON.
int runList(ListCommand list, const CommandOptions& options);
/// `tarnwick uninstall NAME...`
int runUninstall(const std::vector<std::string>& names, const CommandOptions& options);
/// `tarnwick model delete NAME-OR-PATH`
int runModelDelete(const std::string& wanted, const CommandOptions& options);
/// `tarnwick container stop|rm NAME-OR-ID`
int runContainer(const std::string& verb, const std::string& wanted, const CommandOptions& options);
/// `tarnwick image rm ID-OR-TAG`
int runImageRemove(const std::string& wanted, const CommandOptions& options);
/// `tarnwick self-uninstall`
int runSelfUninstall(const CommandOptions& options);
/// `tarnwick trash list`: Tarnwick's Trash operations, as a table or JSON.
int runTrashList(const CommandOptions& options);
/// `tarnwick trash empty [--older-than DAYS]`
int runTrashEmpty(std::optional<int> olderThanDays, const CommandOptions& options);
/// `tarnwick restore [OPERATION|PATH]`
int runRestore(const std::string& selector, const CommandOptions& options);
/// `tarnwick reclaim`: what the model stores hold that nothing uses, as a table or JSON.
int runReclaim(const CommandOptions& options);
/// `tarnwick reclaim clean [KIND...]`: removes the findings of `kinds` (every kind when empty).
int runReclaimClean(const std::vector<std::string>& kinds, const CommandOptions& options);
/// `tarnwick prune`: removes what the policy chooses; no policy is a usage error.
int runPrune(const PruneArguments& arguments, const CommandOptions& options);
/// `tarnwick pin NAME` (`pin` true) and `tarnwick unpin NAME`.
int runPin(const std::string& name, bool pin);
/// `tarnwick pin list`
int runPinList(const CommandOptions& options);

}  // namespace tarnwick
