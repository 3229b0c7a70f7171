#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

/// Whether a matcher looks into files as well as at names.
enum class CredentialLook {
    namesAndContent,  ///< small regular files are opened and their beginning looked at too
    namesOnly,        ///< nothing is opened
};

/// Recognises credential files and sensitive folders by name, from the classes in
/// CredentialClasses.h, and small files by what they begin with (CredentialContent.h). Names are
/// compared after `lowercasedName`.
class CredentialMatcher {
public:
    explicit CredentialMatcher(CredentialLook look = CredentialLook::namesAndContent);

    /// The last component (with the one before it, for names that are secret only in a given
    /// folder) is a credential, or any component is a sensitive folder such as ".ssh".
    [[nodiscard]] bool isCredential(std::string_view path) const;

    /// The same decision for one name (no "/"), without its folder: names that are secret only in a
    /// given folder (".aws/credentials") need `isCredentialEntry`.
    [[nodiscard]] bool isCredentialName(std::string_view name) const;

    /// The same decision for `name` inside the folder named `folderName` (both single components).
    /// A walk that has checked every ancestor needs only this for each entry.
    [[nodiscard]] bool isCredentialEntry(std::string_view folderName, std::string_view name) const;

    /// Why `path` is a credential (its last component, or a sensitive folder among its components),
    /// e.g. "SSH private key"; none when it is not one.
    [[nodiscard]] std::optional<std::string> credentialReason(std::string_view path) const;

    /// The same for one name (no "/").
    [[nodiscard]] std::optional<std::string> credentialNameReason(std::string_view name) const;

    /// The same for `name` inside the folder named `folderName`.
    [[nodiscard]] std::optional<std::string> credentialEntryReason(std::string_view folderName,
                                                                   std::string_view name) const;

    /// Why the entry `name` of the open directory `directory` (of DT_ type `type`) is a credential
    /// by what it holds, e.g. "content looks like a private key" (see `credentialContentReason`);
    /// always none for a matcher that looks at names only.
    [[nodiscard]] std::optional<std::string> contentReason(int directory, const std::string& name,
                                                           unsigned char type) const;

    bool operator==(const CredentialMatcher&) const = default;

private:
    struct Index;
    // Built once from the table and shared by every matcher, so copies stay cheap.
    const Index* index_;
    CredentialLook look_;
};

/// Lower-cases a name the way a full Unicode lower-casing would for every result that can match
/// an ASCII credential name: ASCII letters, and KELVIN SIGN (U+212A) to "k". Other bytes stay.
[[nodiscard]] std::string lowercasedName(std::string_view name);

}  // namespace tarnwick
