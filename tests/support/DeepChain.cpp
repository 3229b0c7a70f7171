#include "support/DeepChain.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/OpenFolderFlags.h"
#include "platform/UniqueFd.h"
#include "support/ScratchHome.h"

namespace tarnwick::testing {

namespace {

bool makeFiles(int folder, const std::vector<std::string>& files) {
    for (const auto& file : files) {
        UniqueFd fd(openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!fd.valid()) return false;
    }
    return true;
}

}  // namespace

bool makeChain(const std::string& root, int depth, const std::string& name,
               const std::vector<std::string>& bottom, const std::vector<std::string>& eachLevel) {
    return makeChainWith(root, depth, name, bottom, [&](int) { return eachLevel; });
}

bool makeChainWith(const std::string& root, int depth, const std::string& name,
                   const std::vector<std::string>& bottom,
                   const std::function<std::vector<std::string>(int level)>& filesAt) {
    makeDirectories(root);
    UniqueFd current(open(root.c_str(), kOpenFolder));
    if (!current.valid()) return false;
    for (int i = 0; i < depth; ++i) {
        if (mkdirat(current.get(), name.c_str(), 0755) != 0) return false;
        UniqueFd next(openat(current.get(), name.c_str(), kOpenFolder));
        if (!next.valid() || !makeFiles(next.get(), filesAt(i + 1))) return false;
        current = std::move(next);
    }
    return makeFiles(current.get(), bottom);
}

std::string chainPath(const std::string& root, int depth, const std::string& name) {
    std::string path = root;
    path.reserve(root.size() + static_cast<size_t>(depth) * (name.size() + 1));
    for (int i = 0; i < depth; ++i) path.append("/").append(name);
    return path;
}

}  // namespace tarnwick::testing
