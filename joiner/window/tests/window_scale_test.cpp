#include "../window_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowScale, PixelSizesFollowTheDpi) {
    struct Case {
        int dpi;
        int statusFontHeight, hashGroupHeight, statusCellMargin;
    };
    const Case cases[] = {
        {96, 25, 62, 16},
        {120, 31, 78, 20},  // 31.25, 77.5 rounded
        {144, 38, 93, 24},  // 37.5 rounded up
        {192, 50, 124, 32},
    };
    for (const Case& c : cases) {
        const WindowScale scale = windowScaleAt(c.dpi);
        EXPECT_EQ(scale.statusFontHeight, c.statusFontHeight) << c.dpi;
        EXPECT_EQ(scale.hashGroupHeight, c.hashGroupHeight) << c.dpi;
        EXPECT_EQ(scale.statusCellMargin, c.statusCellMargin) << c.dpi;
    }
}

// A column keeps its share of the list when the window moves to a monitor of another DPI; there
// and back gives the width it had.
TEST(WindowScale, ColumnsRescaleBetweenDpis) {
    struct Case {
        int width, fromDpi, toDpi, rescaled;
    };
    const Case cases[] = {
        {500, 96, 144, 750}, {750, 144, 96, 500}, {63, 96, 120, 79},  {79, 120, 96, 63},
        {101, 96, 192, 202}, {202, 192, 96, 101}, {77, 144, 144, 77}, {60, 0, 144, 60},  // no DPI: unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rescaledWidth(c.width, c.fromDpi, c.toDpi), c.rescaled)
            << c.width << " from " << c.fromDpi << " to " << c.toDpi;
    }
}

TEST(WindowScale, HeightsWithAndWithoutTheHashGroup) {
    struct Case {
        const char* name;
        int height;
        bool shown;
        int dpi;
        int full, shortened;
    };
    const Case cases[] = {
        {"shown at 96", 435, true, 96, 435, 373},     {"hidden at 96", 373, false, 96, 435, 373},
        {"shown at 144", 663, true, 144, 663, 570},   {"hidden at 144", 570, false, 144, 663, 570},
        {"hidden at 120", 470, false, 120, 548, 470}, {"shown at 192", 870, true, 192, 870, 746},
    };
    for (const Case& c : cases) {
        const WindowHeights heights = windowHeights(c.height, c.shown, c.dpi);
        EXPECT_EQ(heights.full, c.full) << c.name;
        EXPECT_EQ(heights.shortened, c.shortened) << c.name;
    }
}

}  // namespace
