#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/RootArgument.h"
#include "platform/DisplayText.h"
#include "platform/SystemRoot.h"

using namespace tarnwick;

int main(int argc, char** argv) {
    CLI::App app{"Tarnwick - Environment Cleaner: finds the AI tooling installed for this user and removes what "
                 "you pick, safely.\nEvery destructive command shows a code to type before it goes ahead."};
    app.set_version_flag("--version", std::string("tarnwick ") + TARNWICK_VERSION);
    app.require_subcommand(0, 1);
    // Lets "model --root DIR delete ..." and the like reach the top-level option.
    app.fallthrough();
    app.footer(
        "Exit status: 0 complete, 3 data remains, 1 errors, 2 bad usage or a refused confirmation, 130 or 143 "
        "when SIGINT or SIGTERM cancelled the operation (its result is still printed).");

    CommandOptions options;
    std::string shield = "on";
    std::vector<std::string> names;
    std::string target, verb;

    auto* scan = app.add_subcommand("scan", "List applications, local models and Docker items (the default)");
    scan->add_flag("--json", options.json, "Print one JSON document; console lines go to standard error");
    scan->footer("Example: tarnwick scan --json > inventory.json");

    auto* uninstall = app.add_subcommand("uninstall", "Uninstall detected applications");
    uninstall->add_option("NAME", names, "Catalogue name or display name, as the scan lists it")->required();
    uninstall->add_option("--shield", shield, "Safety Shield: on keeps credentials and uncertain data")
        ->check(CLI::IsMember({"on", "off"}));
    uninstall->add_flag("--yes", options.yes, "Confirm without typing the code");
    uninstall->footer("Example: tarnwick uninstall \"Claude Code\" Hermes");

    auto* model = app.add_subcommand("model", "Local model weights");
    auto* modelDelete = model->add_subcommand("delete", "Delete a local model");
    modelDelete->add_option("NAME-OR-PATH", target, "The model's name or path, as the scan lists it")->required();
    modelDelete->add_flag("--yes", options.yes, "Confirm without typing the code");
    modelDelete->footer("Example: tarnwick model delete llama3:latest");
    model->require_subcommand(1);

    auto* container = app.add_subcommand("container", "Docker containers");
    auto* containerStop = container->add_subcommand("stop", "Stop a container");
    auto* containerRemove = container->add_subcommand("rm", "Delete a container (stopped first if running)");
    for (auto* command : {containerStop, containerRemove}) {
        command->add_option("NAME-OR-ID", target, "The container's name or ID")->required();
    }
    containerRemove->add_flag("--yes", options.yes, "Confirm without typing the code");
    containerStop->footer("Example: tarnwick container stop web");
    containerRemove->footer("Example: tarnwick container rm web");
    container->require_subcommand(1);

    auto* image = app.add_subcommand("image", "Docker images");
    auto* imageRemove = image->add_subcommand("rm", "Remove an image no container uses");
    imageRemove->add_option("ID-OR-TAG", target, "The image's ID, short ID or tag")->required();
    imageRemove->add_flag("--yes", options.yes, "Confirm without typing the code");
    imageRemove->footer("Example: tarnwick image rm app:1.0");
    image->require_subcommand(1);

    auto* selfUninstall = app.add_subcommand("self-uninstall", "Remove the installed Tarnwick app and its data");
    selfUninstall->add_flag("--yes", options.yes, "Confirm without typing the code");
    selfUninstall->footer("Example: tarnwick self-uninstall");

    // On every command, so that each --help shows it; all write the one value.
    std::string root;
    std::vector<CLI::Option*> rootOptions;
    for (auto* command : {&app, scan, uninstall, modelDelete, containerStop, containerRemove, imageRemove,
                          selfUninstall}) {
        rootOptions.push_back(command->add_option("--root", root, kRootOptionHelp)->type_name("DIR"));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int status = app.exit(error);
        return status == 0 ? 0 : kExitUsage;
    }
    options.shieldOn = shield == "on";

    // Before any thread starts: every later lookup reads the root without a lock.
    bool rootGiven = false;
    for (auto* option : rootOptions) rootGiven = rootGiven || option->count() > 0;
    if (rootGiven) {
        if (auto error = setSystemRoot(root)) {
            std::cerr << "tarnwick: --root: " << displayEscaped(*error) << std::endl;
            return kExitUsage;
        }
    }
    installInterruptHandling();

    if (*uninstall) return runUninstall(names, options);
    if (*modelDelete) return runModelDelete(target, options);
    if (*containerStop) return runContainer("stop", target, options);
    if (*containerRemove) return runContainer("rm", target, options);
    if (*imageRemove) return runImageRemove(target, options);
    if (*selfUninstall) return runSelfUninstall(options);
    return runScan(options);
}
