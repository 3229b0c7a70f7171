#include "uninstall/DistributionRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "platform/DirectoryEntries.h"
#include "platform/OpenFolderFlags.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

// A RECORD lists every file of a distribution; even a large one stays far below this.
constexpr size_t kRecordLimit = 32 * 1024 * 1024;

using Row = std::vector<std::string>;

// The rows of a CSV text as Python's csv module writes them: commas between fields, a field that
// holds a comma, quote or line break quoted, a quote inside doubled. None for an unclosed quote.
std::optional<std::vector<Row>> csvRows(std::string_view text) {
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    auto endRow = [&] {
        if (fieldStarted || !row.empty()) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        fieldStarted = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            fieldStarted = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') ++i;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) return std::nullopt;
    endRow();
    return rows;
}

bool isHashField(const std::string& hash) {
    if (hash.empty()) return true;
    auto equals = hash.find('=');
    return equals != std::string::npos && equals > 0 && equals + 1 < hash.size();
}

bool isSizeField(const std::string& size) {
    return std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isStrictlyInside(const std::string& path, const std::string& folder) {
    return path != folder && isSameOrInside(path, folder);
}

// Whether every entry of `folder` is a listed file or a folder already found removable; false when
// it cannot be listed, so its files go one by one.
bool holdsOnly(const std::string& folder, const std::set<std::string>& listed,
               const std::set<std::string>& removable) {
    UniqueFd fd(open(folder.c_str(), kOpenFolder));
    if (fd.get() < 0) return false;
    std::vector<DirectoryEntry> entries;
    if (readDirectoryEntries(fd.get(), entries) != 0) return false;
    return std::all_of(entries.begin(), entries.end(), [&](const DirectoryEntry& entry) {
        std::string child = folder + "/" + entry.name;
        return (listed.count(child) > 0 && entry.type != DT_DIR) || removable.count(child) > 0;
    });
}

size_t depthOf(const std::string& path) { return std::count(path.begin(), path.end(), '/'); }

}  // namespace

std::optional<std::string> schemeBinFolder(const std::string& sitePackages) {
    if (lastComponent(sitePackages) != "site-packages") return std::nullopt;
    std::string python = parentOf(sitePackages);
    std::string lib = parentOf(python);
    if (!startsWith(lastComponent(python), "python") || lastComponent(lib) != "lib") return std::nullopt;
    std::string prefix = parentOf(lib);
    if (prefix == "/" || prefix == ".") return std::nullopt;
    return prefix + "/bin";
}

RecordListing parseRecord(std::string_view text, const std::string& sitePackages,
                          const std::string& recordName) {
    RecordListing result;
    const auto bin = schemeBinFolder(sitePackages);
    auto rows = csvRows(text);
    if (!rows) {
        result.refusal = recordName + ": cannot be parsed (an unclosed quote)";
        return result;
    }
    std::set<std::string> listed;
    for (const auto& row : *rows) {
        if (row.size() != 3 || row[0].empty() || row[0].find('\0') != std::string::npos ||
            !isHashField(row[1]) || !isSizeField(row[2])) {
            result.refusal = recordName + ": cannot be parsed (a row that is not path,hash,size)";
            return result;
        }
        std::string path = standardizedPath(row[0][0] == '/' ? row[0] : sitePackages + "/" + row[0]);
        bool confined = isStrictlyInside(path, sitePackages) || (bin && isStrictlyInside(path, *bin));
        if (!confined) {
            result.refusal = recordName + ": lists a path outside " + sitePackages + ": " + row[0];
            return result;
        }
        listed.insert(std::move(path));
    }
    result.paths.assign(listed.begin(), listed.end());
    return result;
}

DistributionFiles recordedFiles(const std::string& distInfoFolder) {
    DistributionFiles result;
    const std::string recordPath = distInfoFolder + "/RECORD";
    const std::string sitePackages = standardizedPath(parentOf(distInfoFolder));
    const auto bin = schemeBinFolder(sitePackages);
    auto text = readSmallRegularFile(recordPath, kRecordLimit);
    if (!text) {
        struct stat info;
        result.refusal = lstat(recordPath.c_str(), &info) != 0
                             ? pathFailure(recordPath, errno)
                             : recordPath + ": not a regular file of at most 32 MiB";
        return result;
    }
    RecordListing listing = parseRecord(*text, sitePackages, recordPath);
    if (listing.refusal) {
        result.refusal = std::move(listing.refusal);
        return result;
    }
    for (const auto& path : listing.paths) {
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            result.refusal = recordPath + ": lists a folder, not a file: " + path;
            return result;
        }
    }
    const std::set<std::string> listed(listing.paths.begin(), listing.paths.end());

    // Folders the listed files lie in, deepest first, so a folder is judged after its subfolders.
    std::set<std::string> folders;
    for (const auto& path : listed) {
        for (std::string folder = parentOf(path);
             isStrictlyInside(folder, sitePackages) || (bin && isStrictlyInside(folder, *bin));
             folder = parentOf(folder)) {
            folders.insert(folder);
        }
    }
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(),
                     [](const std::string& a, const std::string& b) { return depthOf(a) > depthOf(b); });
    std::set<std::string> removable;
    for (const auto& folder : deepestFirst) {
        if (holdsOnly(folder, listed, removable)) removable.insert(folder);
    }

    std::set<std::string> targets;
    auto insideRemovable = [&](const std::string& path) {
        for (std::string folder = parentOf(path); folder != sitePackages && folders.count(folder) > 0;
             folder = parentOf(folder)) {
            if (removable.count(folder) > 0) return true;
        }
        return false;
    };
    for (const auto& folder : removable) {
        if (!insideRemovable(folder)) targets.insert(folder);
    }
    for (const auto& path : listed) {
        if (!insideRemovable(path)) targets.insert(path);
    }
    result.targets.assign(targets.begin(), targets.end());
    return result;
}

}  // namespace tarnwick
