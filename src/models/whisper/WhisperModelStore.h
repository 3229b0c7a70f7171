#pragma once

#include "models/FileModelStore.h"

namespace tarnwick {

/// Whisper's model folder (whisper in $XDG_CACHE_HOME, else ~/.cache): one model per ".pt" file
/// whisper names after a model it knows.
class WhisperModelStore final : public FileModelStore {
public:
    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::whisper; }
    [[nodiscard]] const FileStoreLayout& layout() const override;
    [[nodiscard]] std::vector<std::string> folders(const ModelDiscovery& discovery) const override;
};

}  // namespace tarnwick
