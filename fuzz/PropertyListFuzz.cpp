// libFuzzer target: any Info.plist bytes, XML or binary, give an identifier or nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)tarnwick::propertyListString(std::string(reinterpret_cast<const char*>(data), size), "CFBundleIdentifier");
    return 0;
}
