#include "platform/SecureRandom.h"

#include <cerrno>
#include <cstdlib>
#if defined(__linux__)
#include <sys/random.h>
#endif

namespace tarnwick {

#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__)

uint32_t secureRandomBelow(uint32_t bound) { return arc4random_uniform(bound); }

#else

namespace {

uint32_t secureRandom32() {
    uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    size_t filled = 0;
    while (filled < sizeof value) {
        ssize_t count = getrandom(bytes + filled, sizeof value - filled, 0);
        if (count > 0) {
            filled += static_cast<size_t>(count);
        } else if (count < 0 && errno != EINTR) {
            std::abort();  // no secure source: never hand out a guessable code
        }
    }
    return value;
}

}  // namespace

uint32_t secureRandomBelow(uint32_t bound) {
    // Reject the top sliver of the range that would make some remainders more likely.
    uint32_t limit = static_cast<uint32_t>(-bound) % bound;  // 2^32 mod bound
    while (true) {
        uint32_t value = secureRandom32();
        if (value >= limit) return value % bound;
    }
}

#endif

}  // namespace tarnwick
