#include "cli/StandardOutput.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <streambuf>

namespace tarnwick {

namespace {

class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

    [[nodiscard]] int error() const { return error_; }

protected:
    int overflow(int c) override {
        if (!drain()) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    // Writes what is buffered; after a failure everything later is dropped.
    bool drain() {
        const char* at = pbase();
        while (error_ == 0 && at < pptr()) {
            ssize_t count = write(fd_, at, static_cast<size_t>(pptr() - at));
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                error_ = count < 0 ? errno : EIO;
                break;
            }
            at += count;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

    int fd_;
    int error_ = 0;
    char buffer_[16384];
};

// Never destroyed: static destructors may still flush std::cout at exit.
DescriptorBuffer& standardOutput() {
    static auto* buffer = new DescriptorBuffer(STDOUT_FILENO);
    return *buffer;
}

}  // namespace

void captureStandardOutputErrors() { std::cout.rdbuf(&standardOutput()); }

std::optional<int> finishStandardOutput() {
    std::cout.flush();
    int error = standardOutput().error();
    if (error == 0 || error == EPIPE) return std::nullopt;
    return error;
}

}  // namespace tarnwick
