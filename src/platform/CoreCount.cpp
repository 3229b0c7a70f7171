#include "platform/CoreCount.h"

#include <thread>
#ifdef __linux__
#include <sched.h>
#endif

namespace tarnwick {

unsigned usableCoreCount() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace tarnwick
