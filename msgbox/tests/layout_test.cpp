#include "../layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

BoxSettings settingsWith(int32_t fontSize, const std::string& buttons, int32_t windowWidth = 0,
                         int32_t buttonWidth = 0) {
    BoxSettings s;
    s.fontSize = fontSize;
    s.buttons = buttons;
    s.windowWidth = windowWidth;
    s.buttonWidth = buttonWidth;
    return s;
}

TEST(BoxLayout, WorkedExampleOneLineOneButton) {
    const BoxSettings s = settingsWith(9, "OK");
    const BoxLayout layout = computeBoxLayout(s, baseDpi);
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
        const BoxLayout layout = computeBoxLayout(c.settings, baseDpi);
        EXPECT_EQ(layout.clientWidth, c.clientWidth) << c.name;
        EXPECT_EQ(layout.textWidth, c.clientWidth - 2 * layout.margin) << c.name;
        EXPECT_EQ(layout.firstButtonX, c.firstButtonX) << c.name;
    }
}

TEST(BoxLayout, ButtonsStepByWidthAndGap) {
    const BoxLayout layout = computeBoxLayout(settingsWith(9, "A;B;C"), baseDpi);
    EXPECT_EQ(layout.buttonRowWidth, 280);
    EXPECT_EQ(buttonLeft(layout, 1), 18);
    EXPECT_EQ(buttonLeft(layout, 2), 113);
    EXPECT_EQ(buttonLeft(layout, 3), 208);
}

TEST(BoxLayout, OddRowWidthTruncatesTowardZero) {
    // W - TBW = 180 - 91 = 89, half of it truncated.
    EXPECT_EQ(computeBoxLayout(settingsWith(9, "A", 0, 91), baseDpi).firstButtonX, 44);
    const BoxLayout negative = computeBoxLayout(settingsWith(-1, "A", 0, 0), baseDpi);
    // F = -1: M = -2, BW = -10, TBW = -10, W = max(0, -14, -20) = 0, X1 = 10 / 2.
    EXPECT_EQ(negative.clientWidth, 0);
    EXPECT_EQ(negative.firstButtonX, 5);
}

TEST(BoxLayout, HostileSizesDoNotOverflow) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    const BoxLayout layout = computeBoxLayout(settingsWith(big, "A;B;C", big, big), baseDpi);
    EXPECT_EQ(layout.margin, static_cast<int32_t>(2 * int64_t{big}));  // wraps as 32-bit arithmetic does
    const TextArea area = sizeTextArea(layout, settingsWith(big, "A"), {{big, big}, {big, big}});
    EXPECT_EQ(area.lineHeight, big);
    EXPECT_EQ(shiftedTop(std::numeric_limits<int32_t>::min(), big),
              static_cast<int32_t>(int64_t{-2147483648LL} - big / 2));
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
        {"two rows with waste", {{270, 15}}, 144, 9, 2},  // 2*144 - 18 = 270
        {"just over two rows", {{271, 15}}, 144, 9, 3},
        {"empty line is one row", {{0, 15}}, 144, 9, 1},
        {"lines add up", {{40, 15}, {0, 15}, {300, 15}}, 144, 9, 5},
        {"zero font and zero width: a long line is one row", {{500, 15}}, 0, 0, 1},
        {"text width equal to 2F", {{500, 15}}, 18, 9, 1},
        {"negative text width", {{500, 15}, {10, 15}}, -36, 9, 2},
        {"huge line with the narrowest step", {{std::numeric_limits<int32_t>::max(), 15}}, 19, 9, 2147483629},
        {"row total saturates",
         {{std::numeric_limits<int32_t>::max(), 1}, {std::numeric_limits<int32_t>::max(), 1}},
         19,
         9,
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
    const BoxLayout layout = computeBoxLayout(settingsWith(9, "OK"), baseDpi);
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
        {"owner near the origin: centred all the same",
         centreOnOwner(400, 300, -50, -20, 150, 80),
         {-150, -120, 400, 300}},
        {"owner on a monitor left of the primary",
         centreOnOwner(200, 130, -1200, 100, -600, 500),
         {-1000, 235, 200, 130}},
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
    EXPECT_EQ(shiftedTop(10, 1000), -490);
}

void expectPlace(const WindowPlace& place, const WindowPlace& expected, const char* name) {
    EXPECT_EQ(place.x, expected.x) << name;
    EXPECT_EQ(place.y, expected.y) << name;
    EXPECT_EQ(place.width, expected.width) << name;
    EXPECT_EQ(place.height, expected.height) << name;
}

TEST(WindowPlacement, KeptInsideTheWorkArea) {
    struct Case {
        const char* name;
        WindowPlace place;
        ScreenRect workArea;
        WindowPlace expected;
    };
    const ScreenRect screen{0, 0, 1024, 768};
    const Case cases[] = {
        {"inside: unchanged", {300, 200, 200, 130}, screen, {300, 200, 200, 130}},
        {"touching the edges: unchanged", {824, 638, 200, 130}, screen, {824, 638, 200, 130}},
        {"above and left of the screen: moved in", {-150, -120, 400, 300}, screen, {0, 0, 400, 300}},
        {"right and below: moved in", {900, 700, 200, 130}, screen, {824, 638, 200, 130}},
        {"taller than the work area: top at its top", {300, -400, 200, 1000}, screen, {300, 0, 200, 1000}},
        {"wider than the work area: left edge at its left", {-500, 100, 3000, 130}, screen, {0, 100, 3000, 130}},
        {"work area below a taskbar at the top", {300, 10, 200, 130}, {0, 40, 1024, 768}, {300, 40, 200, 130}},
        {"work area beside a taskbar at the left", {-20, 200, 200, 130}, {60, 0, 1024, 768}, {60, 200, 200, 130}},
        {"monitor left of the primary: stays on it",
         {-1000, 235, 200, 130},
         {-1280, 0, 0, 1024},
         {-1000, 235, 200, 130}},
        {"monitor left of the primary: not pushed onto the primary",
         {-100, 235, 200, 130},
         {-1280, 0, 0, 1024},
         {-200, 235, 200, 130}},
        {"monitor above the primary, taller box", {100, -900, 200, 2000}, {0, -1024, 1280, 0}, {100, -1024, 200, 2000}},
        {"hostile place far off",
         {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 200, 130},
         screen,
         {824, 0, 200, 130}},
    };
    for (const Case& c : cases) expectPlace(keepInWorkArea(c.place, c.workArea), c.expected, c.name);
}

std::vector<LineExtent> linesOf(int count, LineExtent line = {40, 15}) {
    return std::vector<LineExtent>(static_cast<size_t>(count), line);
}

// The box "OK" at 9 points: client 180 x 99 at first, outer 186 x 125 with a frame adding 26.
TEST(WindowPlacement, MeasuredBoxStaysInsideTheWorkArea) {
    struct Case {
        const char* name;
        int lines;
        WindowPlace first;
        ScreenRect workArea;
        WindowPlace expected;
        int32_t textHeight;
    };
    const ScreenRect screen{0, 0, 1024, 768};
    const Case cases[] = {
        {"fits: moved up by half its growth", 3, {307, 237, 186, 125}, screen, {307, 225, 186, 149}, 60},
        {"60 lines on 1024 x 768: text cut to whole rows, title bar at the top",
         60,
         {307, 237, 186, 125},
         screen,
         {307, 0, 186, 764},
         675},
        {"60 lines below a taskbar at the top", 60, {307, 237, 186, 125}, {0, 40, 1024, 768}, {307, 40, 186, 719}, 630},
        {"monitor left of the primary: stays there",
         3,
         {-900, 300, 186, 125},
         {-1280, 0, 0, 1024},
         {-900, 288, 186, 149},
         60},
        {"monitor above the primary: moved up from its bottom edge",
         60,
         {500, -60, 186, 125},
         {0, -1024, 1280, 0},
         {500, -1004, 186, 1004},
         915},
        {"right of the work area: moved left", 3, {950, 300, 186, 125}, screen, {838, 288, 186, 149}, 60},
        {"wider than the work area: left edge at its left", 3, {-200, 300, 2000, 125}, screen, {0, 288, 2000, 149}, 60},
        {"not even the buttons fit: no text, top-left kept",
         60,
         {307, 20, 186, 125},
         {0, 0, 1024, 80},
         {307, 0, 186, 89},
         0},
    };
    const BoxSettings settings = settingsWith(9, "OK");
    const BoxLayout layout = computeBoxLayout(settings, baseDpi);
    for (const Case& c : cases) {
        const TextArea measured = sizeTextArea(layout, settings, linesOf(c.lines));
        const BoxPlacement placement = placeMeasuredBox(layout, measured, c.first, 26, c.workArea);
        expectPlace(placement.window, c.expected, c.name);
        EXPECT_EQ(placement.area.textHeight, c.textHeight) << c.name;
        EXPECT_EQ(placement.area.clientHeight, c.expected.height - 26) << c.name;
        EXPECT_EQ(placement.area.buttonTop, placement.area.clientHeight - layout.margin - layout.buttonHeight)
            << c.name;
    }
}

TEST(WindowPlacement, TextLimitOnlyEverLowers) {
    struct Case {
        const char* name;
        TextArea area;
        int32_t maxHeight;
        int32_t textHeight;
    };
    const BoxLayout layout = computeBoxLayout(settingsWith(9, "OK"), baseDpi);
    auto measured = [&](int32_t rows, int32_t lineHeight) {
        TextArea area;
        area.rows = rows;
        area.lineHeight = lineHeight;
        area.textHeight = (rows + 1) * lineHeight;
        area.clientHeight = layout.firstClientHeight + area.textHeight - layout.firstTextHeight;
        return area;
    };
    const Case cases[] = {
        {"fits exactly", measured(60, 15), 26 + 978, 915},
        {"one pixel short: one row less", measured(60, 15), 26 + 977, 900},
        {"no line height: cut to the pixel", {60, 0, 400, 0, 463, 0}, 300, 211},
        {"negative text height never grows", {1, 15, -40, 0, 23, 0}, 20, -40},
        {"hostile heights",
         {1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0,
          std::numeric_limits<int32_t>::max(), 0},
         768,
         0},
    };
    for (const Case& c : cases) {
        const TextArea limited = limitTextArea(layout, c.area, 26, c.maxHeight);
        EXPECT_EQ(limited.textHeight, c.textHeight) << c.name;
        if (limited.textHeight != c.area.textHeight) {
            EXPECT_LE(26 + int64_t{limited.clientHeight}, c.maxHeight) << c.name;
        }
    }
}

TEST(ShownText, AmpersandMarksTheNextCharacter) {
    struct Case {
        const char* name;
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"no marks", "Save and exit", "Save and exit"},
        {"a mark before a space", "Save & exit", "Save  exit"},
        {"a doubled mark shows one", "a && b", "a & b"},
        {"a marked letter", "&Yes or &No", "Yes or No"},
        {"three in a row", "&&&x", "&x"},
        {"a lone mark at the end is kept", "a&", "a&"},
        {"only a mark", "&", "&"},
        {"a doubled mark then a lone one at the end", "x&&&", "x&&"},
        {"empty", "", ""},
        {"before a character of several bytes", "&Ωμέγα &日本", "Ωμέγα 日本"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(c.line), c.shown) << c.name;
}

}  // namespace

namespace {

// The box's lengths at the four usual DPIs: the 96-DPI lengths scaled by dpi / 96, each rounded
// once, and the sums built from the rounded lengths.
TEST(BoxLayoutAtDpi, LengthsScaleFromTheirNinetySixDpiValues) {
    struct Case {
        const char* name;
        BoxSettings settings;
        int32_t dpi;
        int32_t margin, buttonWidth, buttonHeight, buttonGap, clientWidth, firstButtonX, firstClientHeight;
    };
    const BoxSettings plain = settingsWith(9, "OK");
    const BoxSettings given = settingsWith(9, "Yes;No", 400, 120);  // /BW=120 /WW=400
    const BoxSettings row = settingsWith(9, "A;B;C");               // the buttons set the width
    const Case cases[] = {
        {"defaults at 96", plain, 96, 18, 90, 27, 5, 180, 45, 99},
        {"defaults at 120", plain, 120, 23, 113, 34, 6, 225, 56, 125},  // 22.5, 112.5 and 33.75 rounded
        {"defaults at 144", plain, 144, 27, 135, 41, 8, 270, 67, 149},
        {"defaults at 192", plain, 192, 36, 180, 54, 10, 360, 90, 198},
        {"/BW and /WW at 96", given, 96, 18, 120, 27, 5, 400, 77, 99},
        {"/BW and /WW at 120", given, 120, 23, 150, 34, 6, 500, 97, 125},
        {"/BW and /WW at 144", given, 144, 27, 180, 41, 8, 600, 116, 149},
        {"/BW and /WW at 192", given, 192, 36, 240, 54, 10, 800, 155, 198},
        {"button row at 96", row, 96, 18, 90, 27, 5, 316, 18, 99},
        {"button row at 120", row, 120, 23, 113, 34, 6, 397, 23, 125},
        {"button row at 144", row, 144, 27, 135, 41, 8, 475, 27, 149},
        {"button row at 192", row, 192, 36, 180, 54, 10, 632, 36, 198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxLayout layout = computeBoxLayout(c.settings, c.dpi);
        EXPECT_EQ(layout.margin, c.margin);
        EXPECT_EQ(layout.buttonWidth, c.buttonWidth);
        EXPECT_EQ(layout.buttonHeight, c.buttonHeight);
        EXPECT_EQ(layout.buttonGap, c.buttonGap);
        EXPECT_EQ(layout.clientWidth, c.clientWidth);
        EXPECT_EQ(layout.textWidth, c.clientWidth - 2 * c.margin);
        EXPECT_EQ(layout.firstButtonX, c.firstButtonX);
        EXPECT_EQ(layout.firstClientHeight, c.firstClientHeight);
        EXPECT_EQ(buttonLeft(layout, 2), c.firstButtonX + c.buttonWidth + c.buttonGap);
    }
}

// Every size of the box is dpi / 96 times its 96-DPI size, within one pixel for each rounded
// length it is made of.
TEST(BoxLayoutAtDpi, EverySizeIsInProportionWithinItsRoundings) {
    const BoxSettings settings[] = {settingsWith(9, "OK"), settingsWith(9, "Yes;No", 400, 120),
                                    settingsWith(12, "One;Two;Three;Four"), settingsWith(7, "A", 10, 33)};
    for (const BoxSettings& s : settings) {
        const BoxLayout base = computeBoxLayout(s, baseDpi);
        for (int32_t dpi : {120, 144, 192}) {
            SCOPED_TRACE(s.buttons + " at " + std::to_string(dpi));
            const BoxLayout layout = computeBoxLayout(s, dpi);
            const auto within = [dpi](int32_t actual, int32_t at96, int roundings) {
                const double wanted = at96 * dpi / 96.0;
                return actual >= wanted - roundings && actual <= wanted + roundings;
            };
            const int buttons = base.buttonCount;
            EXPECT_TRUE(within(layout.margin, base.margin, 1));
            EXPECT_TRUE(within(layout.buttonWidth, base.buttonWidth, 1));
            EXPECT_TRUE(within(layout.buttonHeight, base.buttonHeight, 1));
            EXPECT_TRUE(within(layout.buttonRowWidth, base.buttonRowWidth, 2 * buttons - 1));
            EXPECT_TRUE(within(layout.clientWidth, base.clientWidth, 2 * buttons + 1));
            EXPECT_TRUE(within(layout.textWidth, base.textWidth, 2 * buttons + 3));
            EXPECT_TRUE(within(layout.firstClientHeight, base.firstClientHeight, 4));
        }
    }
}

// A wrapped line is charged the scaled waste per further row, so a text that takes three rows
// at 96 DPI takes three at 144, where its extent is half as wide again.
TEST(BoxLayoutAtDpi, WrappingWasteScalesWithTheText) {
    const BoxSettings s = settingsWith(9, "OK");
    struct Case {
        int32_t dpi;
        int32_t lineWidth;
        int32_t rows;
    };
    const Case cases[] = {
        {96, 270, 2},  {96, 271, 3},   // TW 144, waste 18: two rows hold 2 * 144 - 18
        {144, 405, 2}, {144, 407, 3},  // TW 216, waste 27: two rows hold 405
        {192, 540, 2}, {192, 542, 3},  // TW 288, waste 36
    };
    for (const Case& c : cases) {
        const TextArea area = sizeTextArea(computeBoxLayout(s, c.dpi), s, {{c.lineWidth, 15}});
        EXPECT_EQ(area.rows, c.rows) << c.lineWidth << " at " << c.dpi;
    }
}

}  // namespace
