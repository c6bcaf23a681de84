#include "../layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

BoxSettings settingsWith(int32_t fontSize, const std::string& buttons, int32_t windowWidth = 0, int32_t buttonWidth = 0) {
    BoxSettings s;
    s.fontSize = fontSize;
    s.buttons = buttons;
    s.windowWidth = windowWidth;
    s.buttonWidth = buttonWidth;
    return s;
}

TEST(BoxLayout, WorkedExampleOneLineOneButton) {
    const BoxSettings s = settingsWith(9, "OK");
    const BoxLayout layout = computeBoxLayout(s);
    EXPECT_EQ(layout.margin, 18);
    EXPECT_EQ(layout.buttonWidth, 90);
    EXPECT_EQ(layout.buttonHeight, 27);
    EXPECT_EQ(layout.buttonCount, 1);
    EXPECT_EQ(layout.buttonRowWidth, 90);
    EXPECT_EQ(layout.clientWidth, 180);
    EXPECT_EQ(layout.textWidth, 144);
    EXPECT_EQ(layout.firstButtonX, 45);
    EXPECT_EQ(layout.firstTextHeight, 36);
    EXPECT_EQ(layout.firstButtonTop, 54);
    EXPECT_EQ(layout.firstClientHeight, 99);

    const TextArea area = sizeTextArea(layout, s, {{40, 15}});
    EXPECT_EQ(area.rows, 1);
    EXPECT_EQ(area.lineHeight, 15);
    EXPECT_EQ(area.textHeight, 30);
    EXPECT_EQ(area.growth, -6);
    EXPECT_EQ(area.clientHeight, 93);
    EXPECT_EQ(area.buttonTop, 48);
    EXPECT_EQ(shiftedTop(100, area.growth), 103) << "moves down by half the shrinking";
}

TEST(BoxLayout, ClientWidthIsTheLargestOfRequestButtonsAndMinimum) {
    struct Case {
        const char* name;
        BoxSettings settings;
        int32_t clientWidth;
        int32_t firstButtonX;
    };
    const Case cases[] = {
        {"request below the minimum is widened", settingsWith(9, "OK", 100), 180, 45},
        {"request above the minimum is used", settingsWith(9, "OK", 400), 400, 155},
        {"button row wider than the minimum", settingsWith(9, "A;B;C"), 316, 18},
        {"request below the button row is widened", settingsWith(9, "A;B;C", 300), 316, 18},
        {"request above the button row", settingsWith(9, "A;B;C", 501), 501, 110},
        {"given button width", settingsWith(10, "A;B", 0, 50), 200, 47},
        {"negative request", settingsWith(9, "OK", -500), 180, 45},
    };
    for (const Case& c : cases) {
        const BoxLayout layout = computeBoxLayout(c.settings);
        EXPECT_EQ(layout.clientWidth, c.clientWidth) << c.name;
        EXPECT_EQ(layout.textWidth, c.clientWidth - 2 * layout.margin) << c.name;
        EXPECT_EQ(layout.firstButtonX, c.firstButtonX) << c.name;
    }
}

TEST(BoxLayout, ButtonsStepByWidthAndGap) {
    const BoxLayout layout = computeBoxLayout(settingsWith(9, "A;B;C"));
    EXPECT_EQ(layout.buttonRowWidth, 280);
    EXPECT_EQ(buttonLeft(layout, 1), 18);
    EXPECT_EQ(buttonLeft(layout, 2), 113);
    EXPECT_EQ(buttonLeft(layout, 3), 208);
}

TEST(BoxLayout, OddRowWidthTruncatesTowardZero) {
    // W - TBW = 180 - 91 = 89, half of it truncated.
    EXPECT_EQ(computeBoxLayout(settingsWith(9, "A", 0, 91)).firstButtonX, 44);
    const BoxLayout negative = computeBoxLayout(settingsWith(-1, "A", 0, 0));
    // F = -1: M = -2, BW = -10, TBW = -10, W = max(0, -14, -20) = 0, X1 = 10 / 2.
    EXPECT_EQ(negative.clientWidth, 0);
    EXPECT_EQ(negative.firstButtonX, 5);
}

TEST(BoxLayout, HostileSizesDoNotOverflow) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    const BoxLayout layout = computeBoxLayout(settingsWith(big, "A;B;C", big, big));
    EXPECT_EQ(layout.margin, static_cast<int32_t>(2 * int64_t{big}));  // wraps as 32-bit arithmetic does
    const TextArea area = sizeTextArea(layout, settingsWith(big, "A"), {{big, big}, {big, big}});
    EXPECT_EQ(area.lineHeight, big);
    EXPECT_EQ(shiftedTop(std::numeric_limits<int32_t>::min(), big), static_cast<int32_t>(int64_t{-2147483648LL} - big / 2));
}

// The row loop as the box defines it, for comparison where it ends.
int64_t rowsByLoop(int64_t width, int64_t textWidth, int64_t fontSize) {
    int64_t rows = 0, r = width;
    do {
        ++rows;
        r -= textWidth;
        if (r > 0) r += 2 * fontSize;
    } while (r > 0 && rows < 100000);
    return rows;
}

TEST(CountTextRows, AgreesWithTheRowLoopWhereItEnds) {
    for (int32_t fontSize : {-4, -1, 0, 1, 3, 9}) {
        for (int32_t textWidth = 2 * fontSize + 1; textWidth < 2 * fontSize + 40; ++textWidth) {
            for (int32_t width = -30; width < 400; ++width) {
                ASSERT_EQ(countTextRows({{width, 10}}, textWidth, fontSize), rowsByLoop(width, textWidth, fontSize))
                    << "F=" << fontSize << " TW=" << textWidth << " cx=" << width;
            }
        }
    }
}

TEST(CountTextRows, Cases) {
    struct Case {
        const char* name;
        std::vector<LineExtent> lines;
        int32_t textWidth;
        int32_t fontSize;
        int32_t rows;
    };
    const Case cases[] = {
        {"fits exactly", {{144, 15}}, 144, 9, 1},
        {"one pixel over takes two rows", {{145, 15}}, 144, 9, 2},
        {"two rows with waste", {{270, 15}}, 144, 9, 2},          // 2*144 - 18 = 270
        {"just over two rows", {{271, 15}}, 144, 9, 3},
        {"empty line is one row", {{0, 15}}, 144, 9, 1},
        {"lines add up", {{40, 15}, {0, 15}, {300, 15}}, 144, 9, 5},
        {"zero font and zero width: a long line is one row", {{500, 15}}, 0, 0, 1},
        {"text width equal to 2F", {{500, 15}}, 18, 9, 1},
        {"negative text width", {{500, 15}, {10, 15}}, -36, 9, 2},
        {"huge line with the narrowest step", {{std::numeric_limits<int32_t>::max(), 15}}, 19, 9, 2147483629},
        {"row total saturates", {{std::numeric_limits<int32_t>::max(), 1}, {std::numeric_limits<int32_t>::max(), 1}}, 19, 9,
         std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countTextRows(c.lines, c.textWidth, c.fontSize), c.rows) << c.name;
    }
}

TEST(SizeTextArea, MinimumLinesAndLineHeight) {
    struct Case {
        const char* name;
        int32_t minTextLines;
        std::vector<LineExtent> lines;
        int32_t rows;
        int32_t textHeight;
        int32_t growth;
    };
    const Case cases[] = {
        {"minimum above the counted rows", 4, {{40, 15}}, 4, 75, 39},
        {"minimum below the counted rows", 2, {{40, 15}, {40, 15}, {40, 15}}, 3, 60, 24},
        {"negative minimum is ignored", -5, {{40, 15}}, 1, 30, -6},
        {"tallest line sets the height", 0, {{40, 12}, {40, 16}}, 2, 48, 12},
        {"shrinking box for one short line", 0, {{10, 13}}, 1, 26, -10},
    };
    const BoxLayout layout = computeBoxLayout(settingsWith(9, "OK"));
    for (const Case& c : cases) {
        BoxSettings s = settingsWith(9, "OK");
        s.minTextLines = c.minTextLines;
        const TextArea area = sizeTextArea(layout, s, c.lines);
        EXPECT_EQ(area.rows, c.rows) << c.name;
        EXPECT_EQ(area.textHeight, c.textHeight) << c.name;
        EXPECT_EQ(area.growth, c.growth) << c.name;
        EXPECT_EQ(area.clientHeight, 99 + c.growth) << c.name;
        EXPECT_EQ(area.buttonTop, 54 + c.growth) << c.name;
    }
}

TEST(SplitTextLines, OneMoreLineThanCarriageReturns) {
    EXPECT_EQ(splitTextLines(""), std::vector<std::string>{""});
    EXPECT_EQ(splitTextLines("a"), std::vector<std::string>{"a"});
    EXPECT_EQ(splitTextLines("a\rb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitTextLines("\r\r"), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(splitTextLines("a\r\nb"), (std::vector<std::string>{"a", "\nb"}));
    EXPECT_EQ(splitTextLines("Текст\r日本語😀\rΩ"), (std::vector<std::string>{"Текст", "日本語😀", "Ω"}));
}

TEST(WindowPlacement, CentringAndShifting) {
    struct Case {
        const char* name;
        WindowPlace place;
        WindowPlace expected;
    };
    const Case cases[] = {
        {"on the screen", centreOnScreen(200, 131, 1024, 768), {412, 318, 200, 131}},
        {"on the screen, odd difference truncates", centreOnScreen(201, 130, 1024, 768), {411, 319, 201, 130}},
        {"larger than the screen is limited", centreOnScreen(2000, 900, 1024, 768), {0, 0, 1024, 768}},
        {"on the owner", centreOnOwner(200, 130, 100, 50, 700, 450), {300, 185, 200, 130}},
        {"owner near the origin: raised to 0", centreOnOwner(400, 300, -50, -20, 150, 80), {0, 0, 400, 300}},
        {"negative half truncates toward zero", centreOnOwner(205, 103, 10, 10, 210, 110), {8, 9, 205, 103}},
        {"owner off to the right", centreOnOwner(100, 100, 900, 700, 1300, 900), {1050, 750, 100, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.place.x, c.expected.x) << c.name;
        EXPECT_EQ(c.place.y, c.expected.y) << c.name;
        EXPECT_EQ(c.place.width, c.expected.width) << c.name;
        EXPECT_EQ(c.place.height, c.expected.height) << c.name;
    }
    EXPECT_EQ(shiftedTop(300, 40), 280);
    EXPECT_EQ(shiftedTop(300, -7), 303);
    EXPECT_EQ(shiftedTop(300, 7), 297);
    EXPECT_EQ(shiftedTop(10, 1000), -490) << "not limited to the screen";
}

}  // namespace
