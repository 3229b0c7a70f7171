#pragma once

#include <string_view>
#include <vector>

#include "cli/CommandRequest.h"

namespace tarnwick {

/// An option a row of the table offers, beside --root, --quiet and --color (on every command) and, on a
/// destructive one, --yes, --dry-run and --json (the plan and the result as one document).
enum class CommandOption {
    /// --json of scan: the inventory as one document.
    inventoryJson,
    /// --json of a list: the list as one document.
    listJson,
    /// app list --all
    all,
    /// uninstall --shield on|off
    shield,
    /// --trash: move to the Trash instead of deleting.
    trash,
    /// trash empty --older-than DAYS
    olderThan,
    /// reclaim --hash-gguf
    hashGguf,
    /// scan and the lists: --sort, --filter (repeatable), --format table|json|csv.
    selection,
    /// prune --unused-for, --keep-under, --store, --include, --keep
    prunePolicy,
};

/// What the words after a command's name are.
enum class Operand {
    none,
    /// One or more names (`CommandRequest::names`).
    names,
    /// Exactly one item (`CommandRequest::target`).
    target,
    /// At most one item (`CommandRequest::target`).
    optionalTarget,
    /// Reclaim kinds, none or more (`CommandRequest::names`).
    reclaimKinds,
};

/// One command of `tarnwick`: the help, the parser, the manual page check and the completions
/// check come from these rows; a new command is one row, its handler and its tests.
struct CommandRow {
    Command command;
    /// The words after "tarnwick": "scan", "model delete".
    std::string_view name;
    std::string_view summary;
    std::string_view example;
    Operand operand = Operand::none;
    /// The operand's name in the usage ("NAME") and its help.
    std::string_view operandName;
    std::string_view operandHelp;
    std::vector<CommandOption> options;
    /// Asks for a typed code (or --yes) and offers --dry-run.
    bool destructive = false;
    int (*handler)(const CommandRequest&) = nullptr;
};

/// A word that only groups commands ("model" in "model list").
struct CommandGroup {
    std::string_view name;
    std::string_view summary;
};

/// Every command, in the order --help lists them.
[[nodiscard]] const std::vector<CommandRow>& commandTable();
[[nodiscard]] const std::vector<CommandGroup>& commandGroups();
/// The row of `command`.
[[nodiscard]] const CommandRow& commandRow(Command command);

}  // namespace tarnwick
