#include "cli/TerminalConfirmation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "cli/QuotedValues.h"
#include "confirmation/ConfirmationFlow.h"
#include "platform/DisplayText.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kTries = 3;

void writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t count = write(fd, text.data() + written, text.size() - written);
        if (count <= 0) return;
        written += static_cast<size_t>(count);
    }
}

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

ConfirmationAnswer confirmAtTerminal(const PendingConfirmation& pending, std::ostream& out) {
    UniqueFd terminal(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.valid()) return ConfirmationAnswer::noTerminal;

    ConfirmationFlow flow;
    flow.present(pending, false, false);
    const std::string code = flow.code();
    out << "\n"
        << displayEscaped(modalTitle(pending)) << "\n"
        << displayEscapedLines(modalMessage(pending), quotedValues(pending)) << "\n\n"
        << "Type this code manually to authorize the action: " << code << std::endl;
    // A code that could not be shown cannot be typed.
    if (!out) return ConfirmationAnswer::refused;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        writeAll(terminal.get(), "Code (" + displayEscaped(actionTitle(pending)) + "): ");
        std::string line;
        if (!readLine(terminal.get(), line)) break;
        // Through the same editing rules as the window's field: one digit at a time.
        flow.input().setText("");
        for (char typed : line) flow.input().type(std::string_view(&typed, 1));
        if (flow.confirm()) return ConfirmationAnswer::confirmed;
        if (attempt < kTries) writeAll(terminal.get(), "That code does not match.\n");
    }
    return ConfirmationAnswer::refused;
}

}  // namespace tarnwick
