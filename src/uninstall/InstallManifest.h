#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// What `cmake --install` wrote for one install: every file it installed, as absolute paths under
/// its prefix, the manifest itself among them.
struct InstallManifest {
    std::string location;
    std::string prefix;
    std::vector<std::string> files;

    bool operator==(const InstallManifest&) const = default;
};

/// The manifest of the install that holds `executable` (PREFIX/bin/NAME): PREFIX/share/tarnwick/
/// install-manifest.txt, else `dataHome`/tarnwick/install-manifest.txt; only one that lists the
/// executable itself counts. None from a build folder or an install without a manifest.
[[nodiscard]] std::optional<InstallManifest> installManifestFor(const std::string& executable,
                                                                const std::string& dataHome);

/// The manifest's lines: absolute paths, one per line, blank lines skipped.
[[nodiscard]] std::vector<std::string> manifestFiles(const std::string& text);

}  // namespace tarnwick
