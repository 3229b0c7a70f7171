#pragma once

#include <span>
#include <string_view>

namespace tarnwick {

/// How far a recognised name reaches.
enum class CredentialScope {
    File,    ///< the entry itself, as the last component of a path
    Folder,  ///< the entry and everything beneath it, wherever it sits in a path
};

/// One kind of secret users keep, recognised by name.
struct CredentialClass {
    /// Lower case. A name ("id_rsa"), or "folder/name" for names that are secret only inside that
    /// folder (".aws/credentials"). In each part "*" stands for any run of characters, empty too,
    /// and "#" for one lower-case hex digit.
    std::string_view pattern;
    CredentialScope scope;
    /// Shown to the user beside what was kept, e.g. "SSH private key".
    std::string_view reason;
};

/// Every credential class, most specific reasons first within a kind of pattern.
[[nodiscard]] std::span<const CredentialClass> credentialClasses();

/// Lower-case names that match a pattern above but hold no secret (public CA bundles, templates).
[[nodiscard]] std::span<const std::string_view> publicLookalikeNames();

}  // namespace tarnwick
