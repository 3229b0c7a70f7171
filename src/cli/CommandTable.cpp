#include "cli/CommandTable.h"

#include "cli/Commands.h"

namespace tarnwick {

namespace {

using enum CommandOption;

// One row per command, in the style of ninja's tool table.
std::vector<CommandRow> makeTable() {
    return {
        {Command::scan, "scan", "List applications, local models and Docker items (the default)",
         "tarnwick scan --json > inventory.json", Operand::none, "", "", {inventoryJson}, false,
         [](const CommandRequest& r) { return runScan(r.options); }},
        {Command::uninstall, "uninstall", "Uninstall detected applications",
         "tarnwick uninstall \"Claude Code\" hermes", Operand::names, "NAME",
         "Catalogue name or display name, as the scan lists it (any case)", {shield, trash}, true,
         [](const CommandRequest& r) { return runUninstall(r.names, r.options); }},
        {Command::appList, "app list", "List the detected applications", "tarnwick app list --all",
         Operand::none, "", "", {listJson, all}, false,
         [](const CommandRequest& r) { return runList(ListCommand::apps, r.options); }},
        {Command::modelList, "model list", "List the local models", "tarnwick model list --json", Operand::none,
         "", "", {listJson}, false,
         [](const CommandRequest& r) { return runList(ListCommand::models, r.options); }},
        {Command::modelDelete, "model delete", "Delete a local model", "tarnwick model delete llama3",
         Operand::target, "NAME-OR-PATH",
         "The model's name or path, as the scan lists it; an Ollama name without a tag means :latest", {trash},
         true, [](const CommandRequest& r) { return runModelDelete(r.target, r.options); }},
        {Command::containerList, "container list", "List the containers", "tarnwick container list",
         Operand::none, "", "", {listJson}, false,
         [](const CommandRequest& r) { return runList(ListCommand::containers, r.options); }},
        {Command::containerStop, "container stop", "Stop a container (no code asked)",
         "tarnwick container stop web", Operand::target, "NAME-OR-ID",
         "The container's name, ID or unique ID prefix", {}, false,
         [](const CommandRequest& r) { return runContainer("stop", r.target, r.options); }},
        {Command::containerRemove, "container rm", "Delete a container (stopped first if running)",
         "tarnwick container rm web", Operand::target, "NAME-OR-ID", "The container's name, ID or unique ID prefix",
         {}, true, [](const CommandRequest& r) { return runContainer("rm", r.target, r.options); }},
        {Command::imageList, "image list", "List the images", "tarnwick image list --json", Operand::none, "", "",
         {listJson}, false, [](const CommandRequest& r) { return runList(ListCommand::images, r.options); }},
        {Command::imageRemove, "image rm", "Remove an image no container uses", "tarnwick image rm app:1.0",
         Operand::target, "ID-OR-TAG",
         "The image's ID, unique ID prefix, tag, or repository when only one image has it", {}, true,
         [](const CommandRequest& r) { return runImageRemove(r.target, r.options); }},
        {Command::selfUninstall, "self-uninstall", "Remove the installed Tarnwick and its data",
         "tarnwick self-uninstall", Operand::none, "", "", {}, true,
         [](const CommandRequest& r) { return runSelfUninstall(r.options); }},
        {Command::trashList, "trash list", "List Tarnwick's Trash operations: number, date, entries, size",
         "tarnwick trash list", Operand::none, "", "", {listJson}, false,
         [](const CommandRequest& r) { return runTrashList(r.options); }},
        {Command::trashEmpty, "trash empty", "Delete for good what Tarnwick moved to the Trash",
         "tarnwick trash empty --older-than 30", Operand::none, "", "", {olderThan}, true,
         [](const CommandRequest& r) { return runTrashEmpty(r.olderThanDays, r.options); }},
        {Command::restore, "restore", "Move back what a Trash operation moved (the last one by default)",
         "tarnwick restore 3", Operand::optionalTarget, "OPERATION-OR-PATH",
         "The operation's number (trash list), or an original path it moved", {}, false,
         [](const CommandRequest& r) { return runRestore(r.target, r.options); }},
        {Command::reclaim, "reclaim", "List what the model stores hold that nothing uses", "tarnwick reclaim --json",
         Operand::none, "", "", {listJson, hashGguf}, false,
         [](const CommandRequest& r) { return runReclaim(r.options); }},
        {Command::reclaimClean, "reclaim clean", "Remove what nothing uses, every kind or the kinds named",
         "tarnwick reclaim clean ollama-orphans hf-revisions", Operand::reclaimKinds, "KIND", "What to remove: ",
         {trash, hashGguf}, true, [](const CommandRequest& r) { return runReclaimClean(r.names, r.options); }},
    };
}

}  // namespace

const std::vector<CommandRow>& commandTable() {
    static const std::vector<CommandRow> table = makeTable();
    return table;
}

const std::vector<CommandGroup>& commandGroups() {
    static const std::vector<CommandGroup> groups = {
        {"app", "Catalogued applications"},
        {"model", "Local model weights"},
        {"container", "Docker containers"},
        {"image", "Docker images"},
        {"trash", "What Tarnwick moved to the Trash"},
    };
    return groups;
}

const CommandRow& commandRow(Command command) {
    for (const auto& row : commandTable()) {
        if (row.command == command) return row;
    }
    return commandTable().front();
}

}  // namespace tarnwick
