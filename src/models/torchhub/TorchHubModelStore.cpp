#include "models/torchhub/TorchHubModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

const FileStoreLayout& TorchHubModelStore::layout() const {
    // torch.hub names a checkpoint after its URL's file and downloads it to "<file>.<hex>.partial".
    static const FileStoreLayout shape{kTorchHubSource,
                                       {".pth", ".pt", ".ckpt", ".bin", ".safetensors", ".pth.tar"},
                                       {},
                                       {".partial"},
                                       {},
                                       false,
                                       ReclaimKind::torchHubPartials};
    return shape;
}

std::vector<std::string> TorchHubModelStore::folders(const ModelDiscovery& discovery) const {
    return {discovery.locations().torchHome + "/hub/checkpoints"};
}

}  // namespace tarnwick
