#include "platform/RootArgument.h"

#include <string_view>

namespace tarnwick {

const char* const kRootOptionHelp =
    "Inspect or clean a mounted system image: every absolute location (install folders, /Applications, the "
    "programs' search path) is looked up under DIR; the home stays $HOME";

RootArgument takeRootArgument(int& argc, char** argv) {
    constexpr std::string_view kOption = "--root";
    RootArgument found;
    int kept = argc > 0 ? 1 : 0;
    bool optionsEnded = false;
    for (int at = kept; at < argc; ++at) {
        std::string_view argument = argv[at];
        if (!optionsEnded && argument == "--") optionsEnded = true;
        if (!optionsEnded && argument == kOption) {
            if (at + 1 >= argc) {
                found.error = "--root needs a folder";
                continue;
            }
            found.folder = argv[++at];
            continue;
        }
        if (!optionsEnded && argument.substr(0, kOption.size() + 1) == "--root=") {
            found.folder = std::string(argument.substr(kOption.size() + 1));
            continue;
        }
        argv[kept++] = argv[at];
    }
    argc = kept;
    argv[argc] = nullptr;
    return found;
}

}  // namespace tarnwick
