#include <cstring>
#include <iostream>
#include <system_error>

#include "cli/CommandLine.h"
#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/StandardOutput.h"
#include "platform/DisplayText.h"
#include "platform/SystemError.h"
#include "platform/SystemRoot.h"

using namespace tarnwick;

namespace {

// What the command said is only what reached its reader: a full disk is an error, a reader that
// went away is not.
int finished(int status) {
    if (auto error = finishStandardOutput()) {
        std::cerr << "tarnwick: cannot write to standard output: " << std::strerror(*error) << std::endl;
        if (status == kExitComplete || status == kExitDataRemains) return kExitErrors;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    captureStandardOutputErrors();
    auto parsed = parseCommandLine(argc, argv);
    if (auto* status = std::get_if<int>(&parsed)) return finished(*status);
    const auto& request = std::get<CommandRequest>(parsed);

    // Before any thread starts: every later lookup reads the root without a lock.
    if (request.root) {
        if (auto error = setSystemRoot(*request.root)) {
            std::cerr << "tarnwick: --root: " << displayEscaped(*error) << std::endl;
            return finished(kExitUsage);
        }
    }
    if (auto error = installInterruptHandling()) {
        std::cerr << "tarnwick: " << *error << std::endl;
        return finished(kExitErrors);
    }
    try {
        return finished(commandRow(request.command).handler(request));
    } catch (const std::system_error& error) {
        // The operation queue's worker and other threads start with the command.
        std::cerr << "tarnwick: " << threadStartFailure(error) << std::endl;
        return finished(kExitErrors);
    }
}
