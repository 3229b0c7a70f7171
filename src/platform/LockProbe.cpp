#include "platform/LockProbe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UniqueFd.h"

namespace tarnwick {

LockHolding probeLock(const std::string& path, const struct stat& expected) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_dev != expected.st_dev || info.st_ino != expected.st_ino)
        return LockHolding::unknown;
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
    // Open-file-description locks see the record locks of this process too.
    const int query = F_OFD_GETLK;
#else
    const int query = F_GETLK;
#endif
    if (fcntl(fd.get(), query, &record) != 0) return LockHolding::unknown;
    if (record.l_type != F_UNLCK) return LockHolding::held;
    while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return LockHolding::held;
        if (errno != EINTR) return LockHolding::unknown;
    }
    (void)flock(fd.get(), LOCK_UN);
    return LockHolding::free;
}

}  // namespace tarnwick
