#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "models/ReclaimFinding.h"

namespace tarnwick {

/// A folder where a tool leaves unfinished downloads beside its weights, and how it names them.
struct DownloadFolder {
    ReclaimKind kind = ReclaimKind::llamaCppPartials;
    std::string folder;
    std::vector<std::string> partialPrefixes;
    std::vector<std::string> partialSuffixes;

    bool operator==(const DownloadFolder&) const = default;
};

/// The model stores to look through, each resolved (no link on the way to it).
struct ReclaimStores {
    std::vector<std::string> ollamaStores;
    /// Empty when there is none.
    std::string huggingFaceHub;
    std::vector<std::string> lmStudioRoots;
    /// Hash LM Studio's GGUF files to find them elsewhere (reads each new file whole once).
    bool hashLMStudio = false;
    /// Where those digests are kept between runs.
    std::string digestCacheFile;
    /// Whether digests new to this look are written there; a dry run writes nothing.
    bool saveDigests = true;
    /// HuggingFace's Xet chunk cache; empty when there is none.
    std::string huggingFaceXetCache;
    /// The folders of the stores of plain weight files whose tools leave unfinished downloads.
    std::vector<DownloadFolder> downloadFolders;

    bool operator==(const ReclaimStores&) const = default;
};

/// Looks through every store for what nothing uses, each finding sized (see ReclaimFinding), in
/// store order, the stores (and the hub's repositories) looked through on the process's work pool.
/// Only reads; a file written to in the last hour may belong to a running download and
/// is left alone. Nothing a manifest, ref or snapshot refers to is proposed, except as part of the
/// models whose removal a duplicate finding proposes whole. Stores that share one blobs folder are
/// one store (see SharedBlobs.h); an Ollama store with a pull under way proposes no orphan.
[[nodiscard]] ReclaimReport scanReclaimable(const ReclaimStores& stores, time_t now = std::time(nullptr));

/// The findings of `fresh` that make the same removal as one of `planned`; each planned finding with
/// no such match is described in `changed` ("…: no longer reclaimable").
[[nodiscard]] std::vector<ReclaimFinding> stillReclaimable(const std::vector<ReclaimFinding>& planned,
                                                           const ReclaimReport& fresh,
                                                           std::vector<std::string>& changed);

}  // namespace tarnwick
