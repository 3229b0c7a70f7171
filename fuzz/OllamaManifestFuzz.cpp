// libFuzzer target: any manifest text gives a size or nothing, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/OllamaManifestSizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = tarnwick::OllamaManifestSizer::sizeOfManifest(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (result && *result < 0) __builtin_trap();
    return 0;
}
