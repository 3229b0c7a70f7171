#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deletion/DeletionReport.h"
#include "deletion/PathList.h"

namespace tarnwick {

/// What a walk did inside one folder, as far as the folder's own fate depends on it.
struct FolderOutcomes {
    bool anyRemoved = false;
    bool anyKept = false;
    bool anyFailed = false;
    /// Something kept for its own sake (a credential, another mount), not just uncertain data.
    bool keepsProtected = false;

    /// Takes in what a subfolder that stays did.
    void absorb(const FolderOutcomes& inner) {
        anyRemoved |= inner.anyRemoved;
        anyKept |= inner.anyKept;
        anyFailed |= inner.anyFailed;
        keepsProtected |= inner.keepsProtected;
    }
};

/// Everything one walk reports, in the order it happened. Entries are names under folders held
/// once, so a deep walk costs memory linear in the names met, not in the lengths of their paths;
/// full paths are spelled out only for the report. What a folder that goes (or stays whole)
/// recorded inside it is taken back when its fate is known.
class WalkOutcomes {
public:
    using Folder = PathList::Folder;
    /// How much the record holds, to take back what comes after it.
    struct Mark {
        PathList::Mark paths;
        size_t kept = 0;
    };

    /// The walked folder itself, at `path`.
    [[nodiscard]] Folder root(std::string path) { return paths_.folder(std::move(path)); }
    /// The folder `name` inside `parent`.
    [[nodiscard]] Folder folder(Folder parent, std::string name) {
        return paths_.folder(parent, std::move(name));
    }

    void addRemoved(Folder folder, std::string name) { paths_.add(folder, std::move(name)); }
    /// `size` only in a plan: what the kept entry holds.
    void addKept(Folder folder, std::string name, std::string reason, std::optional<ByteSizes> size) {
        kept_.push_back({folder, std::move(name), std::move(reason), size});
    }
    void addFailure(std::string message) { failures_.push_back(std::move(message)); }

    [[nodiscard]] Mark mark() const { return {paths_.mark(), kept_.size()}; }
    /// Forgets the folders, removed and kept entries recorded since `mark` (failures stay).
    void rollBack(const Mark& mark) {
        paths_.rollBack(mark.paths);
        kept_.resize(mark.kept);
    }

    /// The record as a report's lists and reasons.
    [[nodiscard]] DeletionReport report() &&;

private:
    struct KeptEntry {
        Folder folder;
        std::string name;
        std::string reason;
        std::optional<ByteSizes> size;
    };

    PathList paths_;
    std::vector<KeptEntry> kept_;
    std::vector<std::string> failures_;
};

}  // namespace tarnwick
