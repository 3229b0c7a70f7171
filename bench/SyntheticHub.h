#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/UniqueFd.h"

namespace bench {

inline tarnwick::UniqueFd makeFolder(int parent, const std::string& name) {
    mkdirat(parent, name.c_str(), 0755);
    return tarnwick::UniqueFd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

/// `repositories` HuggingFace repositories in the existing folder `hub`, each: blobs/ with `blobs`
/// small sparse files, refs/main naming the one snapshot, and when `linked` that snapshot links to
/// every blob.
inline void makeHub(const std::string& hub, int repositories, int blobs, bool linked) {
    tarnwick::UniqueFd root(open(hub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) std::abort();
    for (int r = 0; r < repositories; ++r) {
        auto repository = makeFolder(root.get(), "models--org--model" + std::to_string(r));
        auto blobFolder = makeFolder(repository.get(), "blobs");
        auto refs = makeFolder(repository.get(), "refs");
        const std::string commit = "0123456789abcdef0123456789abcdef01234567";
        tarnwick::UniqueFd main(openat(refs.get(), "main", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!main.valid() || write(main.get(), commit.data(), commit.size()) != ssize_t(commit.size()))
            std::abort();
        auto snapshots = makeFolder(repository.get(), "snapshots");
        auto revision = makeFolder(snapshots.get(), commit);
        for (int b = 0; b < blobs; ++b) {
            std::string blob = "blob" + std::to_string(b);
            tarnwick::UniqueFd fd(
                openat(blobFolder.get(), blob.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!fd.valid() || ftruncate(fd.get(), (b % 7) * 4096 + b) != 0)
                std::abort();  // size without data
            if (linked)
                symlinkat(("../../blobs/" + blob).c_str(), revision.get(),
                          ("file" + std::to_string(b)).c_str());
        }
    }
}

}  // namespace bench
