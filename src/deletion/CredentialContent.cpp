#include "deletion/CredentialContent.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "deletion/CredentialMatcher.h"
#include "platform/QuietRead.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr std::string_view kPrivateKey = "a private key";
constexpr std::string_view kServiceAccount = "a service account key";
constexpr std::string_view kKubernetesConfig = "a Kubernetes config with credentials";

bool isBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the line starting at `from` ends: at a line feed, or at a "\n" written out inside a JSON
// string (keys embedded in JSON), or at the end of the text.
size_t lineEnd(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')) return i;
    }
    return text.size();
}

// The start of the next line after the break at `end`.
size_t nextLine(std::string_view text, size_t end) {
    if (end >= text.size()) return text.size();
    return text[end] == '\n' ? end + 1 : end + 2;
}

std::string_view lineAt(std::string_view text, size_t from) {
    std::string_view line = text.substr(from, lineEnd(text, from) - from);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\\r") line.remove_suffix(2);
    return line;
}

// After an armour header line: optional "Name: value" lines and a blank line, then base64. Code that
// merely spells such a header out is followed by something else.
bool armouredBodyFollows(std::string_view text, size_t from) {
    size_t at = from;
    for (int skipped = 0; skipped < 8 && at < text.size(); ++skipped) {
        std::string_view line = lineAt(text, at);
        if (!line.empty() && line.find(':') == std::string_view::npos) {
            size_t run = 0;
            while (run < line.size() && isBase64(line[run])) ++run;
            bool cutShort = at + line.size() >= text.size();
            return run == line.size() && (run >= 16 || (cutShort && run > 0));
        }
        at = nextLine(text, lineEnd(text, at));
    }
    return false;
}

// "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN OPENSSH PRIVATE KEY-----", "-----BEGIN PGP PRIVATE
// KEY BLOCK-----", "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----", each with its body after it.
bool holdsArmouredPrivateKey(std::string_view text) {
    constexpr std::string_view kBegin = "BEGIN ";
    for (size_t at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at + 1)) {
        size_t dashes = at;
        if (dashes > 0 && text[dashes - 1] == ' ') --dashes;
        if (dashes < 4 || text.substr(dashes - 4, 4) != "----") continue;
        size_t labelStart = at + kBegin.size();
        size_t close = text.find("----", labelStart);
        if (close == std::string_view::npos || close - labelStart > 64) continue;
        std::string_view label = text.substr(labelStart, close - labelStart);
        if (label.find("PRIVATE KEY") == std::string_view::npos) continue;
        size_t end = lineEnd(text, close);
        if (end == text.size()) return true;  // cut right after the header
        if (armouredBodyFollows(text, nextLine(text, end))) return true;
    }
    return false;
}

bool holdsPrivateKey(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.substr(0, 20) == "PuTTY-User-Key-File-" || holdsArmouredPrivateKey(text);
}

// Where the value after the next `"key":` from `from` on starts; npos when the key does not occur
// again.
size_t jsonValueAfter(std::string_view text, std::string_view key, size_t from) {
    for (size_t at = text.find(key, from); at != std::string_view::npos; at = text.find(key, at + 1)) {
        size_t i = at + key.size();
        if (at == 0 || text[at - 1] != '"' || i >= text.size() || text[i] != '"') continue;
        ++i;
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && isBlank(text[i])) ++i;
        return i;
    }
    return std::string_view::npos;
}

bool hasJsonKey(std::string_view text, std::string_view key) {
    return jsonValueAfter(text, key, 0) != std::string_view::npos;
}

bool holdsServiceAccountKey(std::string_view text) {
    if (text.find("service_account") == std::string_view::npos) return false;
    bool serviceAccount = false;
    for (size_t at = jsonValueAfter(text, "type", 0); at != std::string_view::npos && !serviceAccount;
         at = jsonValueAfter(text, "type", at)) {
        serviceAccount = text.substr(at, 17) == "\"service_account\"";
    }
    if (!serviceAccount) return false;
    for (size_t at = jsonValueAfter(text, "private_key", 0); at != std::string_view::npos;
         at = jsonValueAfter(text, "private_key", at)) {
        // A string with something in it; cut right after its opening quote counts too.
        if (at < text.size() && text[at] == '"' && (at + 1 == text.size() || text[at + 1] != '"'))
            return true;
    }
    return false;
}

constexpr std::array<std::string_view, 7> kUserSecrets = {
    "client-key-data", "client-certificate-data", "client-key", "token", "password",
    "id-token",        "refresh-token",
};

// YAML as kubectl writes it ("users:" at the margin, "    token: ...") or the same in JSON.
bool holdsKubernetesCredentials(std::string_view text) {
    if (text.find("users") == std::string_view::npos) return false;
    bool users = hasJsonKey(text, "users");
    bool secret = false;
    for (auto key : kUserSecrets) secret = secret || hasJsonKey(text, key);
    for (const auto& whole : splitLines(text)) {
        if (users && secret) break;
        std::string_view line = whole;
        if (line.substr(0, 6) == "users:") users = true;
        size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) continue;
        line.remove_prefix(start);
        if (line.substr(0, 2) == "- ") line.remove_prefix(2);
        for (auto key : kUserSecrets) {
            if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':')
                secret = true;
        }
    }
    return users && secret;
}

std::string contentReason(std::string_view kind) { return "content looks like " + std::string(kind); }

std::string unreadableReason(int error) {
    return "content could not be read (" + systemErrorDescription(error) + ")";
}

// Formats no one keeps a key, a service account or a cluster login in: code, pages, media,
// archives, libraries and weights, which make up most of an installed tool's files.
constexpr std::array<std::string_view, 88> kFormatsNeverLookedInto = {
    "7z",          "a",    "arrow", "avi",  "bmp",  "bz2",   "c",      "cc",    "cjs",  "ckpt", "class",
    "cpp",         "css",  "cts",   "cxx",  "dll",  "dylib", "egg",    "eot",   "exe",  "gguf", "gif",
    "go",          "gz",   "h",     "h5",   "hh",   "hpp",   "htm",    "html",  "icns", "ico",  "jar",
    "java",        "jpeg", "jpg",   "js",   "jsx",  "kt",    "less",   "map",   "md",   "mjs",  "mov",
    "mp3",         "mp4",  "mts",   "node", "npy",  "npz",   "o",      "obj",   "ogg",  "onnx", "otf",
    "parquet",     "pdf",  "png",   "pt",   "pth",  "py",    "pyc",    "pyd",   "pyi",  "pyo",  "rs",
    "safetensors", "sass", "scss",  "so",   "svg",  "tar",   "tflite", "tgz",   "tiff", "ts",   "tsx",
    "ttf",         "wasm", "wav",   "webm", "webp", "whl",   "woff",   "woff2", "xz",   "zip",  "zst",
};

// Whether the name leaves the file worth a look: everything but the formats above.
bool mayHoldASecret(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 12) return true;
    std::string extension = lowercasedName(name.substr(dot + 1));
    return std::find(kFormatsNeverLookedInto.begin(), kFormatsNeverLookedInto.end(), extension) ==
           kFormatsNeverLookedInto.end();
}

bool fitsTheLook(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_size > 0 &&
           static_cast<std::uint64_t>(info.st_size) <= kCredentialContentMaximumSize;
}

}  // namespace

std::optional<std::string_view> credentialContentKind(std::string_view head) {
    // The most specific first: a service account key holds a PEM key too.
    if (holdsServiceAccountKey(head)) return kServiceAccount;
    if (holdsPrivateKey(head)) return kPrivateKey;
    if (holdsKubernetesCredentials(head)) return kKubernetesConfig;
    return std::nullopt;
}

std::optional<std::string> credentialContentReason(int directory, const std::string& name,
                                                   unsigned char type) {
    if ((type != DT_REG && type != DT_UNKNOWN) || !mayHoldASecret(name)) return std::nullopt;
    struct stat info;
    if (type == DT_UNKNOWN) {
        if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? std::nullopt : std::optional(unreadableReason(errno));
        }
        if (!fitsTheLook(info)) return std::nullopt;
    }
    UniqueFd fd =
        openQuietly(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!fd.valid()) {
        // Gone, or no longer a file (a link now): nothing here to keep for its content.
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return std::nullopt;
        return unreadableReason(errno);
    }
    if (fstat(fd.get(), &info) != 0) return unreadableReason(errno);
    if (!fitsTheLook(info)) return std::nullopt;
    char head[kCredentialContentHeadSize];
    size_t filled = 0;
    while (filled < sizeof head) {
        ssize_t count = read(fd.get(), head + filled, sizeof head - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            return unreadableReason(errno);
        }
        if (count == 0) break;
        filled += static_cast<size_t>(count);
    }
    if (auto kind = credentialContentKind(std::string_view(head, filled))) return contentReason(*kind);
    return std::nullopt;
}

}  // namespace tarnwick
