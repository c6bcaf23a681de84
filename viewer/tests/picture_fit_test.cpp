#include <gtest/gtest.h>

#include "picture_fit.h"

namespace {

TEST(FitPicture, ShrinksToTheScreenAndCentres) {
    const struct {
        int width, height, screenWidth, screenHeight, frameWidth, frameHeight;
        int fitWidth, fitHeight, x, y;
    } cases[] = {
        {4000, 3000, 1024, 768, 0, 0, 1024, 768, 0, 0},
        {500, 2000, 1024, 768, 0, 0, 192, 768, 416, 0},
        {1100, 700, 1024, 768, 0, 0, 1024, 651, 0, 58},
        {300, 200, 1024, 768, 0, 0, 300, 200, 362, 284},
        {1122, 1122, 1024, 1280, 0, 0, 1024, 1023, 0, 128},  // the product is 1023.9999999999999
        {1024, 768, 1024, 768, 0, 0, 1024, 768, 0, 0},
        {1025, 768, 1024, 768, 0, 0, 1024, 767, 0, 0},
        {1, 1, 1024, 768, 0, 0, 1, 1, 511, 383},
        {1100, 700, 1024, 768, 10, 20, 1014, 645, 0, 51},
        {2000, 1000, 1024, 768, 0, 0, 1024, 512, 0, 128},
        {1, 100000, 1024, 768, 0, 0, 1, 768, 511, 0},  // 0.00768 wide keeps one column
        // Products just below a whole number: x87 extended precision rounds them up to it.
        {4275, 4275, 1024, 768, 0, 0, 767, 768, 128, 0},
        {5462, 2731, 1024, 768, 0, 0, 1024, 511, 0, 128},
        {9809, 6924, 1920, 1080, 0, 0, 1529, 1080, 195, 0},
        {2731, 2731, 1280, 1024, 0, 0, 1023, 1024, 128, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height);
        const PictureFit fit =
            fitPicture(test.width, test.height, test.screenWidth, test.screenHeight, test.frameWidth, test.frameHeight);
        EXPECT_EQ(fit.width, test.fitWidth);
        EXPECT_EQ(fit.height, test.fitHeight);
        EXPECT_EQ(fit.scaled, test.fitWidth != test.width || test.fitHeight != test.height);
        EXPECT_EQ(fit.windowWidth, test.fitWidth + test.frameWidth);
        EXPECT_EQ(fit.windowHeight, test.fitHeight + test.frameHeight);
        EXPECT_EQ(fit.windowX, test.x);
        EXPECT_EQ(fit.windowY, test.y);
    }
}

TEST(FitPicture, PicturesWithoutPixelsAreNoPicture) {
    EXPECT_TRUE(pictureHasSize(1, 1));
    EXPECT_FALSE(pictureHasSize(0, 200));
    EXPECT_FALSE(pictureHasSize(300, 0));
    EXPECT_FALSE(pictureHasSize(-5, 10));
}

// On a 150 % 1920 x 1080 panel the fit sees the screen's device pixels, not the 1280 x 720 an
// unaware program would: a 1000 x 700 picture is shown pixel for pixel, a photo shrunk only to the
// panel's real size.
TEST(FitPicture, DevicePixelsOfAScaledPanel) {
    const PictureFit small = fitPicture(1000, 700, 1920, 1080, 0, 0);
    EXPECT_FALSE(small.scaled);
    EXPECT_EQ(small.width, 1000);
    EXPECT_EQ(small.height, 700);
    const PictureFit photo = fitPicture(4000, 3000, 1920, 1080, 0, 0);
    EXPECT_EQ(photo.width, 1440);
    EXPECT_EQ(photo.height, 1080);
}

TEST(PictureAfterDpiChange, KeepsItsDevicePixelsUnlessTheMonitorIsTooSmall) {
    struct Case {
        const char* name;
        int width, height, suggestedX, suggestedY;
        MonitorArea monitor;
        bool refit;
        int fitWidth, fitHeight, x, y;
    };
    const Case cases[] = {
        {"fits: same size at the suggested place",
         1000,
         700,
         2100,
         50,
         {1920, 0, 5760, 2160},
         false,
         1000,
         700,
         2100,
         50},
        {"exactly as large as the monitor", 1920, 1080, -5, 3, {0, 0, 1920, 1080}, false, 1920, 1080, -5, 3},
        {"too wide: shrunk and centred on that monitor",
         2400,
         1000,
         10,
         10,
         {-1920, 0, 0, 1080},
         true,
         1920,
         800,
         -1920,
         140},
        {"too tall for a portrait monitor", 1440, 1080, 1930, 0, {1920, 0, 2688, 1024}, true, 768, 576, 1920, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DpiMove move = pictureAfterDpiChange(c.width, c.height, c.suggestedX, c.suggestedY, c.monitor);
        EXPECT_EQ(move.refit, c.refit);
        EXPECT_EQ(move.fit.width, c.fitWidth);
        EXPECT_EQ(move.fit.height, c.fitHeight);
        EXPECT_EQ(move.fit.windowWidth, c.fitWidth);
        EXPECT_EQ(move.fit.windowHeight, c.fitHeight);
        EXPECT_EQ(move.fit.windowX, c.x);
        EXPECT_EQ(move.fit.windowY, c.y);
    }
}

}  // namespace
