// libFuzzer target: any RECORD text gives paths confined to site-packages and its bin folder, or a
// refusal; never a crash, a hang or a path outside.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/PathText.h"
#include "uninstall/DistributionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sitePackages = "/home/u/.local/lib/python3.11/site-packages";
    auto listing = tarnwick::parseRecord(std::string_view(reinterpret_cast<const char*>(data), size),
                                         sitePackages, "RECORD");
    for (const auto& path : listing.paths) {
        bool inside = (path != sitePackages && tarnwick::isSameOrInside(path, sitePackages)) ||
                      (path != "/home/u/.local/bin" && tarnwick::isSameOrInside(path, "/home/u/.local/bin"));
        if (!inside || listing.refusal) __builtin_trap();
    }
    return 0;
}
