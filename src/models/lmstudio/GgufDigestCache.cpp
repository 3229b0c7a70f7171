#include "models/lmstudio/GgufDigestCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "models/StoreReclaim.h"
#include "platform/FullWrite.h"
#include "platform/PathText.h"
#include "platform/QuietRead.h"
#include "platform/Sha256.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr size_t kMaximumCacheBytes = 16 << 20;
constexpr const char* kHeader = "# tarnwick GGUF digests: device inode size mtime-ns sha256";

long long modificationNanoseconds(const struct stat& info) {
#ifdef __APPLE__
    const struct timespec& modified = info.st_mtimespec;
#else
    const struct timespec& modified = info.st_mtim;
#endif
    return static_cast<long long>(modified.tv_sec) * 1000000000LL + modified.tv_nsec;
}

}  // namespace

GgufDigestCache::GgufDigestCache(std::string file) : file_(std::move(file)) {
    auto text = readSmallRegularFile(file_, kMaximumCacheBytes);
    if (!text) return;
    for (const auto& line : nonemptyLines(*text)) {
        std::istringstream fields(line);
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0;
        std::string digest;
        if (!(fields >> device >> inode >> size >> modified >> digest) || !isSha256Hex(digest)) continue;
        digests_[{device, inode, size, modified}] = lowercase(digest);
    }
}

std::optional<std::string> GgufDigestCache::digest(const std::string& path, const struct stat& info) {
    Key key{info.st_dev, info.st_ino, info.st_size, modificationNanoseconds(info)};
    {
        std::lock_guard lock(mutex_);
        if (auto known = digests_.find(key); known != digests_.end()) return known->second;
    }
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    // Reading to hash is no use: it must not make this copy look the most recently used.
    UniqueFd fd = openQuietly(AT_FDCWD, path.c_str(), flags);
    struct stat opened;
    if (!fd.valid() || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_ino != info.st_ino || opened.st_dev != info.st_dev) {
        return std::nullopt;
    }
    auto digest = sha256OfFile(fd.get());
    struct stat after;
    if (!digest || fstat(fd.get(), &after) != 0 || after.st_size != info.st_size ||
        modificationNanoseconds(after) != std::get<3>(key)) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    digests_[key] = *digest;
    changed_ = true;
    return digest;
}

bool GgufDigestCache::save() const {
    std::lock_guard lock(mutex_);
    if (!changed_ || file_.empty()) return true;
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, digest] : digests_) {
        const auto& [device, inode, size, modified] = key;
        text += std::to_string(device) + " " + std::to_string(inode) + " " + std::to_string(size) + " " +
                std::to_string(modified) + " " + digest + "\n";
    }
    // Written beside and renamed over, so a reader never sees half a file.
    std::string folder = parentOf(file_);
    (void)mkdir(parentOf(folder).c_str(), 0700);
    (void)mkdir(folder.c_str(), 0700);
    std::string temporary = file_ + ".new";
    UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid() || !writeAll(fd.get(), text)) return false;
    fd.reset();
    return rename(temporary.c_str(), file_.c_str()) == 0;
}

}  // namespace tarnwick
