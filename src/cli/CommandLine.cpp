#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/NearestName.h"
#include "cli/RootArgument.h"
#include "models/ReclaimFinding.h"
#include "platform/DisplayText.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr const char* kDescription =
    "Tarnwick - Environment Cleaner: finds the AI tooling installed for this user and removes what you pick, "
    "safely.\nEvery destructive command shows a code to type at the terminal before it goes ahead.";
constexpr const char* kExitStatusFooter =
    "Exit status: 0 complete, 3 data remains, 1 errors, 2 bad usage or a refused confirmation, 130 or 143 "
    "when "
    "SIGINT or SIGTERM cancelled the operation (its result is still printed).";
constexpr const char* kYesHelp = "Confirm without typing the code (needed without a terminal)";
constexpr const char* kTrashHelp =
    "Move what goes to the Trash instead of deleting it (same filesystem only); tarnwick restore brings it "
    "back";
constexpr const char* kJsonHelp = "Print one JSON document instead of the table";
constexpr const char* kDryRunHelp =
    "Print the plan (what goes, what stays and why), ask no code, change nothing";
constexpr const char* kPlanJsonHelp =
    "Print the plan and the result as one JSON document (the plan's table goes to standard error)";

// Every command of the tree, its options bound to one request.
class Definitions {
public:
    Definitions() {
        app_.set_version_flag("-V,--version", std::string("tarnwick ") + TARNWICK_VERSION);
        app_.require_subcommand(0, 1);
        // Lets "model --root DIR delete ..." and the like reach the top-level options.
        app_.fallthrough();
        app_.footer(kExitStatusFooter);
        topJson_ = app_.add_flag("--json", options().json, "Same as scan --json");

        auto* scan = leaf(&app_, "scan", "List applications, local models and Docker items (the default)",
                          Command::scan, "tarnwick scan --json > inventory.json");
        scan->add_flag("--json", options().json,
                       "Print one JSON document; console lines go to standard error");

        auto* uninstall = leaf(&app_, "uninstall", "Uninstall detected applications", Command::uninstall,
                               "tarnwick uninstall \"Claude Code\" hermes");
        uninstall
            ->add_option("NAME", request_.names,
                         "Catalogue name or display name, as the scan lists it (any case)")
            ->required();
        uninstall->add_option("--shield", shield_, "Safety Shield: on keeps credentials and uncertain data")
            ->check(CLI::IsMember({"on", "off"}).description(""))
            ->type_name("on|off");
        uninstall->add_flag("--trash", options().trash, kTrashHelp);
        uninstall->add_flag("--yes", options().yes, kYesHelp);
        destructive_.push_back(uninstall);

        auto* app = group("app", "Catalogued applications");
        listLeaf(app, "List the detected applications", Command::appList, "tarnwick app list --all")
            ->add_flag("--all", options().all, "Every catalogue entry, detected or not");

        auto* model = group("model", "Local model weights");
        listLeaf(model, "List the local models", Command::modelList, "tarnwick model list --json");
        auto* modelDelete = leaf(model, "delete", "Delete a local model", Command::modelDelete,
                                 "tarnwick model delete llama3");
        modelDelete
            ->add_option(
                "NAME-OR-PATH", request_.target,
                "The model's name or path, as the scan lists it; an Ollama name without a tag means :latest")
            ->required();
        modelDelete->add_flag("--trash", options().trash, kTrashHelp);
        modelDelete->add_flag("--yes", options().yes, kYesHelp);
        destructive_.push_back(modelDelete);

        auto* container = group("container", "Docker containers");
        listLeaf(container, "List the containers", Command::containerList, "tarnwick container list");
        auto* containerStop = leaf(container, "stop", "Stop a container (no code asked)",
                                   Command::containerStop, "tarnwick container stop web");
        auto* containerRemove = leaf(container, "rm", "Delete a container (stopped first if running)",
                                     Command::containerRemove, "tarnwick container rm web");
        for (auto* command : {containerStop, containerRemove}) {
            command->add_option("NAME-OR-ID", request_.target, "The container's name, ID or unique ID prefix")
                ->required();
        }
        containerRemove->add_flag("--yes", options().yes, kYesHelp);
        destructive_.push_back(containerRemove);

        auto* image = group("image", "Docker images");
        listLeaf(image, "List the images", Command::imageList, "tarnwick image list --json");
        auto* imageRemove = leaf(image, "rm", "Remove an image no container uses", Command::imageRemove,
                                 "tarnwick image rm app:1.0");
        imageRemove
            ->add_option("ID-OR-TAG", request_.target,
                         "The image's ID, unique ID prefix, tag, or repository when only one image has it")
            ->required();
        imageRemove->add_flag("--yes", options().yes, kYesHelp);
        destructive_.push_back(imageRemove);

        auto* selfUninstall = leaf(&app_, "self-uninstall", "Remove the installed Tarnwick and its data",
                                   Command::selfUninstall, "tarnwick self-uninstall");
        selfUninstall->add_flag("--yes", options().yes, kYesHelp);
        destructive_.push_back(selfUninstall);
        for (auto* command : destructive_) {
            command->add_flag("--dry-run", options().dryRun, kDryRunHelp);
            command->add_flag("--json", options().json, kPlanJsonHelp);
        }

        auto* trash = group("trash", "What Tarnwick moved to the Trash");
        listLeaf(trash, "List Tarnwick's Trash operations: number, date, entries, size", Command::trashList,
                 "tarnwick trash list");
        auto* trashEmpty = leaf(trash, "empty", "Delete for good what Tarnwick moved to the Trash",
                                Command::trashEmpty, "tarnwick trash empty --older-than 30");
        trashEmpty->add_option("--older-than", olderThan_, "Only entries moved there at least DAYS days ago")
            ->type_name("DAYS")
            ->check(CLI::NonNegativeNumber.description(""));
        trashEmpty->add_flag("--yes", options().yes, kYesHelp);
        trashEmpty->add_flag("--dry-run", options().dryRun, kDryRunHelp);
        trashEmpty->add_flag("--json", options().json, kPlanJsonHelp);
        auto* restore =
            leaf(&app_, "restore", "Move back what a Trash operation moved (the last one by default)",
                 Command::restore, "tarnwick restore 3");
        restore->add_option("OPERATION-OR-PATH", request_.target,
                            "The operation's number (trash list), or an original path it moved");

        auto* reclaim = leaf(&app_, "reclaim", "List what the model stores hold that nothing uses",
                             Command::reclaim, "tarnwick reclaim --json");
        reclaim->require_subcommand(0, 1);
        reclaim->add_flag("--json", options().json, kJsonHelp);
        auto* reclaimClean =
            leaf(reclaim, "clean", "Remove what nothing uses, every kind or the kinds named",
                 Command::reclaimClean, "tarnwick reclaim clean ollama-orphans hf-revisions");
        std::vector<std::string> kinds;
        for (ReclaimKind kind : kReclaimKinds) kinds.emplace_back(reclaimKindName(kind));
        reclaimClean->add_option("KIND", request_.names, "What to remove: " + joinStrings(kinds, ", "))
            ->check(CLI::IsMember(kinds).description(""));
        reclaimClean->add_flag("--yes", options().yes, kYesHelp);
        reclaimClean->add_flag("--trash", options().trash, kTrashHelp);
        reclaimClean->add_flag("--dry-run", options().dryRun, kDryRunHelp);
        reclaimClean->add_flag("--json", options().json, kPlanJsonHelp);
        for (auto* command : {reclaim, reclaimClean}) {
            command->add_flag(
                "--hash-gguf", options().hashWeights,
                "Also hash LM Studio's GGUF files (each read once) to find them in other stores");
        }

        // On every command, so that each --help shows them; each writes the one value.
        for (auto* command : commandsWithCommonOptions()) {
            rootOptions_.push_back(command->add_option("--root", root_, kRootOptionHelp)->type_name("DIR"));
            command->add_flag("-q,--quiet", options().quiet,
                              "No console lines on standard error (errors still are)");
        }
    }

    [[nodiscard]] CLI::App& app() { return app_; }

    // The request once `app()` has parsed, or the usage error it makes.
    [[nodiscard]] std::variant<CommandRequest, std::string> request() {
        request_.command = Command::scan;
        for (const auto& [command, which] : leaves_) {
            if (command->parsed()) request_.command = which;
        }
        if (topJson_->count() > 0 && request_.command != Command::scan) {
            return std::string("--json before a command goes with scan only; give it after the command");
        }
        request_.options.shieldOn = shield_ == "on";
        if (olderThan_ >= 0) request_.olderThanDays = olderThan_;
        for (auto* option : rootOptions_) {
            if (option->count() > 0) request_.root = root_;
        }
        return request_;
    }

private:
    CommandOptions& options() { return request_.options; }

    CLI::App* group(const char* name, const char* description) {
        auto* command = app_.add_subcommand(name, description);
        command->require_subcommand(1);
        return command;
    }
    CLI::App* leaf(CLI::App* parent, const char* name, const char* description, Command which,
                   const char* example) {
        auto* command = parent->add_subcommand(name, description);
        command->footer(std::string("Example: ") + example);
        leaves_.emplace_back(command, which);
        return command;
    }
    CLI::App* listLeaf(CLI::App* parent, const char* description, Command which, const char* example) {
        auto* command = leaf(parent, "list", description, which, example);
        command->add_flag("--json", options().json, kJsonHelp);
        return command;
    }
    std::vector<CLI::App*> commandsWithCommonOptions() {
        std::vector<CLI::App*> commands{&app_};
        for (const auto& [command, which] : leaves_) commands.push_back(command);
        return commands;
    }

    CLI::App app_{kDescription, "tarnwick"};
    CommandRequest request_;
    std::string shield_ = "on";
    int olderThan_ = -1;
    std::string root_;
    CLI::Option* topJson_ = nullptr;
    std::vector<CLI::Option*> rootOptions_;
    std::vector<std::pair<CLI::App*, Command>> leaves_;
    std::vector<CLI::App*> destructive_;
};

// Whether `word` is an option of `command` or of a command above it that takes a value.
bool takesValue(const CLI::App* command, const std::string& word) {
    for (; command != nullptr; command = command->get_parent()) {
        if (const auto* option = command->get_option_no_throw(word)) return option->get_type_size() > 0;
    }
    return false;
}

std::optional<std::string> unknownCommandIn(const CLI::App& app, const std::vector<std::string>& arguments) {
    const CLI::App* current = &app;
    std::string path = "tarnwick";
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& word = arguments[at];
        if (word == "--") return std::nullopt;
        if (word.size() > 1 && word[0] == '-') {
            if (word.find('=') == std::string::npos && takesValue(current, word)) ++at;
            continue;
        }
        auto subcommands = current->get_subcommands([](const CLI::App*) { return true; });
        if (subcommands.empty()) return std::nullopt;
        const CLI::App* next = nullptr;
        std::vector<std::string> names;
        for (const auto* command : subcommands) {
            names.push_back(command->get_name());
            if (command->get_name() == word) next = command;
        }
        if (next == nullptr) {
            std::string message = "'" + word + "' is not a " + path + " command; ";
            if (auto nearest = nearestName(word, names)) return message + "did you mean '" + *nearest + "'?";
            return message + "the commands are: " + joinStrings(names, ", ");
        }
        current = next;
        path += " " + word;
    }
    return std::nullopt;
}

}  // namespace

std::variant<CommandRequest, int> parseCommandLine(int argc, const char* const* argv) {
    Definitions definitions;
    auto& app = definitions.app();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error);
        std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        if (auto message = unknownCommandIn(app, arguments)) {
            std::cerr << "tarnwick: " << displayEscaped(*message) << std::endl;
            return kExitUsage;
        }
        (void)app.exit(error);
        return kExitUsage;
    }
    auto request = definitions.request();
    if (auto* error = std::get_if<std::string>(&request)) {
        std::cerr << "tarnwick: " << *error << std::endl;
        return kExitUsage;
    }
    return std::get<CommandRequest>(request);
}

std::optional<std::string> unknownCommandMessage(const std::vector<std::string>& arguments) {
    Definitions definitions;
    return unknownCommandIn(definitions.app(), arguments);
}

}  // namespace tarnwick
