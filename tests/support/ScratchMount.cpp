#include "support/ScratchMount.h"

#include <sys/mount.h>
#include <unistd.h>

#include "support/ScratchHome.h"

namespace tarnwick::testing {

ScratchMount::ScratchMount(Kind kind, const std::string& path, const std::string& source) : path_(path) {
    makeDirectories(path);
    if (geteuid() != 0) return;
    if (kind == Kind::tmpfs) {
        staged_ = mount("tarnwick-test", path.c_str(), "tmpfs", 0, "size=1m") == 0;
    } else {
        staged_ = mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
}

ScratchMount::~ScratchMount() {
    if (staged_) umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace tarnwick::testing
