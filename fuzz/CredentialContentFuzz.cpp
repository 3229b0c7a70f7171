// libFuzzer target: whatever a file begins with, the look at it ends without a crash or a read past
// its end, and a prefix of any length is looked at just as safely (heads are cut anywhere).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "deletion/CredentialContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view head(reinterpret_cast<const char*>(data), size);
    (void)tarnwick::credentialContentKind(head);
    if (size > 0) (void)tarnwick::credentialContentKind(head.substr(0, size / 2));
    return 0;
}
