#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

/// SHA-256 of `contents` as 64 lowercase hexadecimal digits, by the system's sha256sum.
[[nodiscard]] std::string sha256sum(const std::string& contents);
/// Sets a file's access and modification times `ageSeconds` in the past (links not followed).
void backdate(const std::string& path, long ageSeconds);
/// Sets the access time alone.
void touchAccess(const std::string& path, long ageSeconds);

/// An Ollama store being built: blobs named by their content's digest, manifests naming them.
class PlantedOllamaStore {
public:
    explicit PlantedOllamaStore(std::string folder) : folder_(std::move(folder)) {}
    /// Writes a blob holding `contents`, a day old; returns its digest.
    std::string blob(const std::string& contents);
    /// Writes the manifest of library/`model`:`tag` naming `config` and `layers` (digests).
    std::string manifest(const std::string& model, const std::string& tag, const std::string& config,
                         const std::vector<std::string>& layers);
    /// The same manifest text at `relative` below the manifests folder, wherever that is.
    std::string manifestAt(const std::string& relative, const std::string& config,
                           const std::vector<std::string>& layers);
    [[nodiscard]] std::string blobPath(const std::string& digest) const {
        return folder_ + "/blobs/sha256-" + digest;
    }
    [[nodiscard]] const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

/// A HuggingFace hub repository being built: blobs, snapshots linking to them, refs.
class PlantedHubRepository {
public:
    /// `folder` is the repository's own ("…/hub/models--org--name").
    explicit PlantedHubRepository(std::string folder) : folder_(std::move(folder)) {}
    /// Writes a blob named `name` (a day old) and links `file` of snapshot `revision` to it.
    void file(const std::string& revision, const std::string& file, const std::string& name,
              const std::string& contents);
    void ref(const std::string& name, const std::string& revision);
    [[nodiscard]] std::string blobPath(const std::string& name) const { return folder_ + "/blobs/" + name; }
    [[nodiscard]] std::string snapshot(const std::string& revision) const {
        return folder_ + "/snapshots/" + revision;
    }
    [[nodiscard]] const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace tarnwick::testing
