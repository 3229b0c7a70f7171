#include "models/llamacpp/LlamaCppModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

const FileStoreLayout& LlamaCppModelStore::layout() const {
    // "<org>_<repo>_<file>.gguf", its ".etag" (older builds: ".json"), and while it downloads
    // "<file>.gguf.downloadInProgress"; "manifest=<org>=<repo>=<tag>.json" files are shared.
    static const FileStoreLayout shape{kLlamaCppSource,
                                       {".gguf"},
                                       {},
                                       {".downloadInProgress"},
                                       {".etag", ".json"},
                                       false,
                                       ReclaimKind::llamaCppPartials};
    return shape;
}

std::vector<std::string> LlamaCppModelStore::folders(const ModelDiscovery& discovery) const {
    return {discovery.locations().llamaCppCache};
}

}  // namespace tarnwick
