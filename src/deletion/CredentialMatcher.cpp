#include "deletion/CredentialMatcher.h"

namespace tarnwick {

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string lowercasedName(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            result.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (name.substr(i, 3) == "\xE2\x84\xAA") {  // KELVIN SIGN lower-cases to "k"
            result.push_back('k');
            i += 2;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

CredentialMatcher::CredentialMatcher()
    : exactNames_{".env",    "auth.json", "oauth_creds.json", "credentials.json", "credentials",  "keys.txt",
                  "api_key", "api-key",   "token",            "access_token",     "refresh_token"},
      sensitiveDirectoryNames_{".ssh", ".gnupg"} {}

bool CredentialMatcher::isCredentialFileName(const std::string& lowered) const {
    return exactNames_.count(lowered) > 0 || endsWith(lowered, ".key") || endsWith(lowered, ".token") ||
           endsWith(lowered, ".lic");
}

std::optional<std::string> CredentialMatcher::credentialNameReason(std::string_view name) const {
    if (!isCredentialName(name)) return std::nullopt;
    return "credential";
}

std::optional<std::string> CredentialMatcher::credentialReason(std::string_view path) const {
    if (!isCredential(path)) return std::nullopt;
    return "credential";
}

bool CredentialMatcher::isCredentialName(std::string_view name) const {
    std::string lowered = lowercasedName(name);
    return isCredentialFileName(lowered) || sensitiveDirectoryNames_.count(lowered) > 0;
}

bool CredentialMatcher::isCredential(std::string_view path) const {
    // Components as a path splits them: repeated and trailing separators give no empty component.
    std::string_view last;
    bool sensitive = false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view component = path.substr(start, end - start);
        if (!component.empty()) {
            last = component;
            if (!sensitive && sensitiveDirectoryNames_.count(lowercasedName(component)) > 0) sensitive = true;
        }
        start = end + 1;
    }
    if (last.empty()) return false;
    return isCredentialFileName(lowercasedName(last)) || sensitive;
}

}  // namespace tarnwick
