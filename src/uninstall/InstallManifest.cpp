#include "uninstall/InstallManifest.h"

#include <algorithm>

#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr size_t kMaximumManifestBytes = 1 << 20;

}  // namespace

std::vector<std::string> manifestFiles(const std::string& text) {
    std::vector<std::string> files;
    for (auto& line : splitLines(text)) {
        if (!trimWhitespace(line).empty()) files.push_back(std::move(line));
    }
    return files;
}

std::optional<InstallManifest> installManifestFor(const std::string& executable,
                                                  const std::string& dataHome) {
    std::string bin = parentOf(executable);
    if (bin.size() < 4 || bin.compare(bin.size() - 4, 4, "/bin") != 0) return std::nullopt;
    std::string prefix = parentOf(bin);
    const std::string relative = "/tarnwick/install-manifest.txt";
    for (const std::string& location :
         {standardizedPath(prefix + "/share" + relative), dataHome + relative}) {
        auto text = readSmallRegularFile(location, kMaximumManifestBytes);
        if (!text) continue;
        auto files = manifestFiles(*text);
        if (std::find(files.begin(), files.end(), executable) == files.end()) continue;
        return InstallManifest{location, prefix, std::move(files)};
    }
    return std::nullopt;
}

}  // namespace tarnwick
