#include "models/ModelTimes.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr size_t kMaximumMountInfoBytes = 16 << 20;

// A mountinfo field with its octal escapes ("\040" for a space) undone.
std::string unescaped(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            text.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
            i += 3;
            continue;
        }
        text.push_back(field[i]);
    }
    return text;
}

bool hasOption(const std::string& options, const std::string& name) {
    std::stringstream list(options);
    std::string option;
    while (std::getline(list, option, ','))
        if (option == name) return true;
    return false;
}

}  // namespace

ModelTimes newestTimes(const std::vector<std::string>& paths) {
    ModelTimes times;
    for (const auto& path : paths) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        times.lastUsed = std::max(times.lastUsed.value_or(info.st_atime), info.st_atime);
        times.lastChanged = std::max(times.lastChanged.value_or(info.st_mtime), info.st_mtime);
    }
    return times;
}

AccessTimeRecording AccessTimeRecording::current() {
#ifdef __linux__
    auto text = readSmallRegularFile("/proc/self/mountinfo", kMaximumMountInfoBytes);
    return fromMountInfo(text.value_or(""));
#else
    AccessTimeRecording recording;
    recording.askSystem_ = true;
    return recording;
#endif
}

AccessTimeRecording AccessTimeRecording::fromMountInfo(const std::string& text) {
    // "36 35 98:0 /root /mount/point rw,noatime shared:1 - ext4 /dev/sda1 rw": the fifth field is
    // where it is mounted, the sixth the mount's own options.
    AccessTimeRecording recording;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::string id, parent, device, root, point, options;
        if (!(fields >> id >> parent >> device >> root >> point >> options)) continue;
        recording.mounts_.push_back({unescaped(point), hasOption(options, "noatime")});
    }
    return recording;
}

bool AccessTimeRecording::recordsAccess(const std::string& path) const {
    if (askSystem_) {
#if defined(MNT_NOATIME)
        struct statfs info;
        if (statfs(path.c_str(), &info) != 0) return false;
        return (info.f_flags & MNT_NOATIME) == 0;
#else
        return false;
#endif
    }
    // The last mount listed at the deepest point holding the path is the one that shows there.
    const Mount* holding = nullptr;
    for (const auto& mount : mounts_) {
        if (!isSameOrInside(path, mount.point)) continue;
        if (!holding || mount.point.size() >= holding->point.size()) holding = &mount;
    }
    return holding && !holding->noAccessTimes;
}

}  // namespace tarnwick
