#include "platform/MainBundle.h"
#include "platform/PathText.h"

#include <unistd.h>

#include <climits>
#include <vector>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace tarnwick {

namespace {

std::string resolvedExecutable() {
#ifdef __APPLE__
    uint32_t size = PATH_MAX;
    std::vector<char> buffer(size);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
        buffer.resize(size);
        if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
    }
    char resolved[PATH_MAX];
    return realpath(buffer.data(), resolved) ? std::string(resolved) : std::string(buffer.data());
#else
    std::vector<char> buffer(PATH_MAX);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
#endif
}

}  // namespace

std::string bundlePathForExecutable(const std::string& executable) {
    std::string folder = parentOf(executable);
    std::string contents = parentOf(folder);
    std::string bundle = parentOf(contents);
    std::string name = lastComponent(bundle);
    if (lastComponent(folder) == "MacOS" && lastComponent(contents) == "Contents" && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".app") == 0) {
        return bundle;
    }
    return folder;
}

std::string mainExecutablePath() { return resolvedExecutable(); }

std::string mainBundlePath() { return bundlePathForExecutable(resolvedExecutable()); }

}  // namespace tarnwick
