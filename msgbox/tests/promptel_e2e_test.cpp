// promptel driven like a batch script would: started with a console of its own, operated with
// real and posted input, judged by its window, its labels and its exit code.
#include <e2e_driver.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "../command_line.h"
#include "../layout.h"
#include "utf8_text.h"

namespace {

constexpr wchar_t boxClass[] = L"PromptelBox";
constexpr DWORD boxStyle = WS_CAPTION | WS_SYSMENU;

std::wstring wide(std::string_view utf8) {
    const std::u16string units = utf16FromUtf8(utf8, LoneSurrogate::Kept);
    return std::wstring(units.begin(), units.end());
}

std::string utf8(const std::wstring& text) {
    return utf8FromUtf16(std::u16string(text.begin(), text.end()), LoneSurrogate::Kept);
}

bool runsUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

struct RunningBox {
    e2e::Process process;
    HWND window = nullptr;
};

// Generous: a loaded machine may take long to start a console program under Wine.
constexpr DWORD startTimeoutMs = 30000;

// Starts promptel with a console of its own and waits for its box.
bool openBox(RunningBox& box, const std::wstring& arguments, int consoleShow = -1) {
    e2e::StartOptions options;
    options.console = e2e::ConsoleMode::newConsole;
    options.showWindow = consoleShow;
    if (!e2e::startProgram(box.process, e2e::commandLineFor(L"promptel", arguments), options)) return false;
    e2e::WindowFilter filter;
    filter.className = boxClass;
    box.window = e2e::waitForWindow(box.process.processId, filter, startTimeoutMs);
    if (!box.window) return false;
    // The box shows before its controls exist: wait for the last button.
    const int buttons = static_cast<int>(
        splitButtonLabels(parseBoxCommandLine(tokenizeCommandLine("promptel " + utf8(arguments))).buttons).size());
    return e2e::waitUntil([&] { return e2e::controlById(box.window, buttons) != nullptr; }, startTimeoutMs);
}

HWND button(const RunningBox& box, int k) { return e2e::controlById(box.window, k); }

std::optional<DWORD> exitCodeOf(const RunningBox& box) { return e2e::waitForExit(box.process); }

bool ended(const RunningBox& box) { return !e2e::isRunning(box.process); }

// The number a countdown label "Go (N)" shows; -1 without one.
int secondsOn(HWND button) {
    const std::wstring label = e2e::windowText(button);
    const size_t open = label.find(L'(');
    if (open == std::wstring::npos || open + 1 >= label.size() || !iswdigit(label[open + 1])) return -1;
    return static_cast<int>(std::wcstol(label.c_str() + open + 1, nullptr, 10));
}

bool hasDefaultStyle(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & BS_DEFPUSHBUTTON) != 0; }

// The box drops input that arrives before its loop runs, as it drops a user's early keys, and a
// test cannot see when the loop starts. So input whose effect a test needs is repeated until the
// effect shows; a posted key again only once the one before it has been handled or dropped.
bool postKeyUntil(const RunningBox& box, UINT key, const std::function<bool()>& effect) {
    return e2e::waitUntil(
        [&] {
            if (effect()) return true;
            e2e::postKey(box.window, key);
            e2e::waitForPostedMessages(box.window);
            return effect();
        },
        30000);
}

bool postKeyUntilEnded(const RunningBox& box, UINT key) {
    return postKeyUntil(box, key, [&] { return ended(box); });
}

// Tab moves the highlight to `highlighted`; once it has, the loop runs and takes every input.
bool tabUntilHighlighted(const RunningBox& box, int highlighted) {
    return postKeyUntil(box, VK_TAB, [&] { return hasDefaultStyle(button(box, highlighted)); });
}

bool closeUntilEnded(const RunningBox& box) {
    return e2e::waitUntil(
        [&] {
            PostMessageW(box.window, WM_CLOSE, 0, 0);
            return e2e::waitForExit(box.process, 500).has_value();
        },
        30000);
}

// Real input waits in the system's input queue, which no posted marker follows: a press is
// repeated when the box still runs a while after it, which only a dropped press leaves so.
bool pressUntilEnded(const RunningBox& box, const std::vector<WORD>& keys) {
    return e2e::waitUntil(
        [&] {
            return ended(box) || e2e::pressKeys(
                                     box.window, keys, [&] { return ended(box); }, 2000);
        },
        30000);
}

bool clickUntilEnded(const RunningBox& box, int k) {
    const POINT centre = e2e::centreOnScreen(button(box, k));
    return e2e::waitUntil(
        [&] {
            if (ended(box)) return true;
            e2e::bringToForeground(box.window);
            e2e::clickAt(centre);
            return e2e::waitForExit(box.process, 2000).has_value();
        },
        30000);
}

RECT rectInClient(HWND window, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(PromptelE2E, ClickOnButtonEndsWithItsNumber) {
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        RunningBox box;
        ASSERT_TRUE(openBox(box, L"\"Pick\" \"Which one?\" \"One;Two;Three\""));
        ASSERT_TRUE(clickUntilEnded(box, k));
        EXPECT_EQ(exitCodeOf(box), static_cast<DWORD>(k));
    }
}

TEST(PromptelE2E, KeysEndWithTheHighlightedButtonOrZero) {
    constexpr int ends = -1, staysAsItIs = 0;
    struct Step {
        UINT key;
        int highlighted;  // the button highlighted after the key, or ends, or staysAsItIs
    };
    struct Case {
        const char* name;
        const wchar_t* options;
        std::vector<Step> keys;  // posted to the box
        DWORD exitCode;
    };
    // The countdown label ticking shows that the loop runs: from then on no key is dropped.
    const Case cases[] = {
        {"Enter on the default button", L"", {{VK_RETURN, ends}}, 1},
        {"Enter on another default button", L"/DB=2", {{VK_RETURN, ends}}, 2},
        {"Tab then Enter", L"/DB=2", {{VK_TAB, 3}, {VK_RETURN, ends}}, 3},
        {"Tab wraps to the first", L"/DB=3", {{VK_TAB, 1}, {VK_RETURN, ends}}, 1},
        {"Escape", L"/DB=2", {{VK_ESCAPE, ends}}, 0},
        {"no default: Enter does nothing, Tab goes to the first",
         L"/DB=0",
         {{VK_RETURN, staysAsItIs}, {VK_TAB, 1}, {VK_RETURN, ends}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningBox box;
        ASSERT_TRUE(openBox(box, std::wstring(L"\"Keys\" \"Press one\" \"A ($);B;C\" /TM=60 ") + c.options));
        ASSERT_TRUE(e2e::waitForText(button(box, 1), L"A (59)"));
        for (const Step& step : c.keys) {
            ASSERT_TRUE(e2e::postKey(box.window, step.key));
            if (step.highlighted == ends) break;
            ASSERT_TRUE(e2e::waitForPostedMessages(box.window));
            if (step.highlighted > 0) {
                EXPECT_TRUE(hasDefaultStyle(button(box, step.highlighted)));
            }
            EXPECT_FALSE(ended(box));
        }
        EXPECT_EQ(exitCodeOf(box), c.exitCode);
    }
}

// Real key input reaches the focused button first; only the box's accelerator keeps Space from
// pressing it.
TEST(PromptelE2E, RealSpaceNeverClicks) {
    RunningBox box;
    ASSERT_TRUE(openBox(box, L"\"Keys\" \"Press one\" \"A;B;C\" /DB=2"));
    ASSERT_TRUE(tabUntilHighlighted(box, 3));
    // Real keys arrive in order: a Space that clicked would end the box with 3 before Escape.
    ASSERT_TRUE(e2e::pressKeys(button(box, 3), {VK_SPACE}));
    ASSERT_TRUE(e2e::pressKeys(box.window, {VK_ESCAPE}, [&] { return ended(box); }));
    EXPECT_EQ(exitCodeOf(box), 0u);
}

// A key-down or button press waiting before the loop starts must not reach the focused button,
// whose release would then click it. Many buttons give the test time to queue the input while
// the box is still being built; a hidden console cannot take the activation (and the pressed
// state) away.
TEST(PromptelE2E, InputQueuedBeforeTheLoopNeverClicks) {
    const struct {
        const char* name;
        UINT down, up;
        WPARAM downWParam, upWParam;
        LPARAM downLParam, upLParam;
    } cases[] = {
        {"Space", WM_KEYDOWN, WM_KEYUP, VK_SPACE, VK_SPACE, 0x00390001, LPARAM(0xC0390001)},
        {"left button", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0, MAKELPARAM(1, 1), MAKELPARAM(1, 1)},
    };
    std::wstring labels = L"A";
    constexpr int buttons = 300;  // some seconds' work for Wine
    for (int k = 2; k <= buttons; ++k) labels += L";A";
    for (const auto& input : cases) {
        SCOPED_TRACE(input.name);
        e2e::StartOptions options;
        options.console = e2e::ConsoleMode::newConsole;
        options.showWindow = SW_HIDE;
        RunningBox box;
        ASSERT_TRUE(e2e::startProgram(
            box.process, e2e::commandLineFor(L"promptel", L"\"Early\" \"Key\" \"" + labels + L"\" /BW=2"), options));
        e2e::WindowFilter filter;
        filter.className = boxClass;
        box.window = e2e::waitForWindow(box.process.processId, filter, startTimeoutMs);
        ASSERT_NE(box.window, nullptr);
        HWND first = nullptr;
        ASSERT_TRUE(e2e::waitUntil([&] { return (first = button(box, 1)) != nullptr; }, e2e::defaultTimeoutMs));
        ASSERT_TRUE(PostMessageW(first, input.down, input.downWParam, input.downLParam));
        EXPECT_EQ(button(box, buttons), nullptr) << "the input came too late to test anything";
        ASSERT_TRUE(e2e::waitUntil([&] { return button(box, buttons) != nullptr; }, 30000));
        // Handled (or dropped) once a marker posted after it has been.
        ASSERT_TRUE(e2e::waitForPostedMessages(box.window, 30000));
        EXPECT_EQ(SendMessageW(first, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "the early input pressed the button";
        ASSERT_TRUE(PostMessageW(first, input.up, input.upWParam, input.upLParam));
        // Painting this many buttons can outlast the waits above, and a close request that arrives
        // while the box still drains is dropped with the rest: ask until it ends.
        std::optional<DWORD> code;
        e2e::waitUntil([&] {
            PostMessageW(box.window, WM_CLOSE, 0, 0);
            return (code = e2e::waitForExit(box.process, 500)).has_value();
        });
        EXPECT_EQ(code, 0u) << "a click ends with 1";
    }
}

TEST(PromptelE2E, RealShiftTabMovesTheHighlightBackwards) {
    RunningBox box;
    ASSERT_TRUE(openBox(box, L"\"Keys\" \"Press one\" \"A;B;C\""));
    // The default button has the focus from the start; the style follows the focus once it moves.
    ASSERT_TRUE(tabUntilHighlighted(box, 2));
    EXPECT_FALSE(hasDefaultStyle(button(box, 1)));
    ASSERT_TRUE(e2e::pressKeys(box.window, {VK_SHIFT, VK_TAB}, [&] { return hasDefaultStyle(button(box, 1)); }));
    EXPECT_FALSE(hasDefaultStyle(button(box, 2)));
    EXPECT_FALSE(hasDefaultStyle(button(box, 3)));
    ASSERT_TRUE(e2e::pressKeys(box.window, {VK_SHIFT, VK_TAB}, [&] { return hasDefaultStyle(button(box, 3)); }));
    EXPECT_FALSE(hasDefaultStyle(button(box, 1)));
    ASSERT_TRUE(e2e::pressKeys(box.window, {VK_RETURN}, [&] { return ended(box); }));
    EXPECT_EQ(exitCodeOf(box), 3u);
}

TEST(PromptelE2E, FocusComesBackAfterDeactivation) {
    RunningBox box;
    ASSERT_TRUE(openBox(box, L"\"Focus\" \"Away and back\" \"A;B;C\""));
    ASSERT_TRUE(tabUntilHighlighted(box, 2));
    ASSERT_TRUE(e2e::bringToForeground(e2e::ownerOf(box.window)));
    ASSERT_TRUE(e2e::bringToForeground(box.window));
    ASSERT_TRUE(e2e::pressKeys(box.window, {VK_RETURN}, [&] { return ended(box); }));
    EXPECT_EQ(exitCodeOf(box), 2u);
}

TEST(PromptelE2E, ClosingTheConsoleEndsWithoutABoxResult) {
    RunningBox box;
    ASSERT_TRUE(openBox(box, L"\"Console\" \"Closing below\" \"A;B;C\" /DB=2 /TM=20"));
    ASSERT_TRUE(PostMessageW(e2e::ownerOf(box.window), WM_CLOSE, 0, 0));
    const std::optional<DWORD> code = exitCodeOf(box);
    ASSERT_TRUE(code.has_value());
    EXPECT_FALSE(IsWindow(box.window));
    // The system's default handling ends the process: Windows with STATUS_CONTROL_C_EXIT, Wine with 0.
    EXPECT_EQ(*code, runsUnderWine() ? 0u : 0xC000013Au) << std::hex << *code;
}

TEST(PromptelE2E, CloseRequestEndsWithZero) {
    RunningBox box;
    ASSERT_TRUE(openBox(box, L"\"Close\" \"Close me\" \"A;B\" /DB=2"));
    ASSERT_TRUE(closeUntilEnded(box));
    EXPECT_EQ(exitCodeOf(box), 0u);

    // Sent from another process, the close is handled while the loop waits for a posted message.
    // Once a Tab has moved the highlight the loop runs, so one sent close must end the box.
    RunningBox sent;
    ASSERT_TRUE(openBox(sent, L"\"Close\" \"Close me\" \"A;B\" /DB=2"));
    ASSERT_TRUE(tabUntilHighlighted(sent, 1));
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutW(sent.window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, e2e::defaultTimeoutMs, &ignored));
    EXPECT_EQ(exitCodeOf(sent), 0u);

    RunningBox altF4;
    ASSERT_TRUE(openBox(altF4, L"\"Close\" \"Close me\" \"A;B\" /DB=2"));
    ASSERT_TRUE(pressUntilEnded(altF4, {VK_MENU, VK_F4}));
    EXPECT_EQ(exitCodeOf(altF4), 0u);
}

TEST(PromptelE2E, CountdownEndsWithTheDefaultButton) {
    struct Case {
        const wchar_t* options;
        DWORD exitCode;
    };
    const Case cases[] = {
        {L"/TM=1", 1}, {L"/TM=1 /DB=2", 2}, {L"/TM=1 /DB=0", 0}, {L"/TM=1 /DB=7", 7}, {L"/TM=-3 /DB=2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RunningBox box;
        ASSERT_TRUE(openBox(box, std::wstring(L"\"Wait\" \"Soon\" \"A;B\" ") + c.options));
        EXPECT_EQ(exitCodeOf(box), c.exitCode);
    }
}

TEST(PromptelE2E, CountdownLabelTicksAndLosesItsNumberOnActivity) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool stops;
    };
    const Case cases[] = {
        {"Space", WM_KEYDOWN, VK_SPACE, true},
        {"Tab", WM_KEYDOWN, VK_TAB, true},
        {"a letter key", WM_KEYDOWN, 'X', true},
        {"right-button press", WM_RBUTTONDOWN, 0, true},
        {"left-button release without a click", WM_LBUTTONUP, 0, true},
        {"mouse move", WM_MOUSEMOVE, 0, false},
        {"F10", WM_SYSKEYDOWN, VK_F10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningBox box;
        ASSERT_TRUE(openBox(box, L"\"Wait\" \"Counting\" \"Go ($);Stop\" /TM=30"));
        HWND go = button(box, 1);
        // The label starts at 30; a busy machine may show the first tick before the first look.
        const int first = secondsOn(go);
        EXPECT_TRUE(first == 30 || first == 29) << first;
        ASSERT_TRUE(e2e::waitUntil([&] { return secondsOn(go) == first - 2; }));
        HWND target = c.message == WM_KEYDOWN || c.message == WM_SYSKEYDOWN ? go : box.window;
        ASSERT_TRUE(PostMessageW(target, c.message, c.wParam, 0));
        if (c.stops) {
            ASSERT_TRUE(e2e::waitForText(go, L"Go ()"));
            Sleep(1300);  // longer than a tick: a countdown still running would show a number again
            EXPECT_EQ(e2e::windowText(go), L"Go ()");
        } else {
            ASSERT_TRUE(e2e::waitForPostedMessages(box.window));
            const int handled = secondsOn(go);
            ASSERT_TRUE(e2e::waitUntil([&] { return secondsOn(go) == handled - 1; }));
        }
        EXPECT_TRUE(e2e::isRunning(box.process));
        ASSERT_TRUE(postKeyUntilEnded(box, VK_ESCAPE));
        EXPECT_EQ(exitCodeOf(box), 0u);
    }
}

TEST(PromptelE2E, ComplaintsAndUsageEndWith255) {
    struct Case {
        const char* name;
        const wchar_t* arguments;
        std::wstring text;  // empty: not checked (the usage banner)
    };
    const Case cases[] = {
        {"usage", L"", L""},
        {"usage for options alone", L"/TM=5", L""},
        {"invalid option", L"\"T\" \"x\" \"A\" /XY=#12", L"Invalid option: /XY=$12"},
        {"invalid argument", L"\"T\" \"x\" \"A;B\" extra", L"Invalid argument: extra"},
        {"invalid wide argument", L"\"T\" \"x\" \"A;B\" 日本語😀", L"Invalid argument: 日本語😀"},
        {"invalid wide option", L"\"T\" \"x\" \"A;B\" /Ωμ=#1", L"Invalid option: /Ωμ=$1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningBox box;
        ASSERT_TRUE(openBox(box, c.arguments));
        EXPECT_EQ(e2e::windowText(box.window), L"Promptel 1.02");
        EXPECT_EQ(e2e::windowText(button(box, 1)), L"Quit");
        EXPECT_EQ(button(box, 2), nullptr);
        const std::wstring text = e2e::windowText(e2e::controlById(box.window, 0));
        if (c.text.empty()) {
            EXPECT_NE(text.find(L"\r\n\r\nSyntax: Promptel \"title\" \"text\" \"button1;button2..\" [options]"),
                      std::wstring::npos);
        } else {
            EXPECT_EQ(text, c.text);
        }
        ASSERT_TRUE(clickUntilEnded(box, 1));
        EXPECT_EQ(exitCodeOf(box), 255u);
    }
}

// The caption, the text and the labels arrive as given, whatever the system's code page, and
// the button pressed is still the exit code.
TEST(PromptelE2E, WideTitleTextAndButtons) {
    struct Case {
        const char* name;
        std::wstring arguments;
        std::wstring title, text;
        std::vector<std::wstring> labels;
        int press;  // the button clicked; 0: Enter on the default button
        DWORD exitCode;
    };
    const Case cases[] = {
        {"Cyrillic, Greek and CJK",
         L"\"Frage 日本 Ωμέγα\" \"Текст 日本語\" \"Да;Нет;日本語\"",
         L"Frage 日本 Ωμέγα",
         L"Текст 日本語",
         {L"Да", L"Нет", L"日本語"},
         2,
         2},
        {"outside the BMP, substituted text, countdown label",
         L"\"😀 𠮷\" \"𠮷^''😀''\" \"𠮷;😀 ($)\" /TM=30 /DB=2",
         L"😀 𠮷",
         L"𠮷\r\"😀\"",
         {L"𠮷", L"😀 (30)"},
         0,
         2},
        {"a title that only a wide caption holds", L"\"Ωμέγα\" \"x\" \"OK\"", L"Ωμέγα", L"x", {L"OK"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningBox box;
        ASSERT_TRUE(openBox(box, c.arguments));
        wchar_t caption[256] = {};
        GetWindowTextW(box.window, caption, 256);
        EXPECT_EQ(std::wstring(caption), c.title);
        EXPECT_EQ(e2e::windowText(e2e::controlById(box.window, 0)), c.text);
        for (size_t k = 0; k < c.labels.size(); ++k)
            EXPECT_EQ(e2e::windowText(button(box, static_cast<int>(k + 1))), c.labels[k]) << "button " << k + 1;
        EXPECT_EQ(button(box, static_cast<int>(c.labels.size() + 1)), nullptr);
        if (c.press > 0) {
            ASSERT_TRUE(clickUntilEnded(box, c.press));
        } else {
            ASSERT_TRUE(pressUntilEnded(box, {VK_RETURN}));
        }
        EXPECT_EQ(exitCodeOf(box), c.exitCode);
    }
}

TEST(PromptelE2E, TextAlignmentOnTheStaticControl) {
    struct Case {
        const char* name;
        const wchar_t* arguments;
        DWORD alignment;
        DWORD exitCode;  // after a close request
    };
    const Case cases[] = {
        {"centred by default", L"\"T\" \"x\" \"OK\"", SS_CENTER, 0},
        {"/AL aligns left", L"\"T\" \"x\" \"OK\" /AL", SS_LEFT, 0},
        {"/al in any case", L"/al \"T\" \"x\" \"OK\"", SS_LEFT, 0},
        {"usage box aligns left", L"", SS_LEFT, 255},
        {"usage for options alone aligns left", L"/TM=30", SS_LEFT, 255},
        {"a complaint box stays centred", L"\"T\" \"x\" \"OK\" /Q", SS_CENTER, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningBox box;
        ASSERT_TRUE(openBox(box, c.arguments));
        HWND text = e2e::controlById(box.window, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(text, GWL_STYLE)) & SS_TYPEMASK, c.alignment);
        ASSERT_TRUE(closeUntilEnded(box));
        EXPECT_EQ(exitCodeOf(box), c.exitCode);
    }
}

TEST(PromptelE2E, NoConsoleMeansNoBoxAnd255) {
    e2e::Process process;
    e2e::StartOptions options;
    options.console = e2e::ConsoleMode::detached;
    ASSERT_TRUE(e2e::startProgram(process, e2e::commandLineFor(L"promptel", L"\"T\" \"x\" \"OK\""), options));
    EXPECT_EQ(e2e::waitForExit(process), 255u);
    EXPECT_TRUE(e2e::topLevelWindows(process.processId).empty());
}

// The DPI of this display, which the box lays itself out for.
int32_t displayDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Line extents in the box's font, measured here with the same font on the same display: as the
// text control shows them, or with every "&" counted as it stands.
std::vector<LineExtent> measureLines(const std::string& text, int32_t fontSize, bool asShown = true) {
    HDC screen = GetDC(nullptr);
    HFONT font =
        CreateFontW(-MulDiv(fontSize, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Arial");
    HGDIOBJ previous = SelectObject(screen, font);
    std::vector<LineExtent> extents;
    for (const std::string& line : splitTextLines(text)) {
        const std::wstring units = wide(asShown ? shownText(line) : line);
        SIZE size{};
        GetTextExtentPoint32W(screen, units.data(), static_cast<int>(units.size()), &size);
        extents.push_back({size.cx, size.cy});
    }
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return extents;
}

ScreenRect workAreaOf(const RECT& rect) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info);
    return ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

bool inside(const RECT& rect, const ScreenRect& area) {
    return rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom;
}

TEST(PromptelE2E, SizeAndPositionFollowTheLayout) {
    struct Case {
        const char* name;
        std::vector<std::string> parameters;  // quoted on the command line
        int expectedRows;
        int consoleShow = -1;  // how the console window starts; minimized or hidden centres on the screen
    };
    const Case cases[] = {
        {"one short line shrinks the box", {"One line", "Hello", "OK"}, 1},
        {"three lines grow it", {"Lines", "one^two^three", "Yes;No"}, 3},
        {"a wrapped line and a wide request",
         {"Wrapped", "This line is much too long for one row of the box text", "A;B;C", "/WW=300", "/FS=10"},
         -1},
        {"minimum lines", {"Minimum", "x", "OK", "/TL=5"}, 5},
        {"Cyrillic, Greek and CJK lines measured whole", {"Ωμέγα", "Текст Ωμέγα^日本語 😀^", "Да;Нет;日本"}, 3},
        {"minimized console: centred on the screen", {"Screen", "one^two", "OK"}, 2, SW_SHOWMINNOACTIVE},
        {"hidden console: centred on the screen", {"Screen", "Hello", "A;B"}, 1, SW_HIDE},
        {"doubled marks measured as one", {"Marks", std::string(80, '&'), "OK"}, -1},
        {"marked letters measured without their marks",
         {"Marks", "&S&a&v&e &a&n&d &e&x&i&t &n&o&w &o&r &n&e&v&e&r &a&g&a&i&n", "OK", "/AL"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring arguments;
        for (const std::string& parameter : c.parameters) {
            arguments += parameter[0] == '/' ? wide(parameter) + L" " : L"\"" + wide(parameter) + L"\" ";
        }
        const BoxSettings settings = parseBoxCommandLine(c.parameters);
        const BoxLayout layout = computeBoxLayout(settings, displayDpi());
        const TextArea measured = sizeTextArea(layout, settings, measureLines(settings.text, settings.fontSize));
        if (c.expectedRows > 0) {
            EXPECT_EQ(measured.rows, c.expectedRows);
        }
        if (settings.text.find('&') != std::string::npos) {
            const TextArea counted =
                sizeTextArea(layout, settings, measureLines(settings.text, settings.fontSize, false));
            ASSERT_LT(measured.rows, counted.rows) << "the marks must make a difference here";
        }

        RunningBox box;
        ASSERT_TRUE(openBox(box, arguments, c.consoleShow));
        // First placed centred at the first height, then moved by half the growth, within the work area.
        HWND owner = e2e::ownerOf(box.window);
        ASSERT_NE(owner, nullptr);
        RECT ownerRect{};
        ASSERT_TRUE(GetWindowRect(owner, &ownerRect));
        RECT outer{0, 0, layout.clientWidth, layout.firstClientHeight};
        AdjustWindowRectEx(&outer, boxStyle, FALSE, 0);
        const int32_t width = outer.right - outer.left, height = outer.bottom - outer.top;
        WindowPlace first;
        if (c.consoleShow == -1) {
            ASSERT_TRUE(IsWindowVisible(owner) && !IsIconic(owner));
            first = centreOnOwner(width, height, ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom);
        } else {
            ASSERT_TRUE(!IsWindowVisible(owner) || IsIconic(owner));
            first = centreOnScreen(width, height, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        }
        const ScreenRect workArea = workAreaOf(RECT{first.x, first.y, first.x + first.width, first.y + first.height});
        const BoxPlacement expected = placeMeasuredBox(layout, measured, keepInWorkArea(first, workArea),
                                                       height - layout.firstClientHeight, workArea);
        const TextArea& area = expected.area;
        RECT client{};
        ASSERT_TRUE(e2e::waitUntil([&] {
            GetClientRect(box.window, &client);
            return client.bottom == area.clientHeight;
        })) << "client height "
            << client.bottom << ", expected " << area.clientHeight;
        EXPECT_EQ(client.right, layout.clientWidth);

        const RECT text = rectInClient(box.window, e2e::controlById(box.window, 0));
        EXPECT_EQ(text.left, layout.margin);
        EXPECT_EQ(text.top, layout.margin);
        EXPECT_EQ(text.right - text.left, layout.textWidth);
        EXPECT_EQ(text.bottom - text.top, area.textHeight);
        const int32_t buttons = static_cast<int32_t>(splitButtonLabels(settings.buttons).size());
        for (int32_t k = 1; k <= buttons; ++k) {
            const RECT place = rectInClient(box.window, button(box, k));
            EXPECT_EQ(place.left, buttonLeft(layout, k)) << "button " << k;
            EXPECT_EQ(place.top, area.buttonTop) << "button " << k;
            EXPECT_EQ(place.right - place.left, layout.buttonWidth) << "button " << k;
            EXPECT_EQ(place.bottom - place.top, layout.buttonHeight) << "button " << k;
        }

        RECT now{};
        GetWindowRect(box.window, &now);
        EXPECT_EQ(now.left, expected.window.x);
        EXPECT_EQ(now.top, expected.window.y);
        EXPECT_EQ(now.right - now.left, expected.window.width);
        EXPECT_EQ(now.bottom - now.top, expected.window.height);

        ASSERT_TRUE(postKeyUntilEnded(box, VK_ESCAPE));
        EXPECT_EQ(exitCodeOf(box), 0u);
    }
}

// A box too tall or too wide for the screen keeps its title bar and its buttons within reach:
// the text is cut to what fits, and a real click on a button still ends the box.
TEST(PromptelE2E, OversizedBoxKeepsTitleBarAndButtonsOnTheScreen) {
    std::string sixtyLines = "line 1";
    for (int line = 2; line <= 60; ++line) sixtyLines += "^line " + std::to_string(line);
    struct Case {
        const char* name;
        std::vector<std::string> parameters;  // quoted on the command line
        bool wholeBoxFits;                    // false: wider than the screen
    };
    const Case cases[] = {
        {"60 lines at the default font", {"Tall", sixtyLines, "Yes;No"}, true},
        {"a minimum of 80 lines", {"Tall", "x", "OK", "/TL=80"}, true},
        {"60 lines at 20 points", {"Tall", sixtyLines, "Yes;No", "/FS=20"}, true},
        {"wider than the screen", {"Wide", "x", "Yes;No", "/FS=60"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring arguments;
        for (const std::string& parameter : c.parameters)
            arguments += parameter[0] == '/' ? wide(parameter) + L" " : L"\"" + wide(parameter) + L"\" ";
        const BoxSettings settings = parseBoxCommandLine(c.parameters);
        const BoxLayout layout = computeBoxLayout(settings, displayDpi());
        const TextArea measured = sizeTextArea(layout, settings, measureLines(settings.text, settings.fontSize));

        RunningBox box;
        ASSERT_TRUE(openBox(box, arguments));
        // The buttons come after the box was measured and placed: it stands where it stays.
        RECT frame{};
        ASSERT_TRUE(GetWindowRect(box.window, &frame));
        const ScreenRect workArea = workAreaOf(frame);
        if (c.wholeBoxFits) {
            RECT client{};
            GetClientRect(box.window, &client);
            EXPECT_LT(client.bottom, measured.clientHeight) << "the text was not cut";
        }
        EXPECT_GE(frame.left, workArea.left);
        EXPECT_GE(frame.top, workArea.top) << "the title bar is above the screen";
        if (c.wholeBoxFits) {
            EXPECT_TRUE(inside(frame, workArea))
                << frame.left << "," << frame.top << " " << frame.right << "," << frame.bottom;
        }
        RECT first{};
        ASSERT_TRUE(GetWindowRect(button(box, 1), &first));
        EXPECT_TRUE(inside(first, workArea)) << "button 1 at " << first.left << "," << first.top;
        ASSERT_TRUE(clickUntilEnded(box, 1));
        EXPECT_EQ(exitCodeOf(box), 1u);
    }
}

TEST(PromptelE2E, HostileSizesNeverHang) {
    const wchar_t* const cases[] = {
        L"/FS=0",
        L"/FS=-5",
        L"/FS=0 /WW=0 /BW=-100",
        L"/WW=-9 /TL=-3 /BW=0",
        L"/FS=400",
        L"/TL=2147483647",
        L"/TL=100000",
        L"/FS=400 /TL=2147483647",
        L"/FS=$7FFFFFFF /BW=$7FFFFFFF /WW=$7FFFFFFF",
        L"/FS=-2147483648 /TM=-2147483648",
    };
    for (const wchar_t* options : cases) {
        SCOPED_TRACE(options);
        RunningBox box;
        ASSERT_TRUE(openBox(
            box, std::wstring(L"\"Sizes\" \"A long line that never fits a narrow box^second\" \"A;B\" ") + options));
        // A close request, since a box pushed far off the screen need not be the active window.
        ASSERT_TRUE(closeUntilEnded(box));
        const std::optional<DWORD> code = exitCodeOf(box);
        ASSERT_TRUE(code.has_value());
        EXPECT_TRUE(*code == 0 || *code == 1) << *code;  // closed, or a countdown that ended first
    }
}

TEST(PromptelE2E, BackgroundColourFillsTheClientArea) {
    RunningBox box;
    ASSERT_TRUE(openBox(box, L"\"Colour\" \"Red behind\" \"OK\" /BG=#FF0000"));
    e2e::Capture capture;
    ASSERT_TRUE(e2e::waitUntil(
        [&] { return e2e::captureClient(box.window, capture) && e2e::pixelAt(capture, 2, 2) == e2e::rgb(255, 0, 0); }));
    // Around the text and inside the text control.
    EXPECT_EQ(e2e::pixelAt(capture, capture.width - 3, capture.height - 3), e2e::rgb(255, 0, 0));
    EXPECT_EQ(e2e::pixelAt(capture, 20, 20), e2e::rgb(255, 0, 0));
    ASSERT_TRUE(postKeyUntilEnded(box, VK_ESCAPE));
    EXPECT_EQ(exitCodeOf(box), 0u);
}

}  // namespace

namespace {

// The box is the same size on every display: at 144 DPI each length it sets (not the font's line
// height, which the font decides) is 1.5 times its 96-DPI length, within 2 pixels; at 96 it is that
// length. Run at both (the dpi144 run of this program).
TEST(PromptelE2E, BoxScalesWithTheDisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> parameters;
    };
    const Case cases[] = {
        {"default options", {"Scaled", "Start the backup now?", "&Yes ($);Cancel", "/TM=30"}},
        {"/BW=120 /WW=400", {"Scaled", "Start the backup now?", "Yes;No", "/BW=120", "/WW=400"}},
    };
    const int32_t dpi = displayDpi();
    const auto scaled = [dpi](int32_t at96) { return at96 * dpi / 96.0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " DPI");
        std::wstring arguments;
        for (const std::string& parameter : c.parameters) {
            arguments += parameter[0] == '/' ? wide(parameter) + L" " : L"\"" + wide(parameter) + L"\" ";
        }
        const BoxSettings settings = parseBoxCommandLine(c.parameters);
        const BoxLayout at96 = computeBoxLayout(settings, baseDpi);
        RunningBox box;
        ASSERT_TRUE(openBox(box, arguments));
        RECT client{};
        GetClientRect(box.window, &client);
        const RECT text = rectInClient(box.window, e2e::controlById(box.window, 0));
        const RECT first = rectInClient(box.window, button(box, 1));
        const RECT second = rectInClient(box.window, button(box, 2));
        EXPECT_NEAR(client.right, scaled(at96.clientWidth), 2);
        EXPECT_NEAR(text.left, scaled(at96.margin), 2);
        EXPECT_NEAR(text.right - text.left, scaled(at96.textWidth), 2);
        EXPECT_NEAR(first.left, scaled(at96.firstButtonX), 2);
        EXPECT_NEAR(first.right - first.left, scaled(at96.buttonWidth), 2);
        EXPECT_NEAR(first.bottom - first.top, scaled(at96.buttonHeight), 2);
        EXPECT_NEAR(second.left - first.right, scaled(at96.buttonGap), 2);
        // Below the text: the buttons and a margin.
        EXPECT_NEAR(client.bottom - text.bottom, scaled(at96.buttonHeight + at96.margin), 2);
        std::printf("%s at %d DPI: client %ldx%ld, text height %ld\n", c.name, dpi, client.right, client.bottom,
                    text.bottom - text.top);
        ASSERT_TRUE(postKeyUntilEnded(box, VK_ESCAPE));
    }
}

}  // namespace
