#include "platform/QuantityText.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(QuantityText, SizesAsUsersWriteThem) {
    const struct {
        const char* text;
        std::optional<int64_t> bytes;
    } cases[] = {
        {"0", 0},
        {"512", 512},
        {"10GB", 10'000'000'000},
        {"10gb", 10'000'000'000},
        {"30g", 30'000'000'000},
        {"1.5G", 1'500'000'000},
        {"500MB", 500'000'000},
        {"20k", 20'000},
        {"2TB", 2'000'000'000'000},
        {"1GiB", 1'073'741'824},
        {"1.5MiB", 1'572'864},
        {"", std::nullopt},
        {"GB", std::nullopt},
        {".", std::nullopt},
        {".5g", 500'000'000},
        {"1.2.3g", std::nullopt},
        {"-1g", std::nullopt},
        {"10 GB", std::nullopt},
        {"10XB", std::nullopt},
        {"99999999999T", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseByteSize(c.text), c.bytes) << c.text;
}

TEST(QuantityText, DurationsAsUsersWriteThem) {
    const struct {
        const char* text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"90d", 90 * 86400},
        {"2w", 14 * 86400},
        {"1y", 365 * 86400},
        {"24h", 86400},
        {"30m", 1800},
        {"5s", 5},
        {"0d", 0},
        {"90D", 90 * 86400},
        {"90", std::nullopt},
        {"d", std::nullopt},
        {"1.5d", std::nullopt},
        {"90dd", std::nullopt},
        {"-1d", std::nullopt},
        {"9999999999999999999y", std::nullopt},
        {"999999999999999y", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDurationSeconds(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace tarnwick
