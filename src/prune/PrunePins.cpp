/*
 * Reads and edits the text file that lists pinned models. readPins splits it into raw lines and
 * the patterns among them, and refuses the whole file at the first line it cannot accept. addPin
 * and removePin both start from readPins, so a file that was refused is not overwritten. They
 * change the raw lines, which keeps comments and blank lines, and hand the result to writeWhole,
 * which puts a new file in place of the old one.
 */
#include "prune/PrunePins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/FullWrite.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"
#include "platform/UserLocations.h"

namespace tarnwick {

namespace {

// The error text in readPins states this limit as 1 MiB, so the two must change together.
constexpr size_t kMaximumPinsBytes = 1 << 20;

// The carriage return is cut only at the end, for files with Windows line ends: "  llama3 \r" has
// start 2 and end 7 and gives the six characters "llama3".
std::string trimmed(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    size_t end = line.find_last_not_of(" \t\r");
    return line.substr(start, end - start + 1);
}

// Why `pattern` cannot be a pin; none when it can.
std::optional<std::string> patternProblem(const std::string& pattern) {
    for (char c : pattern) {
        // Without the cast, a platform with signed char would see the bytes of non-ASCII UTF-8 as
        // negative and refuse them as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a control character";
    }
    // Names are UTF-8: a pin in another encoding would match nothing and protect nothing.
    if (!isValidUtf8(pattern)) return "is not UTF-8";
    // Only a "]" after the first "[" closes it: "qwen[23]" passes, "]a[" does not.
    size_t open = pattern.find('[');
    if (open != std::string::npos && pattern.find(']', open + 1) == std::string::npos)
        return "has an unclosed '['";
    return std::nullopt;
}

// Writes beside the target and renames over it, so a reader finds either the old file or the
// complete new one, and a failure before the rename leaves the old one as it was.
std::optional<std::string> writeWhole(const std::string& path, const std::vector<std::string>& lines) {
    std::error_code error;
    std::string folder = std::filesystem::path(path).parent_path().string();
    // The return value is also false when the folder already exists, so only `error` tells a
    // failure.
    std::filesystem::create_directories(folder, error);
    if (error) return folder + ": " + error.message();
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    // A partial file left by a failed write is truncated by the next one, never read.
    std::string partial = path + ".partial";
    bool written = false;
    {
        UniqueFd file(open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid()) return partial + ": " + std::strerror(errno);
        // The data is synced before the rename; otherwise a crash could leave the final name
        // pointing at a file whose contents never reached the disk.
        written = writeAll(file.get(), text) && fsync(file.get()) == 0;
        if (!written) return partial + ": " + std::strerror(errno);
    }
    if (rename(partial.c_str(), path.c_str()) != 0) return path + ": " + std::strerror(errno);
    return std::nullopt;
}

}  // namespace

std::string pinsFilePath() { return UserLocations::current().configHome + "/tarnwick/keep"; }

std::variant<PinsFile, std::string> readPins(const std::string& path) {
    struct stat info;
    // lstat, not stat: a link whose target is gone would give ENOENT with stat and pass for a
    // missing file, which means no pins at all.
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return PinsFile{};
        return "the pins file " + path + " cannot be read: " + std::strerror(errno);
    }
    auto text = readSmallRegularFile(path, kMaximumPinsBytes);
    if (!text)
        return "the pins file " + path +
               " cannot be read (not a regular file of at most 1 MiB, or unreadable)";
    PinsFile pins;
    // Editors that mark UTF-8 with a byte-order mark would otherwise hide the first pin behind it.
    const std::string bom = "\xEF\xBB\xBF";
    if (startsWith(*text, bom)) text->erase(0, bom.size());
    std::istringstream stream(*text);
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        // Blank lines and comments count too, so the number in an error matches what an editor
        // shows.
        ++number;
        // Kept untrimmed and before any filtering, since this is what addPin and removePin write
        // back.
        pins.lines.push_back(line);
        std::string pattern = trimmed(line);
        if (pattern.empty() || pattern[0] == '#') continue;
        if (auto problem = patternProblem(pattern))
            return "the pins file " + path + " cannot be understood: line " + std::to_string(number) + " " +
                   *problem;
        pins.patterns.push_back(pattern);
    }
    return pins;
}

std::optional<std::string> addPin(const std::string& path, const std::string& name) {
    std::string pattern = trimmed(name);
    // A name starting with "#" would be read back as a comment, and one holding a line break would
    // become two lines; the latter is caught as a control character.
    if (pattern.empty() || pattern[0] == '#' || patternProblem(pattern))
        return "'" + name + "' cannot be pinned: a pin is one name or pattern, not empty, no comment";
    auto read = readPins(path);
    if (auto* error = std::get_if<std::string>(&read)) return *error;
    auto pins = std::get<PinsFile>(read);
    // Compares the exact text, unlike isPinned, which ignores case: "Llama3" is added even when
    // "llama3" is there.
    if (std::find(pins.patterns.begin(), pins.patterns.end(), pattern) != pins.patterns.end())
        return std::nullopt;
    pins.lines.push_back(pattern);
    return writeWhole(path, pins.lines);
}

std::optional<std::string> removePin(const std::string& path, const std::string& name) {
    auto read = readPins(path);
    if (auto* error = std::get_if<std::string>(&read)) return *error;
    auto pins = std::get<PinsFile>(read);
    std::string pattern = trimmed(name);
    auto kept = pins.lines;
    // Compares text and does not match globs: removing "llama*" takes out that line, repeats
    // included, but leaves "llama3".
    std::erase_if(kept, [&](const std::string& line) { return trimmed(line) == pattern; });
    if (kept.size() == pins.lines.size()) return "'" + name + "' is not pinned";
    return writeWhole(path, kept);
}

}  // namespace tarnwick
