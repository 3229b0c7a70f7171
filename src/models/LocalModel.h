#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "models/ModelStoreKind.h"
#include "platform/ByteCount.h"
#include "platform/Hash.h"

namespace tarnwick {

/// One set of model weights found on disk.
struct LocalModel {
    std::string name;
    /// One of the source texts of ModelStoreKind.h ("Ollama", "LM Studio (GGUF)", ...).
    std::string source;
    /// 0 when the size could not be determined.
    int64_t sizeBytes = 0;
    /// What deletion acts on: the manifest, the hub folder or the ".gguf" file, in its store's
    /// resolved form (no link on the way to it).
    std::string path;
    bool isSelected = false;
    /// False when this process can neither have Ollama remove the model nor change the folder that
    /// holds it, so deletion would fail; `cannotDeleteReason` then says why, for the front ends.
    bool canDelete = true;
    std::string cannotDeleteReason;
    /// For a model that shares blobs with others of its store: the bytes of the blobs only it uses.
    std::optional<int64_t> ownSizeBytes;
    /// When its files were last read and last written (see `ModelStore::lastUse`); none when
    /// unknown, as on a mount that does not record reads.
    std::optional<time_t> lastUsed;
    std::optional<time_t> lastChanged;

    /// The store the source names; none for a source discovery does not write.
    [[nodiscard]] std::optional<ModelStoreKind> store() const { return modelStoreOfSource(source); }
    /// The source, one NUL character, then the path.
    [[nodiscard]] std::string id() const { return source + std::string(1, '\0') + path; }
    /// "Unknown size" below one byte, else the size as formatByteCount writes it.
    [[nodiscard]] std::string sizeFormatted() const {
        return sizeBytes < 1 ? "Unknown size" : formatByteCount(sizeBytes);
    }

    /// The size, then what of it is the model's alone when it shares: "1.07 GB · 434 B its own".
    [[nodiscard]] std::string sizeText() const {
        if (!ownSizeBytes || sizeBytes < 1) return sizeFormatted();
        return sizeFormatted() + " · " + formatByteCount(*ownSizeBytes) + " its own";
    }

    bool operator==(const LocalModel&) const = default;
};

}  // namespace tarnwick

template <>
struct std::hash<tarnwick::LocalModel> {
    std::size_t operator()(const tarnwick::LocalModel& model) const {
        std::size_t seed = 0;
        tarnwick::hashCombine(seed, model.name);
        tarnwick::hashCombine(seed, model.source);
        tarnwick::hashCombine(seed, model.sizeBytes);
        tarnwick::hashCombine(seed, model.ownSizeBytes);
        tarnwick::hashCombine(seed, model.path);
        tarnwick::hashCombine(seed, model.isSelected);
        tarnwick::hashCombine(seed, model.canDelete);
        tarnwick::hashCombine(seed, model.cannotDeleteReason);
        tarnwick::hashCombine(seed, model.lastUsed);
        tarnwick::hashCombine(seed, model.lastChanged);
        return seed;
    }
};
