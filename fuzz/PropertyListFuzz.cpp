// libFuzzer target: any Info.plist bytes, XML or binary, give an identifier or nothing, and never
// exhaust the stack however deep they nest. Run with -max_len=1048576 (see CMakeLists.txt): the
// seeds include a binary list 100,000 levels deep that the parser alone cannot survive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)tarnwick::propertyListString(std::string(reinterpret_cast<const char*>(data), size),
                                       "CFBundleIdentifier");
    return 0;
}
