#include "cli/TerminalStyle.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tarnwick {

namespace {

ColourChoice choice = ColourChoice::automatic;

}  // namespace

void setColourChoice(ColourChoice chosen) { choice = chosen; }

bool terminalEscapesAllowed(int fd) {
    if (!isatty(fd)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool colourAllowed(int fd) {
    if (choice != ColourChoice::automatic) return choice == ColourChoice::always;
    // As no-color.org asks: set and not empty turns colour off.
    const char* noColour = std::getenv("NO_COLOR");
    return terminalEscapesAllowed(fd) && (noColour == nullptr || *noColour == '\0');
}

}  // namespace tarnwick
