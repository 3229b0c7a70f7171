#include "platform/TimeAgo.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

constexpr int64_t kNow = 1'800'000'000;
constexpr int64_t kDay = 86'400;

TEST(TimeAgo, SaysHowLongAgoInWholeUnits) {
    const struct {
        std::optional<int64_t> ago;
        const char* text;
    } cases[] = {
        {std::nullopt, "unknown"},
        {0, "just now"},
        {-50, "just now"},
        {90, "1 minute ago"},
        {7200, "2 hours ago"},
        {kDay, "1 day ago"},
        {13 * kDay, "13 days ago"},
        {20 * kDay, "2 weeks ago"},
        {100 * kDay, "3 months ago"},
        {800 * kDay, "2 years ago"},
    };
    for (const auto& c : cases) {
        auto then = c.ago ? std::optional<int64_t>(kNow - *c.ago) : std::nullopt;
        EXPECT_EQ(timeAgo(then, kNow), c.text);
    }
    EXPECT_EQ(countOf(1, "application"), "1 application");
    EXPECT_EQ(countOf(2, "application"), "2 applications");
    EXPECT_EQ(countOf(1, "entry", "entries"), "1 entry");
}

}  // namespace
}  // namespace tarnwick
