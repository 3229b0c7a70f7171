#pragma once

#include <string>
#include <variant>
#include <vector>

#include "catalogue/AppInfo.h"
#include "docker/DockerRecords.h"
#include "models/LocalModel.h"

namespace tarnwick {

/// A usage error: what was wrong, and the names the user may choose from.
struct LookupError {
    std::string message;
};

template <typename T>
using Lookup = std::variant<T, LookupError>;

// Each lookup tries the exact spellings first and the forms users type second, so a loose form
// never wins over an item named exactly. More than one match lists the candidates.

/// Detected applications named by catalogue name, display name, one of their command names
/// ("claude"), their npm package ("@anthropic-ai/claude-code", "claude-code") or the catalogue name
/// with hyphens for blanks, ignoring ASCII case, in the order asked, each once. An unknown name
/// gets at most five near names to choose from.
[[nodiscard]] Lookup<std::vector<AppInfo>> findApps(const std::vector<AppInfo>& apps,
                                                    const std::vector<std::string>& names);
/// The one model whose name or path is `wanted`; else the Ollama model "`wanted`:latest" when
/// `wanted` has no tag; else the same ignoring ASCII case; else the one whose name (or a
/// HuggingFace name's part after the organisation) begins with `wanted`.
[[nodiscard]] Lookup<LocalModel> findModel(const std::vector<LocalModel>& models, const std::string& wanted);
/// The one container whose name or full ID is `wanted`; else the one whose ID begins with it; else
/// the one so named ignoring ASCII case.
[[nodiscard]] Lookup<DockerContainer> findContainer(const std::vector<DockerContainer>& containers,
                                                    const std::string& wanted);
/// The one image whose ID (with or without "sha256:") or one of whose tags is `wanted`; else the
/// one tagged "`wanted`:latest", else the one whose ID begins with it or whose tags' repository
/// (the tag without ":TAG") it is; else a tag ignoring ASCII case.
[[nodiscard]] Lookup<DockerImage> findImage(const std::vector<DockerImage>& images,
                                            const std::string& wanted);

/// A tag's repository: "nginx" for "nginx:latest", "localhost:5000/app" for "localhost:5000/app:1".
[[nodiscard]] std::string imageRepository(const std::string& tag);

}  // namespace tarnwick
