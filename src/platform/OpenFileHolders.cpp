#include "platform/OpenFileHolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/DirectoryEntries.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

#ifdef __linux__
namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Enough for a busy desktop; past it the look would cost more than the answer is worth.
constexpr size_t kMaximumDescriptors = 1 << 18;

bool isProcessNumber(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether /proc is mounted so that other users' processes are hidden from this one.
bool hidesProcesses() {
    auto mounts = readSmallRegularFile("/proc/self/mountinfo", 16 << 20);
    if (!mounts) return true;
    for (const auto& line : nonemptyLines(*mounts)) {
        std::vector<std::string> fields;
        size_t start = 0;
        while (start <= line.size()) {
            size_t space = line.find(' ', start);
            if (space == std::string::npos) space = line.size();
            fields.push_back(line.substr(start, space - start));
            start = space + 1;
        }
        if (fields.size() < 5 || fields[4] != "/proc") continue;
        size_t at = line.find("hidepid=");
        if (at == std::string::npos) return false;
        std::string value = line.substr(at + 8, line.find_first_of(", ", at) - at - 8);
        return value != "0" && value != "off";
    }
    return true;  // no /proc mount listed: what it shows is not known
}

// The kernel's own answer: a write lease is granted only when no other descriptor has the file
// open. None when no lease can be taken here.
std::optional<HeldOpen> leaseAnswer(const OpenFileQuestion& file) {
    UniqueFd fd(open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        // Another's lease makes a non-blocking open fail: someone has it.
        return errno == EWOULDBLOCK ? std::optional(HeldOpen::yes) : std::nullopt;
    }
    struct stat opened;
    if (fstat(fd.get(), &opened) != 0 || opened.st_dev != file.info.st_dev ||
        opened.st_ino != file.info.st_ino)
        return std::nullopt;
    if (fcntl(fd.get(), F_SETLEASE, F_WRLCK) != 0)
        return errno == EAGAIN ? std::optional(HeldOpen::yes) : std::nullopt;
    (void)fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return HeldOpen::no;
}

// The real, effective, saved and filesystem user of a process, from its status ("Uid:" line): a
// process that may not be looked into has a /proc folder owned by root whoever runs it.
std::optional<std::vector<uid_t>> processUsers(int proc, const std::string& pid) {
    UniqueFd fd(openat(proc, (pid + "/status").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(fd.get(), buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    for (const auto& line : nonemptyLines(text)) {
        if (!startsWith(line, "Uid:")) continue;
        std::vector<uid_t> users;
        const char* at = line.c_str() + 4;
        char* end = nullptr;
        for (unsigned long user = std::strtoul(at, &end, 10); end != at; user = std::strtoul(at, &end, 10)) {
            users.push_back(static_cast<uid_t>(user));
            at = end;
        }
        if (!users.empty()) return users;
    }
    errno = EINVAL;
    return std::nullopt;
}

class Search {
public:
    explicit Search(const std::vector<struct stat>& files) : files_(files), answer_{{}, {}} {
        answer_.files.assign(files.size(), HeldOpen::no);
    }

    HeldOpenAnswer run() {
        UniqueFd proc(open("/proc", kOpenFolder));
        if (!proc.valid()) return allUnknown(pathFailure("/proc", errno));
        // A /proc that is not mounted lists nothing, which would read as "held by none".
        if (faccessat(proc.get(), "self/fd", R_OK | X_OK, 0) != 0)
            return allUnknown("/proc lists no processes");
        if (hidesProcesses()) return allUnknown("/proc hides other users' processes");
        std::vector<DirectoryEntry> processes;
        if (int error = readDirectoryEntries(proc.get(), processes); error != 0)
            return allUnknown(pathFailure("/proc", error));
        for (const auto& process : processes) {
            if (!isProcessNumber(process.name)) continue;
            if (!lookThrough(proc.get(), process.name)) return answer_;
        }
        return answer_;
    }

private:
    HeldOpenAnswer allUnknown(const std::string& reason) {
        for (auto& file : answer_.files) {
            if (file != HeldOpen::yes) file = HeldOpen::unknown;
        }
        answer_.reason = reason;
        return answer_;
    }

    // The files a process's user owns, when its descriptors cannot all be looked at; every file
    // when its users cannot be read either.
    void unknownForOwnerOf(int proc, const std::string& pid, const std::string& reason) {
        std::optional<std::vector<uid_t>> users = processUsers(proc, pid);
        if (!users && errno == ENOENT) return;  // it ended
        for (size_t i = 0; i < files_.size(); ++i) {
            if (answer_.files[i] != HeldOpen::no) continue;
            if (users && std::find(users->begin(), users->end(), files_[i].st_uid) == users->end()) continue;
            answer_.files[i] = HeldOpen::unknown;
            answer_.reason = reason;
        }
    }

    // False once the look must end: every file answered, or too many descriptors.
    bool lookThrough(int proc, const std::string& pid) {
        const std::string folder = pid + "/fd";
        UniqueFd fd(openat(proc, folder.c_str(), kOpenFolder));
        if (!fd.valid()) {
            if (errno != ENOENT && errno != ESRCH)
                unknownForOwnerOf(proc, pid, pathFailure("/proc/" + folder, errno));
            return true;
        }
        std::vector<DirectoryEntry> descriptors;
        if (int error = readDirectoryEntries(fd.get(), descriptors); error != 0 && error != ENOENT)
            unknownForOwnerOf(proc, pid, pathFailure("/proc/" + folder, error));
        for (const auto& descriptor : descriptors) {
            if (++looked_ > kMaximumDescriptors) {
                allUnknown("more open files than are looked through");
                return false;
            }
            struct stat held;
            if (fstatat(fd.get(), descriptor.name.c_str(), &held, 0) != 0) {
                if (errno != ENOENT) unknownForOwnerOf(proc, pid, pathFailure("/proc/" + folder, errno));
                continue;  // else closed since
            }
            for (size_t i = 0; i < files_.size(); ++i) {
                if (held.st_dev == files_[i].st_dev && held.st_ino == files_[i].st_ino)
                    answer_.files[i] = HeldOpen::yes;
            }
        }
        return std::any_of(answer_.files.begin(), answer_.files.end(),
                           [](HeldOpen file) { return file != HeldOpen::yes; });
    }

    const std::vector<struct stat>& files_;
    HeldOpenAnswer answer_;
    size_t looked_ = 0;
};

}  // namespace
#endif

HeldOpenAnswer filesHeldOpen(const std::vector<OpenFileQuestion>& files) {
    HeldOpenAnswer answer{std::vector<HeldOpen>(files.size(), HeldOpen::unknown), {}};
#ifdef __linux__
    std::vector<size_t> unanswered;
    std::vector<struct stat> rest;
    for (size_t i = 0; i < files.size(); ++i) {
        if (auto leased = leaseAnswer(files[i])) {
            answer.files[i] = *leased;
        } else {
            unanswered.push_back(i);
            rest.push_back(files[i].info);
        }
    }
    if (rest.empty()) return answer;
    HeldOpenAnswer looked = Search(rest).run();
    for (size_t i = 0; i < unanswered.size(); ++i) answer.files[unanswered[i]] = looked.files[i];
    answer.reason = looked.reason;
#else
    answer.reason = "which process holds a file open is not looked up on this system";
#endif
    return answer;
}

}  // namespace tarnwick
