#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/ModelStore.h"

namespace tarnwick {

/// How a store that keeps plain weight files lays them out.
struct FileStoreLayout {
    /// The source its models show.
    const char* source = "";
    /// What a weight file's name ends with (".gguf"); compared without regard to case.
    std::vector<std::string> extensions;
    /// Names of downloads under way or left behind, never models: prefixes and endings.
    std::vector<std::string> partialPrefixes;
    std::vector<std::string> partialSuffixes;
    /// Files the tool writes beside a weight file, named after it (".etag"): they go with it.
    std::vector<std::string> companionSuffixes;
    /// A model is a folder that holds weight files itself (found up to `kMaximumDepth` below a
    /// store folder), not one file.
    bool modelIsFolder = false;
    /// What the reclaim look calls the unfinished downloads, for a tool that leaves them.
    std::optional<ReclaimKind> partialsKind;
    /// For a tool that saves only files of names it knows, those names: anything else is the user's.
    std::vector<std::string> names;
};

/// A store of weight files in folders of its own: each weight file is a model (or each folder that
/// holds some, see `FileStoreLayout::modelIsFolder`), sized exactly as it is found. Anything else
/// in the folders (partial downloads, notes, unknown files) is no model and is never touched.
class FileModelStore : public ModelStore {
public:
    static constexpr int kMaximumDepth = 4;

    [[nodiscard]] std::vector<LocalModel> find(const ModelDiscovery& discovery) const override;
    [[nodiscard]] ModelDeletionPlan plan(const LocalModel& model, const ModelRemovalTools& tools,
                                         InodeLedger& ledger) const override;
    [[nodiscard]] ModelDeletionResult remove(const LocalModel& model,
                                             const ModelRemovalTools& tools) const override;
    [[nodiscard]] std::vector<ReclaimKind> reclaimKinds() const override;
    /// The weight file's own times; for a folder model, the newest of its weight files'.
    [[nodiscard]] ModelTimes lastUse(const LocalModel& model) const override;

    [[nodiscard]] virtual const FileStoreLayout& layout() const = 0;
    /// The folders the tool keeps its weights in, as the tool would find them (before resolving).
    [[nodiscard]] virtual std::vector<std::string> folders(const ModelDiscovery& discovery) const = 0;

    /// Those folders resolved, each once, none that holds the home.
    [[nodiscard]] std::vector<std::string> resolvedFolders(const ModelDiscovery& discovery) const;
    /// The models in `folder` (resolved), named by their path below it.
    [[nodiscard]] std::vector<LocalModel> scanFolder(const std::string& folder) const;
    /// Whether `name` is a weight file's name of this layout (not a partial download's).
    [[nodiscard]] bool isWeightName(const std::string& name) const;

private:
    /// The model's path and those of its companion files that exist.
    [[nodiscard]] std::vector<std::string> paths(const LocalModel& model) const;
};

}  // namespace tarnwick
