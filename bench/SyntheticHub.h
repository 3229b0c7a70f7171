#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Sha256.h"
#include "platform/UniqueFd.h"

namespace bench {

inline tarnwick::UniqueFd makeFolder(int parent, const std::string& name) {
    mkdirat(parent, name.c_str(), 0755);
    return tarnwick::UniqueFd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

/// How the repositories of a synthetic hub are laid out.
struct HubLayout {
    int repositories = 1;
    /// Weight files per repository ("model-00001-of-01667.safetensors", some ".bin").
    int weights = 0;
    /// Other files per repository ("config.json", "tokenizer.json", "data/train-00001.json", …).
    int others = 0;
    /// The files lie in the snapshot itself, as the hub leaves them on a filesystem without links;
    /// else each is a link to its blob, as the hub writes them.
    bool plainFiles = false;
};

/// 64 hexadecimal digits, the SHA-256 of `seed`: weights' blobs are named by their content's.
inline std::string sha256Name(const std::string& seed) {
    tarnwick::Sha256 hash;
    hash.update(seed);
    return hash.hexDigest();
}

/// 40 hexadecimal digits, as a git blob hash names a small file's blob and a commit its snapshot.
inline std::string gitHashName(const std::string& seed) { return sha256Name("git " + seed).substr(0, 40); }

inline void writeSparse(int folder, const std::string& name, off_t size) {
    tarnwick::UniqueFd fd(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid() || ftruncate(fd.get(), size) != 0) std::abort();  // size without data
}

/// The name of the `index`th other file: the few every repository has, then data files in a folder.
inline std::string otherName(int index) {
    static const char* const kCommon[] = {"config.json",
                                          "tokenizer.json",
                                          "tokenizer_config.json",
                                          "special_tokens_map.json",
                                          "generation_config.json",
                                          "README.md",
                                          ".gitattributes",
                                          "model.safetensors.index.json"};
    if (index < static_cast<int>(std::size(kCommon))) return kCommon[index];
    char name[64];
    std::snprintf(name, sizeof name, "data/train-%05d.json", index);
    return name;
}

/// Repositories "models--org--model-N" in the existing folder `hub`, laid out as the hub writes
/// them: refs/main naming the one snapshot (a 40-digit commit), blobs/ with the weights named by
/// SHA-256 and the other files by 40-digit hashes (small sparse files), and the snapshot's entries
/// under their real-looking names, each a relative link "../../blobs/<name>" (one "../" more per
/// folder below the snapshot) or, with `plainFiles`, the file itself.
inline void makeHub(const std::string& hub, const HubLayout& layout) {
    tarnwick::UniqueFd root(open(hub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) std::abort();
    for (int r = 0; r < layout.repositories; ++r) {
        const std::string id = std::to_string(r);
        auto repository = makeFolder(root.get(), "models--org--model-" + id);
        auto blobs = makeFolder(repository.get(), "blobs");
        auto refs = makeFolder(repository.get(), "refs");
        const std::string commit = gitHashName("commit " + id);
        tarnwick::UniqueFd main(openat(refs.get(), "main", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!main.valid() || write(main.get(), commit.data(), commit.size()) != ssize_t(commit.size()))
            std::abort();
        auto snapshots = makeFolder(repository.get(), "snapshots");
        auto snapshot = makeFolder(snapshots.get(), commit);
        tarnwick::UniqueFd data;
        for (int i = 0; i < layout.weights + layout.others; ++i) {
            const bool weight = i < layout.weights;
            char weightName[64];
            std::snprintf(weightName, sizeof weightName, "model-%05d-of-%05d.%s", i + 1, layout.weights,
                          i % 10 == 9 ? "bin" : "safetensors");
            std::string name = weight ? weightName : otherName(i - layout.weights);
            const std::string seed = id + "/" + name;
            const off_t size = weight ? 1 << 20 : (i % 7) * 512 + i % 100;
            int folder = snapshot.get();
            std::string up = "../../";
            if (name.rfind("data/", 0) == 0) {
                if (!data.valid()) data = makeFolder(snapshot.get(), "data");
                folder = data.get();
                name = name.substr(5);
                up += "../";
            }
            if (layout.plainFiles) {
                writeSparse(folder, name, size);
                continue;
            }
            const std::string blob = weight ? sha256Name(seed) : gitHashName(seed);
            writeSparse(blobs.get(), blob, size);
            if (symlinkat((up + "blobs/" + blob).c_str(), folder, name.c_str()) != 0) std::abort();
        }
    }
}

}  // namespace bench
