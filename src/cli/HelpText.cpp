#include "cli/HelpText.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/Environment.h"

namespace tarnwick {

namespace {

constexpr int kHelpMinColumns = 40;
constexpr int kDefaultColumns = 80;

std::optional<int> terminalWidth(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return size.ws_col;
}

// Where the text after the first column starts: the first word after a run of two spaces that
// follows the line's own first word. None for a plain line.
size_t descriptionColumn(const std::string& line) {
    size_t first = line.find_first_not_of(' ');
    if (first == 0 || first == std::string::npos) return 0;
    size_t gap = line.find("  ", first);
    if (gap == std::string::npos) return first;
    size_t description = line.find_first_not_of(' ', gap);
    return description == std::string::npos ? first : description;
}

std::string wrapLine(const std::string& line, size_t columns) {
    if (line.size() <= columns) return line;
    size_t indent = descriptionColumn(line);
    // A first column wider than half the line continues as a plain line instead.
    if (indent > columns / 2) indent = std::min(line.find_first_not_of(' '), columns / 2);
    std::string wrapped = line.substr(0, indent);
    size_t lineStart = 0;
    bool lineHasWord = false;
    std::istringstream words(line.substr(indent));
    for (std::string word; words >> word;) {
        size_t length = wrapped.size() - lineStart;
        if (lineHasWord && length + 1 + word.size() > columns) {
            wrapped += '\n';
            lineStart = wrapped.size();
            wrapped += std::string(indent, ' ');
            lineHasWord = false;
        }
        if (lineHasWord) wrapped += ' ';
        wrapped += word;
        lineHasWord = true;
    }
    return wrapped;
}

}  // namespace

int helpColumns(const std::optional<std::string>& columnsVariable, std::optional<int> terminalColumns) {
    int columns = kDefaultColumns;
    int parsed = 0;
    const std::string text = columnsVariable.value_or("");
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && parsed > 0) {
        columns = parsed;
    } else if (terminalColumns && *terminalColumns > 0) {
        columns = *terminalColumns;
    }
    return std::clamp(columns, kHelpMinColumns, kHelpMaxColumns);
}

int helpColumns() {
    auto environment = processEnvironment();
    auto found = environment.find("COLUMNS");
    std::optional<std::string> variable;
    if (found != environment.end()) variable = found->second;
    return helpColumns(variable, terminalWidth(STDOUT_FILENO));
}

std::string wrapHelp(const std::string& help, int columns) {
    std::string wrapped;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        wrapped += wrapLine(line, static_cast<size_t>(std::max(columns, 1)));
        if (!lines.eof()) wrapped += '\n';
    }
    if (!help.empty() && help.back() == '\n' && (wrapped.empty() || wrapped.back() != '\n')) wrapped += '\n';
    return wrapped;
}

}  // namespace tarnwick
