#include "support/UnremovableFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/UniqueFd.h"
#include "support/ScratchHome.h"

namespace tarnwick::testing {

namespace {

const char* const kFiles[] = {"one", "two", "sub/three"};

// Sets or clears the immutable attribute; root may, and only where the filesystem keeps it.
bool setImmutable(const std::string& path, bool on) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    int flags = 0;
    if (!fd.valid() || ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

}  // namespace

UnremovableFolder::UnremovableFolder(const std::string& path) : path_(path) {
    makeDirectories(path);
    populate();
    if (geteuid() == 0) {
        immutable_ = true;
        staged_ = true;
        for (const char* file : kFiles) staged_ = setImmutable(path + "/" + file, true) && staged_;
    } else {
        staged_ = chmod(path.c_str(), 0555) == 0 && chmod((path + "/sub").c_str(), 0555) == 0;
    }
}

UnremovableFolder::~UnremovableFolder() {
    if (immutable_) {
        for (const char* file : kFiles) setImmutable(path_ + "/" + file, false);
    }
    chmod((path_ + "/sub").c_str(), 0755);
    chmod(path_.c_str(), 0755);
}

void UnremovableFolder::populate() {
    writeFile(path_ + "/one");
    writeFile(path_ + "/two");
    writeFile(path_ + "/sub/three");
}

}  // namespace tarnwick::testing
