#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <sstream>

#include "cli/CommandTable.h"
#include "cli/HelpText.h"
#include "cli/RowSelection.h"
#include "cli/TerminalStyle.h"
#include "cli/UsageError.h"
#include "models/ReclaimFinding.h"
#include "platform/QuantityText.h"
#include "platform/RootArgument.h"
#include "platform/Text.h"
#include "prune/PrunePolicy.h"

namespace tarnwick {

namespace {

constexpr const char* kDescription =
    "Tarnwick - Environment Cleaner: finds the AI tooling installed for this user and removes what you pick, "
    "safely.\nEvery destructive command shows a code to type at the terminal before it goes ahead.";
constexpr const char* kFooter =
    "Run 'tarnwick help COMMAND' or 'tarnwick COMMAND --help' for a command's options.\n"
    "Exit status: 0 the run did what its plan said (what the Safety Shield keeps included), 3 something the "
    "plan removes is still there, 1 errors, 2 bad usage or a refused confirmation, 130 or 143 when SIGINT or "
    "SIGTERM cancelled the operation (its result is still printed).";
// The width of the options' column of a help text on an 80-column line or wider.
constexpr int kOptionColumns = 30;
constexpr const char* kYesHelp = "Confirm without typing the code (needed without a terminal)";
constexpr const char* kTrashHelp =
    "Move what goes to the Trash instead of deleting it (same filesystem only); tarnwick restore brings it "
    "back";
constexpr const char* kJsonHelp = "Print one JSON document instead of the table";
constexpr const char* kDryRunHelp =
    "Print the plan (what goes, what stays and why), ask no code, change nothing";
constexpr const char* kPlanJsonHelp =
    "Print the plan and the result as one JSON document (the plan's table goes to standard error)";

// --older-than takes whole days; anything else is named as such, not as a range of doubles.
const CLI::Validator kDays(
    [](std::string& text) -> std::string {
        int days = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || days < 0) {
            return "expected a number of days, got '" + text + "'";
        }
        return "";
    },
    "");

// Commands that change things without asking a code.
bool changesWithoutCode(Command command) {
    return command == Command::restore || command == Command::containerStop;
}

// --filter takes the forms RowSelection reads; its message names them all.
const CLI::Validator kFilter(
    [](std::string& text) -> std::string {
        auto parsed = parseRowFilter(text);
        if (auto* error = std::get_if<std::string>(&parsed)) return *error;
        return "";
    },
    "");

// Checks a value with `parse`, naming what was expected when it does not parse.
template <typename Parse>
CLI::Validator parsedBy(Parse parse, std::string expected) {
    return CLI::Validator(
        [parse, expected](std::string& text) -> std::string {
            return parse(text) ? "" : "expected " + expected + ", got '" + text + "'";
        },
        "");
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> found;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) found.push_back(word);
    return found;
}

// Every command of the table, its options bound to one request.
class Definitions {
public:
    Definitions() {
        app_.set_version_flag("-V,--version", std::string("tarnwick ") + TARNWICK_VERSION);
        app_.require_subcommand(0, 1);
        // Lets "model --root DIR delete ..." and the like reach the top-level options.
        app_.fallthrough();
        app_.footer(kFooter);
        topJson_ = app_.add_flag("--json", options().json, "Same as scan --json");
        // "tarnwick --filter ..." is the default scan's.
        addSelection(&app_);
        for (const auto& row : commandTable()) add(row);
        // On every command, so that each --help shows them; each writes the one value.
        std::vector<CLI::App*> commands{&app_};
        for (const auto& [command, which] : leaves_) commands.push_back(command);
        for (auto* command : commands) {
            rootOptions_.push_back(command->add_option("--root", root_, kRootOptionHelp)->type_name("DIR"));
            command->add_flag("-q,--quiet", options().quiet,
                              "No console lines on standard error (errors still are); a list prints one "
                              "name per line, as its delete or uninstall takes it");
            command
                ->add_option("--color", colour_,
                             "Colour the output: auto (at a terminal, unless "
                             "NO_COLOR is set or TERM is dumb), always or never")
                ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
                ->type_name("WHEN");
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
        for (const char* name : {"--sort", "--filter", "--format"}) {
            if (app_.get_option(name)->count() > 0 && request_.command != Command::scan) {
                return std::string(name) + " before a command goes with scan only; give it after the command";
            }
        }
        request_.options.shieldOn = shield_ == "on";
        if (request_.options.format == OutputFormat::json) request_.options.json = true;
        setColourChoice(colour_ == "always"  ? ColourChoice::always
                        : colour_ == "never" ? ColourChoice::never
                                             : ColourChoice::automatic);
        if (olderThan_ >= 0) request_.olderThanDays = olderThan_;
        for (auto* option : rootOptions_) {
            if (option->count() > 0) request_.root = root_;
        }
        return request_;
    }

private:
    CommandOptions& options() { return request_.options; }

    // The command `name` under `parent`: made from the group table when it is not there yet.
    CLI::App* parentFor(CLI::App* parent, const std::string& name) {
        for (auto* command : parent->get_subcommands([](CLI::App*) { return true; })) {
            if (command->get_name() == name) {
                // A command of the table that has commands of its own may still stand alone.
                if (command->get_require_subcommand_max() == 0) command->require_subcommand(0, 1);
                return command;
            }
        }
        std::string summary;
        for (const auto& group : commandGroups()) {
            if (group.name == name) summary = group.summary;
        }
        auto* command = parent->add_subcommand(name, summary);
        command->require_subcommand(1);
        return command;
    }

    void add(const CommandRow& row) {
        auto path = words(row.name);
        CLI::App* parent = &app_;
        for (size_t at = 0; at + 1 < path.size(); ++at) parent = parentFor(parent, path[at]);
        auto* command = parent->add_subcommand(path.back(), std::string(row.summary));
        command->footer("Example: " + std::string(row.example));
        leaves_.emplace_back(command, row.command);
        addOperand(command, row);
        for (CommandOption option : row.options) addOption(command, option);
        if (row.destructive) {
            command->add_flag("--yes", options().yes, kYesHelp);
            command->add_flag("--dry-run", options().dryRun, kDryRunHelp);
            command->add_flag("--json", options().json, kPlanJsonHelp);
        } else if (changesWithoutCode(row.command)) {
            // The same options as every command that changes things, so that scripts write them alike.
            command->add_flag("--yes", options().yes, "Accepted as elsewhere; this command asks no code");
            command->add_flag("--dry-run", options().dryRun, "Print what it would do, change nothing");
            command->add_flag("--json", options().json, "Print the result as one JSON document");
        }
    }

    void addOperand(CLI::App* command, const CommandRow& row) {
        const std::string name(row.operandName), help(row.operandHelp);
        switch (row.operand) {
            case Operand::none: return;
            case Operand::names: command->add_option(name, request_.names, help)->required(); return;
            case Operand::target: command->add_option(name, request_.target, help)->required(); return;
            case Operand::optionalTarget: command->add_option(name, request_.target, help); return;
            case Operand::reclaimKinds: {
                std::vector<std::string> kinds;
                for (ReclaimKind kind : kReclaimKinds) kinds.emplace_back(reclaimKindName(kind));
                command->add_option(name, request_.names, help + joinStrings(kinds, ", "))
                    ->check(CLI::IsMember(kinds).description(""));
                return;
            }
        }
    }

    void addOption(CLI::App* command, CommandOption option) {
        switch (option) {
            case CommandOption::inventoryJson:
                command->add_flag("--json", options().json,
                                  "Print one JSON document; console lines go to standard error");
                return;
            case CommandOption::listJson: command->add_flag("--json", options().json, kJsonHelp); return;
            case CommandOption::all:
                command->add_flag("--all", options().all, "Every catalogue entry, detected or not");
                return;
            case CommandOption::shield:
                command
                    ->add_option("--shield", shield_,
                                 "Safety Shield: on keeps credentials and uncertain data")
                    ->check(CLI::IsMember({"on", "off"}).description(""))
                    ->type_name("on|off");
                return;
            case CommandOption::trash: command->add_flag("--trash", options().trash, kTrashHelp); return;
            case CommandOption::olderThan:
                command
                    ->add_option("--older-than", olderThan_,
                                 "Only entries moved there at least DAYS days ago")
                    ->type_name("DAYS")
                    ->check(kDays);
                return;
            case CommandOption::selection: addSelection(command); return;
            case CommandOption::prunePolicy: addPruneOptions(command); return;
            case CommandOption::hashGguf:
                command->add_flag(
                    "--hash-gguf", options().hashWeights,
                    "Also hash LM Studio's GGUF files (each read once) to find them in other stores");
                return;
        }
    }

    void addSelection(CLI::App* command) {
        command
            ->add_option("--sort", options().sort,
                         "Order the rows: size (largest first, the default), used "
                         "(least recently used first) or name")
            ->check(CLI::IsMember({"size", "used", "name"}).description(""))
            ->type_name("size|used|name");
        command
            ->add_option(
                "--filter", options().filters,
                "Keep only the rows of the table, CSV or -q that match, every one when repeated: size>10GB, "
                "size<1GB, unused>90d (also w, y), store=ollama, kind=model, status=data-remains (the manual "
                "lists every form)")
            ->check(kFilter)
            ->type_name("EXPR")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        command->add_option("--format", format_, "Print a table (the default), JSON (as --json) or CSV")
            ->check(CLI::IsMember({"table", "json", "csv"}).description(""))
            ->type_name("table|json|csv")
            ->each([this](const std::string& text) {
                options().format = text == "json"  ? OutputFormat::json
                                   : text == "csv" ? OutputFormat::csv
                                                   : OutputFormat::table;
            });
    }

    void addPruneOptions(CLI::App* command) {
        PruneArguments& prune = request_.prune;
        command
            ->add_option("--unused-for", prune.unusedFor,
                         "Remove models not used for this long (90d, 2w, 1y); unused data always goes")
            ->type_name("DURATION")
            ->check(parsedBy(parseDurationSeconds, "a span such as 90d, 2w or 1y"));
        command
            ->add_option("--keep-under", prune.keepUnder,
                         "Remove the least recently used until the stores hold at most SIZE (100GB)")
            ->type_name("SIZE")
            ->check(parsedBy(parseByteSize, "a size such as 100GB or 500MiB"));
        command
            ->add_option("--store", prune.stores,
                         "Only this store (repeatable): " + joinStrings(storeCodes(), ", "))
            ->type_name("NAME")
            ->check(CLI::IsMember(storeCodes()).description(""));
        command
            ->add_option("--include", prune.includes,
                         "Also remove Docker images no container uses (containers never go)")
            ->type_name("images")
            ->check(CLI::IsMember({"images"}).description(""));
        command->add_option("--keep", prune.keeps, "Keep this model or glob pattern too (repeatable)")
            ->type_name("NAME");
    }

    CLI::App app_{kDescription, "tarnwick"};
    std::string colour_ = "auto";
    std::string format_ = "table";
    CommandRequest request_;
    std::string shield_ = "on";
    int olderThan_ = -1;
    std::string root_;
    CLI::Option* topJson_ = nullptr;
    std::vector<CLI::Option*> rootOptions_;
    std::vector<std::pair<CLI::App*, Command>> leaves_;
};

// "help [COMMAND...]" is "[COMMAND...] --help" when "help" is the first word that is no option.
std::vector<std::string> withHelpWord(std::vector<std::string> arguments) {
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& word = arguments[at];
        if (word == "--root") {
            ++at;
        } else if (word.empty() || word[0] != '-') {
            if (word != "help") return arguments;
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(at));
            arguments.emplace_back("--help");
            return arguments;
        } else if (word == "--") {
            return arguments;
        }
    }
    return arguments;
}

}  // namespace

std::variant<CommandRequest, int> parseCommandLine(int argc, const char* const* argv) {
    Definitions definitions;
    auto& app = definitions.app();
    auto arguments = withHelpWord(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp& error) {
        // "help frob" and "frob --help" name no command to show.
        if (unknownCommandIn(app, arguments)) {
            std::cerr << usageErrorText(app, arguments, error.what()) << std::flush;
            return kExitUsage;
        }
        const int columns = helpColumns();
        app.get_formatter()->column_width(static_cast<size_t>(std::min(kOptionColumns, columns * 3 / 8)));
        std::cout << wrapHelp(app.help(), columns);
        return kExitComplete;
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error);
        std::cerr << usageErrorText(app, arguments, error.what()) << std::flush;
        return kExitUsage;
    }
    auto request = definitions.request();
    if (auto* error = std::get_if<std::string>(&request)) {
        std::cerr << usageErrorText(app, arguments, *error) << std::flush;
        return kExitUsage;
    }
    return std::get<CommandRequest>(request);
}

}  // namespace tarnwick
