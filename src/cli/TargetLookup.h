#pragma once

#include <string>
#include <variant>
#include <vector>

#include "catalogue/AppInfo.h"
#include "docker/DockerListItems.h"
#include "models/LocalModel.h"

namespace tarnwick {

/// A usage error: what was wrong, and the names the user may choose from.
struct LookupError {
    std::string message;
};

template <typename T>
using Lookup = std::variant<T, LookupError>;

/// Detected applications named exactly by catalogue name or display name, in the order asked.
[[nodiscard]] Lookup<std::vector<AppInfo>> findApps(const std::vector<AppInfo>& apps,
                                                     const std::vector<std::string>& names);
/// The one model whose name or path is `wanted`.
[[nodiscard]] Lookup<LocalModel> findModel(const std::vector<LocalModel>& models, const std::string& wanted);
/// The one container whose name, full ID or 12-character short ID is `wanted`.
[[nodiscard]] Lookup<DockerContainer> findContainer(const std::vector<DockerContainer>& containers,
                                                     const std::string& wanted);
/// The one image whose full ID, short ID or one of whose tags is `wanted`.
[[nodiscard]] Lookup<DockerImage> findImage(const std::vector<DockerImage>& images, const std::string& wanted);

}  // namespace tarnwick
