#include "models/gpt4all/Gpt4AllModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

const FileStoreLayout& Gpt4AllModelStore::layout() const {
    // GPT4All writes a download to "incomplete-<file>" and renames it when it is whole.
    static const FileStoreLayout shape{kGpt4AllSource, {".gguf", ".bin"},           {"incomplete-"}, {}, {},
                                       false,          ReclaimKind::gpt4AllPartials};
    return shape;
}

std::vector<std::string> Gpt4AllModelStore::folders(const ModelDiscovery& discovery) const {
    return {discovery.locations().dataHome + "/nomic.ai/GPT4All"};
}

}  // namespace tarnwick
