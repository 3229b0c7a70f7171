#include "process/ProcessList.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ProcessList, LeavesOutOurOwnLineageAndKeepsTheRest) {
    std::string listing =
        "    1     0 init            /sbin/init\n"
        "  100     1 bash            -bash\n"
        "  200   100 sudo            sudo tarnwick uninstall ChatGPT\n"
        "  300   200 tarnwick        tarnwick uninstall ChatGPT\n"
        "  400     1 Codex (Service) /Applications/Codex.app/codex app-server --stdio\n"
        "not a process line\n";
    std::vector<long> pids;
    for (const auto& process : processListWithoutLineage(listing, 300)) pids.push_back(process.pid);
    EXPECT_EQ(pids, (std::vector<long>{400, -1})) << "300, its parents and init are the lineage";
}

TEST(ProcessList, CommandLineDropsTheNameColumn) {
    struct Case {
        const char* name;
        const char* rest;
        const char* commandLine;
    };
    const Case cases[] = {
        {"name repeated as argv[0]", " claude          claude --resume", "claude --resume"},
        {"argv[0] a path ending in the name", " node   /usr/bin/node /usr/local/bin/claude",
         "/usr/bin/node /usr/local/bin/claude"},
        {"argv[0] unrelated to the name", " Codex (Service) /Applications/Codex.app/codex app-server",
         "Codex (Service) /Applications/Codex.app/codex app-server"},
        {"kernel thread", " kthreadd        [kthreadd]", "kthreadd        [kthreadd]"},
        {"name alone", " sleep", "sleep"},
        {"nothing", "   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commandLineOf(c.rest), c.commandLine);
    }
}

}  // namespace
}  // namespace tarnwick
