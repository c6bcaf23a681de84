#include "../display_scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScaledForDpi, RoundsOnceToTheNearestPixel) {
    struct Case {
        int64_t length;
        int32_t dpi;
        int64_t scaled;
    };
    const Case cases[] = {
        {25, 96, 25},  {25, 120, 31},  {25, 144, 38}, {25, 192, 50},  // 31.25, 37.5 (half up)
        {5, 120, 6},   {5, 144, 8},    {3, 144, 5},   {1, 120, 1},    // 6.25, 7.5, 4.5, 1.25
        {-5, 144, -8}, {-3, 144, -5},  {0, 192, 0},                   // halves away from zero
        {90, 0, 90},   {90, -144, 90},                                // no DPI: as at 96
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledForDpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
    }
}

TEST(ScaledForDpi, AnyThirtyTwoBitLengthScalesWithoutOverflow) {
    const int64_t big = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(scaledForDpi(big * 20, 192), big * 40);
    EXPECT_EQ(scaledForDpi(-big * 20, 192), -big * 40);
}

}  // namespace
