// libFuzzer target: any package list names owners only among the locations asked about, each the
// list's own package, or says it cannot be read; never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/DebianPackageOwners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> locations{"/usr/bin/codium", "/usr/share/codium", "/"};
    tarnwick::DebianPackageOwners found;
    tarnwick::readPackageList(std::string_view(reinterpret_cast<const char*>(data), size),
                              "codium:amd64.list", "/var/lib/dpkg/info/codium:amd64.list", locations, found);
    for (const auto& [location, package] : found.owners) {
        bool asked = location == locations[0] || location == locations[1] || location == locations[2];
        if (!asked || package != "codium") __builtin_trap();
    }
    return 0;
}
