#include "support/UnremovableFolder.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ScratchHome.h"

namespace tarnwick::testing {

UnremovableFolder::UnremovableFolder(const std::string& path) : path_(path) {
    makeDirectories(path);
    if (geteuid() == 0) {
        if (mount("tarnwick-test", path.c_str(), "tmpfs", 0, "size=1m") != 0) return;
        mounted_ = true;
        populate();
        staged_ = mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    } else {
        populate();
        staged_ = chmod(path.c_str(), 0555) == 0 && chmod((path + "/sub").c_str(), 0555) == 0;
    }
}

UnremovableFolder::~UnremovableFolder() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    chmod((path_ + "/sub").c_str(), 0755);
    chmod(path_.c_str(), 0755);
}

void UnremovableFolder::populate() {
    writeFile(path_ + "/one");
    writeFile(path_ + "/two");
    writeFile(path_ + "/sub/three");
}

}  // namespace tarnwick::testing
