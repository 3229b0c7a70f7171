#include "platform/WrittenPath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace tarnwick {

namespace {

// `path` without trailing separators and "." components, which name the same directory.
std::string withoutTrailingDots(std::string path) {
    while (path.size() > 1) {
        if (path.back() == '/') {
            path.pop_back();
        } else if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
            path.resize(path.size() - 2);
        } else {
            break;
        }
    }
    return path.empty() ? "/" : path;
}

WrittenResolution unresolved(int& error) {
    error = errno;
    return (error == ENOENT || error == ENOTDIR) ? WrittenResolution::missing : WrittenResolution::failed;
}

}  // namespace

bool hasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

WrittenResolution resolveAsWritten(const std::string& path, int lexicalParent, const std::string& name,
                                   int& error) {
    std::string written = withoutTrailingDots(path);
    size_t slash = written.rfind('/');
    std::string last = written.substr(slash + 1);
    struct stat lexical;
    struct stat real;
    if (last == "..") {
        // The target is the directory that ".." reaches: compare it with the lexical target.
        if (fstatat(lexicalParent, name.c_str(), &lexical, AT_SYMLINK_NOFOLLOW) != 0)
            return unresolved(error);
        if (stat(written.c_str(), &real) != 0) return unresolved(error);
    } else {
        if (fstat(lexicalParent, &lexical) != 0) return unresolved(error);
        std::string parent = slash == 0 ? "/" : written.substr(0, slash);
        if (stat(parent.c_str(), &real) != 0) return unresolved(error);
    }
    bool same = lexical.st_dev == real.st_dev && lexical.st_ino == real.st_ino;
    return same ? WrittenResolution::same : WrittenResolution::elsewhere;
}

}  // namespace tarnwick
