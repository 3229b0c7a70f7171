#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

/// Files larger than this are never opened to look at what they hold.
inline constexpr size_t kCredentialContentMaximumSize = 1024 * 1024;
/// How much of a file's beginning is read.
inline constexpr size_t kCredentialContentHeadSize = 4096;

/// What the beginning of a file holds when it is a secret: "a private key" (PEM, OpenSSH, PuTTY,
/// PGP), "a service account key" (JSON of "type": "service_account" with a "private_key") or "a
/// Kubernetes config with credentials" (a "users" section with a key, token or password); none
/// otherwise. `head` may be cut anywhere.
[[nodiscard]] std::optional<std::string_view> credentialContentKind(std::string_view head);

/// Why the entry `name` of the open directory `directory` is kept for what it holds ("content looks
/// like a private key"); none when it is not a regular file of at most
/// `kCredentialContentMaximumSize` bytes whose first `kCredentialContentHeadSize` bytes look like a
/// secret. A name that marks a format no one keeps a secret in (code, media, archives, libraries,
/// weights: "cli.js", "logo.png") is not looked into. `type` is the listing's DT_ value: only a regular file
/// is opened (DT_UNKNOWN is looked at first), never following a link and without blocking, so a FIFO or a
/// device is never read. A file that cannot be opened or read gives a reason too: what cannot be read is
/// kept.
[[nodiscard]] std::optional<std::string> credentialContentReason(int directory, const std::string& name,
                                                                 unsigned char type);

}  // namespace tarnwick
