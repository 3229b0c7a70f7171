#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// What a model store holds that nothing uses, one kind per cleaning action.
enum class ReclaimKind {
    ollamaOrphans,
    ollamaPartials,
    huggingFaceRevisions,
    huggingFaceIncomplete,
    huggingFaceLocks,
    huggingFaceEmpty,
    lmStudioPartials,
    lmStudioEmpty,
    huggingFaceXetCache,
    llamaCppPartials,
    gpt4AllPartials,
    torchHubPartials,
    duplicates,
};

inline constexpr ReclaimKind kReclaimKinds[] = {
    ReclaimKind::ollamaOrphans,        ReclaimKind::ollamaPartials,
    ReclaimKind::huggingFaceRevisions, ReclaimKind::huggingFaceIncomplete,
    ReclaimKind::huggingFaceLocks,     ReclaimKind::huggingFaceEmpty,
    ReclaimKind::lmStudioPartials,     ReclaimKind::lmStudioEmpty,
    ReclaimKind::huggingFaceXetCache,  ReclaimKind::llamaCppPartials,
    ReclaimKind::gpt4AllPartials,      ReclaimKind::torchHubPartials,
    ReclaimKind::duplicates,
};

/// The word the command line takes for `kind` ("ollama-orphans", ...).
[[nodiscard]] const char* reclaimKindName(ReclaimKind kind);
/// The kind a command-line word names.
[[nodiscard]] std::optional<ReclaimKind> reclaimKindNamed(const std::string& name);
/// The row title of `kind` ("Orphaned Ollama blobs", ...).
[[nodiscard]] const char* reclaimKindTitle(ReclaimKind kind);

/// One regular file a finding would remove, as it was when the scan saw it.
struct ReclaimFile {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    nlink_t links = 1;

    bool operator==(const ReclaimFile&) const = default;
};

/// One copy of weights found in more than one place.
struct DuplicateCopy {
    /// "Ollama", "HuggingFace" or "LM Studio".
    std::string store;
    std::string path;
    /// The models that need this copy: they go when it goes.
    std::vector<std::string> models;
    bool kept = false;

    bool operator==(const DuplicateCopy&) const = default;
};

/// One thing that can go, with exactly what its removal deletes.
struct ReclaimFinding {
    ReclaimKind kind = ReclaimKind::ollamaOrphans;
    /// The store folder it lies in.
    std::string store;
    /// What it is, for a row: "sha256-3f2a… in /…/models", "org/model revision 1a2b…".
    std::string description;
    /// What removal hands to the deletion engine, in this order (a manifest before its blobs).
    std::vector<std::string> paths;
    /// The bytes removal frees: its regular files' sizes, each inode once across the report, and
    /// none for a file with links outside what the report removes.
    int64_t sizeBytes = 0;
    /// The same weights twice: the digest, every copy, and the bytes the copies but one hold.
    std::string digest;
    std::vector<DuplicateCopy> copies;
    int64_t duplicateBytes = 0;
    /// The regular files below `paths`, for the size.
    std::vector<ReclaimFile> files;

    /// The same removal: kind, store, paths and, for weights, the digest and the copies.
    [[nodiscard]] bool sameRemoval(const ReclaimFinding& other) const {
        return kind == other.kind && store == other.store && paths == other.paths && digest == other.digest &&
               copies == other.copies;
    }
    bool operator==(const ReclaimFinding&) const = default;
};

/// Everything one look at the stores found, and what kept it from looking further.
struct ReclaimReport {
    std::vector<ReclaimFinding> findings;
    /// One line each: a store whose manifests could not all be read, a name left alone.
    std::vector<std::string> warnings;
    /// Each hub repository's size (path to bytes), measured by the walk that looked through it, as
    /// getFolderSize measures a folder.
    std::map<std::string, int64_t> repositorySizes;

    /// The sum of the findings' sizes (of `kind`'s alone when given).
    [[nodiscard]] int64_t totalBytes(std::optional<ReclaimKind> kind = std::nullopt) const;
    [[nodiscard]] std::vector<ReclaimFinding> ofKinds(const std::vector<ReclaimKind>& kinds) const;

    bool operator==(const ReclaimReport&) const = default;
};

}  // namespace tarnwick
