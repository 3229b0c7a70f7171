#include "cli/TerminalConfirmation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "confirmation/ConfirmationFlow.h"
#include "controller/QuotedValues.h"
#include "platform/DisplayText.h"
#include "platform/FullWrite.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kTries = 3;

// One line from the terminal, without its newline; false at end of input.
bool readLine(int fd, std::string& line) {
    line.clear();
    char c;
    while (true) {
        ssize_t count = read(fd, &c, 1);
        if (count <= 0) return !line.empty();
        if (c == '\n' || c == '\r') return true;
        if (line.size() < 4096) line.push_back(c);
    }
}

}  // namespace

ConfirmationAnswer confirmAtTerminal(const PendingConfirmation& pending, const std::string& planText) {
    UniqueFd terminal(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.valid()) return ConfirmationAnswer::noTerminal;

    ConfirmationFlow flow;
    flow.present(pending, false, false);
    const std::string code = flow.code();
    // The plan, the code and the prompt on the terminal, where the user reads them before typing:
    // never in a file or pipe that standard output goes to.
    std::string shown = "\n";
    shown += planText.empty() ? displayEscaped(modalTitle(pending)) + "\n" : planText;
    shown += displayEscapedLines(modalMessage(pending), quotedValues(pending));
    shown += "\n\nType this code manually to authorize the action: ";
    shown += code;
    shown += "\n";
    // A code that could not be shown cannot be typed.
    if (!writeAll(terminal.get(), shown)) return ConfirmationAnswer::refused;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        std::string prompt = "Code (";
        prompt += displayEscaped(actionTitle(pending));
        prompt += "): ";
        (void)writeAll(terminal.get(), prompt);
        std::string line;
        if (!readLine(terminal.get(), line)) break;
        // Through the same editing rules as the window's field: one digit at a time.
        flow.input().setText("");
        for (char typed : line) flow.input().type(std::string_view(&typed, 1));
        if (flow.confirm()) return ConfirmationAnswer::confirmed;
        if (attempt < kTries) (void)writeAll(terminal.get(), "That code does not match.\n");
    }
    return ConfirmationAnswer::refused;
}

}  // namespace tarnwick
