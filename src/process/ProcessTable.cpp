#include "process/ProcessTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <variant>

#include "platform/PathText.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr double kProcessListTimeout = 5.0;
// The kernel keeps an argument vector up to a few MiB; more than this is not a command line.
constexpr size_t kLongestFile = 8 * 1024 * 1024;
const std::string kDeletedMark = " (deleted)";

bool hasEnded(int error) { return error == ENOENT || error == ESRCH; }

/// The whole of `name` in `folder`, or the errno that stopped the read.
std::variant<std::string, int> readWhole(int folder, const char* name) {
    UniqueFd fd(openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) return errno;
    std::string text;
    char buffer[16384];
    while (text.size() <= kLongestFile) {
        ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got == 0) return text;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return EFBIG;
}

std::string linkText(int folder, const char* name) {
    std::string target(4096, '\0');
    ssize_t length = readlinkat(folder, name, target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return {};
    target.resize(static_cast<size_t>(length));
    // A file replaced or removed since it started still names where it ran from.
    if (target.size() > kDeletedMark.size() &&
        target.compare(target.size() - kDeletedMark.size(), kDeletedMark.size(), kDeletedMark) == 0)
        target.resize(target.size() - kDeletedMark.size());
    return target;
}

std::vector<std::string> splitAtNul(const std::string& bytes) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        parts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

/// The value after "Key:" on its line of a status file, if the line is there.
std::optional<std::string> statusField(const std::string& status, const std::string& key) {
    for (const auto& line : splitLines(status)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::string(trimWhitespace(std::string_view(line).substr(key.size() + 1)));
    }
    return std::nullopt;
}

bool isProcessFolderName(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

enum class Outcome { read, ended, closed };

/// One process folder read into `entry`; `failure` says why when one of ours cannot be read.
Outcome readProcess(int procFd, const std::string& procRoot, const char* name, ProcessEntry& entry,
                    std::string& failure) {
    std::string where = procRoot + "/" + name;
    UniqueFd folder(openat(procFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        if (hasEnded(errno)) return Outcome::ended;
        failure = pathFailure(where, errno);
        return Outcome::closed;
    }
    std::string statusText, arguments, comm;
    for (auto [file, into] : {std::pair{"status", &statusText}, {"cmdline", &arguments}, {"comm", &comm}}) {
        auto got = readWhole(folder.get(), file);
        if (const int* error = std::get_if<int>(&got)) {
            if (hasEnded(*error)) return Outcome::ended;
            failure = pathFailure(where + "/" + file, *error);
            return Outcome::closed;
        }
        *into = std::move(std::get<std::string>(got));
    }
    auto uid = statusField(statusText, "Uid");
    auto state = statusField(statusText, "State");
    long uidValue = -1;
    if (uid) {
        std::istringstream number(*uid);
        if (!(number >> uidValue)) uidValue = -1;
    }
    if (uidValue < 0 || !state || state->empty()) {
        failure = where + "/status: no user or state";
        return Outcome::closed;
    }
    entry.uid = uidValue;
    entry.zombie = (*state)[0] == 'Z' || (*state)[0] == 'X';
    entry.name = std::move(comm);
    if (!entry.name.empty() && entry.name.back() == '\n') entry.name.pop_back();
    entry.arguments = splitAtNul(arguments);
    entry.executable = linkText(folder.get(), "exe");
    entry.workingFolder = linkText(folder.get(), "cwd");
    return Outcome::read;
}

/// Whose process the folder `name` is, when its details are closed to us.
long folderOwner(int procFd, const char* name) {
    struct stat info;
    if (fstatat(procFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return static_cast<long>(info.st_uid);
}

std::vector<std::string> splitAtSpaces(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    std::string word;
    while (stream >> word) words.push_back(word);
    return words;
}

}  // namespace

ProcessTable readProcFolder(const std::string& procRoot, long self) {
    ProcessTable table;
    UniqueFd procFd(open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.valid()) {
        table.unreadable = pathFailure(procRoot, errno);
        return table;
    }
    int listingFd = dup(procFd.get());
    DIR* listing = listingFd < 0 ? nullptr : fdopendir(listingFd);
    if (!listing) {
        table.unreadable = pathFailure(procRoot, errno);
        if (listingFd >= 0) close(listingFd);
        return table;
    }
    errno = 0;
    while (dirent* item = readdir(listing)) {
        if (!isProcessFolderName(item->d_name)) continue;
        ProcessEntry entry;
        entry.pid = std::strtol(item->d_name, nullptr, 10);
        std::string failure;
        Outcome outcome = readProcess(procFd.get(), procRoot, item->d_name, entry, failure);
        if (outcome == Outcome::read) table.processes.push_back(std::move(entry));
        if (outcome == Outcome::closed &&
            folderOwner(procFd.get(), item->d_name) == static_cast<long>(getuid())) {
            table.unreadable = failure;
            break;
        }
        errno = 0;
    }
    if (!table.unreadable && errno != 0) table.unreadable = pathFailure(procRoot, errno);
    closedir(listing);
    bool listsSelf = std::any_of(table.processes.begin(), table.processes.end(),
                                 [self](const ProcessEntry& entry) { return entry.pid == self; });
    if (!table.unreadable && !listsSelf) table.unreadable = procRoot + ": does not list this process";
    if (table.unreadable) table.processes.clear();
    return table;
}

ProcessTable processTableFromPs(const std::string& stateListing, const std::string& argsListing) {
    ProcessTable table;
    std::map<long, std::vector<std::string>> arguments;
    for (const auto& line : splitLines(argsListing)) {
        std::istringstream fields(line);
        long pid = -1;
        if (!(fields >> pid)) continue;
        std::string rest;
        std::getline(fields, rest);
        arguments[pid] = splitAtSpaces(rest);
    }
    for (const auto& line : splitLines(stateListing)) {
        if (trimWhitespace(line).empty()) continue;
        std::istringstream fields(line);
        ProcessEntry entry;
        std::string state;
        if (!(fields >> entry.pid >> entry.uid >> state)) {
            table.unreadable = "/bin/ps: unexpected line: " + line;
            table.processes.clear();
            return table;
        }
        std::string command;
        std::getline(fields, command);
        std::string path(trimWhitespace(command));
        entry.zombie = !state.empty() && state[0] == 'Z';
        if (!path.empty() && path[0] == '/') entry.executable = path;
        entry.name = lastComponent(path);
        if (auto found = arguments.find(entry.pid); found != arguments.end()) entry.arguments = found->second;
        table.processes.push_back(std::move(entry));
    }
    if (table.processes.empty()) table.unreadable = "/bin/ps: listed no processes";
    return table;
}

ProcessTableSource liveProcessTable(std::shared_ptr<const CommandExecuting> runner) {
#ifdef __linux__
    (void)runner;
    return [] { return readProcFolder("/proc", static_cast<long>(getpid())); };
#else
    return [runner] {
        auto states = runner->run("/bin/ps", {"-axww", "-o", "pid=,uid=,state=,comm="}, kProcessListTimeout);
        auto args = runner->run("/bin/ps", {"-axww", "-o", "pid=,args="}, kProcessListTimeout);
        for (const auto* listed : {&states, &args}) {
            if (!listed->succeeded()) return ProcessTable{{}, "/bin/ps: " + listed->diagnostic()};
        }
        return processTableFromPs(states.stdoutText, args.stdoutText);
    };
#endif
}

}  // namespace tarnwick
