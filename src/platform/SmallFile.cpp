#include "platform/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/UniqueFd.h"

namespace tarnwick {

std::optional<std::string> readSmallRegularFile(const std::string& path, size_t limit) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit) return std::nullopt;
    std::string text;
    char buffer[16384];
    while (true) {
        ssize_t count = read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) break;
        text.append(buffer, static_cast<size_t>(count));
        if (text.size() > limit) return std::nullopt;  // grew while being read
    }
    return text;
}

}  // namespace tarnwick
