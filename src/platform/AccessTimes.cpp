#include "platform/AccessTimes.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(__APPLE__)
#include <sys/mount.h>
#include <sys/param.h>
#else
#include <sys/sysmacros.h>
#endif

#include <sstream>
#include <vector>

#include "platform/SmallFile.h"

namespace tarnwick {

namespace {

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

bool hasOption(const std::string& options, std::string_view wanted) {
    std::istringstream stream(options);
    for (std::string option; std::getline(stream, option, ',');) {
        if (option == wanted) return true;
    }
    return false;
}

}  // namespace

std::optional<bool> recordsAccessTimesIn(std::string_view mountinfo, const MountIdentity& mount) {
#if defined(__APPLE__)
    (void)mountinfo;
    (void)mount;
    return std::nullopt;
#else
    const std::string device =
        std::to_string(major(mount.device)) + ":" + std::to_string(minor(mount.device));
    std::optional<bool> found;
    int sameDevice = 0;
    std::istringstream lines{std::string(mountinfo)};
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point mount-options ...
        auto fields = fieldsOf(line);
        if (fields.size() < 6 || fields[2] != device) continue;
        bool records = !hasOption(fields[5], "noatime");
        if (mount.mountId != 0) {
            if (fields[0] == std::to_string(mount.mountId)) return records;
            continue;
        }
        ++sameDevice;
        found = records;
    }
    // Without ids, two mounts of one device may differ: neither answer is proof.
    return sameDevice == 1 ? found : std::nullopt;
#endif
}

std::optional<bool> recordsAccessTimes(const std::string& path) {
#if defined(__APPLE__)
    struct statfs status {};
    if (statfs(path.c_str(), &status) != 0) return std::nullopt;
    return (status.f_flags & MNT_NOATIME) == 0;
#else
    auto mount = mountIdentityAt(AT_FDCWD, path.c_str());
    if (!mount) return std::nullopt;
    // The table of a machine with many mounts runs to a few hundred kilobytes.
    auto table = readSmallRegularFile("/proc/self/mountinfo", 4 << 20);
    if (!table || table->empty()) return std::nullopt;
    return recordsAccessTimesIn(*table, *mount);
#endif
}

}  // namespace tarnwick
