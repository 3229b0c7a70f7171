#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarnwick {

/// Recognises credential files and sensitive folders by name alone; never opens anything.
class CredentialMatcher {
public:
    CredentialMatcher();

    /// The last component is a credential name or ending, or any component is ".ssh" or ".gnupg"
    /// (compared after lower-casing).
    [[nodiscard]] bool isCredential(std::string_view path) const;

    /// The same decision for one name (no "/"): a credential name or ending, or a sensitive folder.
    /// A walk that has checked every ancestor needs only this for each entry.
    [[nodiscard]] bool isCredentialName(std::string_view name) const;

    /// Why `path` is a credential (its last component, or a sensitive folder among its components),
    /// e.g. "SSH private key"; none when it is not one.
    [[nodiscard]] std::optional<std::string> credentialReason(std::string_view path) const;

    /// The same for one name (no "/").
    [[nodiscard]] std::optional<std::string> credentialNameReason(std::string_view name) const;

    bool operator==(const CredentialMatcher&) const = default;

private:
    [[nodiscard]] bool isCredentialFileName(const std::string& lowered) const;

    std::set<std::string, std::less<>> exactNames_;
    std::set<std::string, std::less<>> sensitiveDirectoryNames_;
};

/// Lower-cases a name the way a full Unicode lower-casing would for every result that can match
/// an ASCII credential name: ASCII letters, and KELVIN SIGN (U+212A) to "k". Other bytes stay.
[[nodiscard]] std::string lowercasedName(std::string_view name);

}  // namespace tarnwick
