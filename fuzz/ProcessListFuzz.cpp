// libFuzzer target: whatever `ps` prints, the process list is read without a crash, every kept
// line is a line of the input, and the command line shown is part of its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "process/ProcessList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& process : tarnwick::processListWithoutLineage(text, 300)) {
        if (text.find(process.commandLine) == std::string::npos) std::abort();
        std::string shown = tarnwick::commandLineOf(process.commandLine);
        if (process.commandLine.find(shown) == std::string::npos) std::abort();
    }
    return 0;
}
