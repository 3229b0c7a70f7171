#include "platform/QuietRead.h"

#include <fcntl.h>

#include <cerrno>

namespace tarnwick {

UniqueFd openQuietly(int directory, const char* name, int flags) {
#ifdef O_NOATIME
    UniqueFd quiet(openat(directory, name, flags | O_NOATIME));
    // Only the owner (or CAP_FOWNER) may ask; anyone else reads the usual way.
    if (quiet.valid() || errno != EPERM) return quiet;
#endif
    return UniqueFd(openat(directory, name, flags));
}

}  // namespace tarnwick
