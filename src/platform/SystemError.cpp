#include "platform/SystemError.h"

#include <cstring>

namespace tarnwick {

namespace {

// strerror_r comes in a GNU form (returns the text) and an XSI form (fills the buffer).
[[maybe_unused]] const char* errorText(char* result, const char*) { return result; }
[[maybe_unused]] const char* errorText(int status, const char* buffer) {
    return status == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string systemErrorDescription(int error) {
    char buffer[256] = {};
    return errorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

std::string pathFailure(const std::string& path, int error) {
    return path + ": " + systemErrorDescription(error);
}

std::string threadStartFailure(const std::system_error& error) {
    return "cannot start a thread: " + systemErrorDescription(error.code().value());
}

}  // namespace tarnwick
