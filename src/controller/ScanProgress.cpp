#include "controller/ScanProgress.h"

namespace tarnwick {

ScanProgress& scanProgress() {
    static ScanProgress progress;
    return progress;
}

}  // namespace tarnwick
