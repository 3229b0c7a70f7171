#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// What an uninstall removes of one Python distribution a `pip install` put into a site-packages
/// folder: exactly the files its "*.dist-info/RECORD" lists.
struct DistributionFiles {
    /// Paths to hand the deletion engine: each folder whose every entry is listed (after its
    /// listed contents, a folder the install made), else the listed files themselves; sorted.
    std::vector<std::string> targets;
    /// Why nothing of the distribution may go: its RECORD cannot be read or parsed, or names a
    /// path outside the site-packages folder and the install's bin folder.
    std::optional<std::string> refusal;

    bool operator==(const DistributionFiles&) const = default;
};

/// The bin folder of the install scheme that owns `sitePackages`: PREFIX/bin for
/// PREFIX/lib/pythonX.Y/site-packages (a `--user` install on Linux: ~/.local) and for macOS's
/// PREFIX/lib/python/site-packages; none for any other shape.
[[nodiscard]] std::optional<std::string> schemeBinFolder(const std::string& sitePackages);

/// The paths a RECORD's `text` lists, or why it cannot be trusted (`recordName` names it there).
struct RecordListing {
    /// Absolute and standardised, sorted, each once.
    std::vector<std::string> paths;
    std::optional<std::string> refusal;
};

/// `text` as Python's csv module writes a RECORD: each row a path, a "name=digest" hash or none,
/// and a byte count or none. Each path, relative to `sitePackages` or absolute, must resolve (".."
/// taken back lexically) strictly inside `sitePackages` or its scheme's bin folder; anything else
/// refuses the whole text.
[[nodiscard]] RecordListing parseRecord(std::string_view text, const std::string& sitePackages,
                                        const std::string& recordName);

/// The files `distInfoFolder`'s RECORD lists. The RECORD is outside input: each row must have a
/// path, a "name=digest" hash or none, and a byte count or none; each path must resolve (".."
/// taken back lexically) strictly inside the site-packages folder holding `distInfoFolder` or
/// inside its scheme's bin folder, and never name a folder. Anything else refuses the whole record.
[[nodiscard]] DistributionFiles recordedFiles(const std::string& distInfoFolder);

}  // namespace tarnwick
