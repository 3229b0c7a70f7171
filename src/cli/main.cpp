#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/ScanCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"Tarnwick - Environment Cleaner: finds and removes AI tooling installed for this user."};
    app.set_version_flag("--version", std::string("tarnwick ") + TARNWICK_VERSION);
    app.require_subcommand(0, 1);
    auto* scan = app.add_subcommand("scan", "Scan for applications, local models and Docker items (default)");
    CLI11_PARSE(app, argc, argv);

    (void)scan;
    return tarnwick::runScanCommand(std::cout, std::cout);
}
