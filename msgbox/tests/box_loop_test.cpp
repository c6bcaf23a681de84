#include "../box_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Kind = BoxEventKind;

constexpr uint32_t firstButtonStyle = 0x50010001;  // as created, with the default bit set by the system
constexpr uint32_t base = 0x50010000;

// The window as the loop sees it: every change is written down.
struct RecordingWindow {
    Calls calls;
    BoxWindowOps ops() {
        return BoxWindowOps{
            [this](int32_t button, uint32_t style) {
                calls.push_back("style " + std::to_string(button) +
                                (style == base         ? " plain"
                                 : style == (base | 1) ? " default"
                                                       : " other"));
            },
            [this](int32_t button, const std::string& label) {
                calls.push_back("label " + std::to_string(button) + " " + label);
            },
            [this] { calls.push_back("stop timer"); },
        };
    }
};

struct Step {
    int32_t focus;
    BoxEvent event;
    BoxAction action;
    Calls calls;
};

struct Scenario {
    const char* name;
    std::vector<std::string> parameters;
    std::vector<std::string> labels;  // as first shown
    std::vector<Step> steps;
    int32_t exitCode;
};

constexpr BoxAction none = BoxAction::None;
constexpr BoxAction activity = BoxAction::Activity;
constexpr BoxAction end = BoxAction::End;

BoxEvent click(int32_t button) { return {Kind::ButtonClick, button}; }
BoxEvent event(Kind kind) { return {kind, 0}; }

TEST(BoxLoop, EventsDecideHighlightCountdownAndResult) {
    const BoxEvent tick = event(Kind::TimerTick);
    const Scenario scenarios[] = {
        {"click on button 2", {"T", "x", "A;B;C"}, {"A", "B", "C"}, {{1, click(2), end, {}}}, 2},
        {"Enter on the default button",
         {"T", "x", "A;B;C"},
         {"A", "B", "C"},
         {{1, event(Kind::EnterCommand), end, {}}},
         1},
        {"Tab then Enter ends with the focused button",
         {"T", "x", "A;B;C"},
         {"A", "B", "C"},
         {{2, event(Kind::KeyDown), activity, {"style 1 plain", "style 2 default"}},
          {2, event(Kind::EnterCommand), end, {}}},
         2},
        {"Escape", {"T", "x", "A;B", "/DB=2"}, {"A", "B"}, {{2, event(Kind::EscapeCommand), end, {}}}, 0},
        {"close request", {"T", "x", "A;B"}, {"A", "B"}, {{1, event(Kind::CloseRequest), end, {}}}, 0},
        {"default button 0: Enter does nothing and the countdown ends with 0",
         {"T", "x", "A;B", "/DB=0", "/TM=2"},
         {"A", "B"},
         {{-1, event(Kind::EnterCommand), none, {}}, {-1, tick, none, {}}, {-1, tick, end, {"stop timer"}}},
         0},
        {"default above the button count is the countdown's result",
         {"T", "x", "A;B;C", "/DB=7", "/TM=1"},
         {"A", "B", "C"},
         {{-1, tick, end, {"stop timer"}}},
         7},
        {"negative default is the countdown's result",
         {"T", "x", "A", "/DB=-2", "/TM=1"},
         {"A"},
         {{-1, tick, end, {"stop timer"}}},
         -2},
        {"Tab with nothing highlighted highlights button 1",
         {"T", "x", "A;B", "/DB=0"},
         {"A", "B"},
         {{1, event(Kind::KeyDown), activity, {"style 1 default"}}},
         0},
        {"countdown runs to the end",
         {"T", "x", "OK ($);No", "/TM=3"},
         {"OK (3)", "No"},
         {{1, tick, none, {"label 1 OK (2)"}},
          {1, event(Kind::Other), none, {}},
          {1, tick, none, {"label 1 OK (1)"}},
          {1, tick, end, {"label 1 OK (0)", "stop timer"}}},
         1},
        {"Space stops the countdown and removes the number",
         {"T", "x", "OK ($)", "/TM=5"},
         {"OK (5)"},
         {{1, tick, none, {"label 1 OK (4)"}},
          {1, event(Kind::SpaceCommand), activity, {"stop timer", "label 1 OK ()"}},
          {1, tick, none, {}},
          {1, event(Kind::KeyDown), activity, {}},
          {1, event(Kind::EscapeCommand), end, {}}},
         0},
        {"left-button release and right press are activity",
         {"T", "x", "$", "/TM=5"},
         {"5"},
         {{1, event(Kind::LeftButtonUp), activity, {"stop timer", "label 1 "}},
          {1, event(Kind::RightButtonDown), activity, {}},
          {1, click(1), end, {}}},
         1},
        {"right press stops the countdown too",
         {"T", "x", "A", "/TM=5"},
         {"A"},
         {{1, event(Kind::RightButtonDown), activity, {"stop timer"}}},
         0},
        {"mouse moves and system keys leave the countdown running",
         {"T", "x", "A", "/TM=1"},
         {"A"},
         {{1, event(Kind::Other), none, {}}, {1, tick, end, {"stop timer"}}},
         1},
        {"Enter without a highlight does not stop the countdown",
         {"T", "x", "A$", "/DB=0", "/TM=2"},
         {"A2"},
         {{-1, event(Kind::EnterCommand), none, {}},
          {-1, tick, none, {"label 1 A1"}},
          {-1, tick, end, {"label 1 A0", "stop timer"}}},
         0},
        {"a click ends a countdown without touching the label",
         {"T", "x", "A$;B", "/TM=9"},
         {"A9", "B"},
         {{1, click(2), end, {"stop timer"}}},
         2},
        {"negative countdown ends at the first tick",
         {"T", "x", "A$;B", "/TM=-3", "/DB=2"},
         {"A-3", "B"},
         {{2, tick, end, {"label 1 A-4", "stop timer"}}},
         2},
        {"most negative countdown ends at the first tick",
         {"T", "x", "A", "/TM=-2147483648"},
         {"A"},
         {{1, tick, end, {"stop timer"}}},
         1},
        {"$ without a countdown shows 0 and stays",
         {
             "T",
             "x",
             "Wait $",
         },
         {"Wait 0"},
         {{1, event(Kind::KeyDown), activity, {}},
          {1, event(Kind::SpaceCommand), activity, {}},
          {1, event(Kind::EnterCommand), end, {}}},
         1},
        {"two $ labels: the later one counts",
         {"T", "x", "A$;B$", "/TM=5"},
         {"A5", "B5"},
         {{1, tick, none, {"label 2 B4"}},
          {1, event(Kind::KeyDown), activity, {"stop timer", "label 2 B"}},
          {1, click(1), end, {}}},
         1},
        {"focus leaving the box drops the highlight",
         {"T", "x", "A;B"},
         {"A", "B"},
         {{-1, event(Kind::Other), none, {"style 1 plain"}},
          {-1, event(Kind::EnterCommand), none, {}},
          {1, event(Kind::Other), none, {"style 1 default"}},
          {1, event(Kind::EnterCommand), end, {}}},
         1},
        {"countdown in Cyrillic and CJK labels",
         {"T", "x", "Да ($);日本 $😀", "/TM=2", "/DB=2"},
         {"Да (2)", "日本 2😀"},
         {{2, tick, none, {"label 2 日本 1😀"}},
          {2, event(Kind::KeyDown), activity, {"stop timer", "label 2 日本 😀"}},
          {2, event(Kind::EnterCommand), end, {}}},
         2},
        {"complaint box exits with 255 whatever ends it",
         {"T", "x", "A", "extra"},
         {"Quit"},
         {{1, click(1), end, {}}},
         255},
        {"usage box exits with 255 after its countdown", {"/TM=1"}, {"Quit"}, {{1, tick, end, {"stop timer"}}}, 255},
        {"usage box exits with 255 on Escape", {}, {"Quit"}, {{1, event(Kind::EscapeCommand), end, {}}}, 255},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const BoxSettings settings = parseBoxCommandLine(scenario.parameters);
        BoxState state = startBoxState(settings, firstButtonStyle);
        EXPECT_EQ(initialButtonLabels(settings), scenario.labels);
        EXPECT_EQ(state.result, 0);
        EXPECT_EQ(state.baseButtonStyle, base);
        RecordingWindow window;
        const BoxWindowOps ops = window.ops();
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& step = scenario.steps[i];
            window.calls.clear();
            EXPECT_EQ(runBoxTurn(state, step.focus, step.event, ops), step.action) << "step " << i;
            EXPECT_EQ(window.calls, step.calls) << "step " << i;
        }
        EXPECT_EQ(boxExitCode(state, settings), scenario.exitCode);
    }
}

TEST(BoxLoop, StartState) {
    struct Case {
        std::vector<std::string> parameters;
        int32_t highlighted;
        bool timerActive;
    };
    const Case cases[] = {
        {{"T", "x", "A;B"}, 1, false},           {{"T", "x", "A;B", "/DB=2", "/TM=4"}, 2, true},
        {{"T", "x", "A;B", "/DB=3"}, 0, false},  {{"T", "x", "A;B", "/DB=0", "/TM=-1"}, 0, true},
        {{"T", "x", "A;B", "/DB=-1"}, 0, false}, {{"T", "x"}, 1, false},
    };
    for (const Case& c : cases) {
        const BoxState state = startBoxState(parseBoxCommandLine(c.parameters), firstButtonStyle);
        EXPECT_EQ(state.highlightedButton, c.highlighted) << c.parameters.back();
        EXPECT_EQ(state.timerActive, c.timerActive) << c.parameters.back();
    }
}

// Without button 1 the highlight must still write a complete style: a word without WS_CHILD
// and WS_VISIBLE would turn the other buttons into hidden top-level windows.
TEST(BoxLoop, MissingFirstButtonKeepsTheCreatedStyle) {
    BoxState state = startBoxState(parseBoxCommandLine({"T", "x", "A;B;C", "/DB=2"}), std::nullopt);
    EXPECT_EQ(state.baseButtonStyle, pushButtonStyle);
    std::vector<std::pair<int32_t, uint32_t>> written;
    const BoxWindowOps ops{[&](int32_t button, uint32_t style) { written.emplace_back(button, style); },
                           [](int32_t, const std::string&) {}, [] {}};
    EXPECT_EQ(runBoxTurn(state, 3, event(Kind::KeyDown), ops), activity);
    const std::vector<std::pair<int32_t, uint32_t>> expected{{2, pushButtonStyle}, {3, pushButtonStyle | 1}};
    EXPECT_EQ(written, expected);
}

TEST(BoxLoop, CountdownLabel) {
    EXPECT_EQ(countdownLabel("Yes ($)", 10), "Yes (10)");
    EXPECT_EQ(countdownLabel("$-$", -3), "-3--3");
    EXPECT_EQ(countdownLabel("Yes ($)", 10, false), "Yes ()");
    EXPECT_EQ(countdownLabel("100%", 3), "100%") << "the label is no format";
    EXPECT_EQ(countdownLabel("%s%n$", 3), "%s%n3") << "the label is no format";
    EXPECT_EQ(countdownLabel("Нет $ 日本😀", 12), "Нет 12 日本😀");
}

TEST(BoxLoop, TabStops) {
    struct Case {
        std::vector<int32_t> stops;
        int32_t focused;
        bool backwards;
        int32_t expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, 1, false, 2}, {{1, 2, 3}, 3, false, 1}, {{1, 2, 3}, -1, false, 1}, {{1, 2, 3}, 0, false, 1},
        {{1, 2, 3}, 2, true, 1},  {{1, 2, 3}, 1, true, 3},  {{1, 2, 3}, -1, true, 3},  {{1, 3}, 2, false, 1},
        {{4}, 4, false, 4},       {{}, 1, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextTabStop(c.stops, c.focused, c.backwards), c.expected)
            << "focus " << c.focused << (c.backwards ? " back" : " forward");
    }
}

TEST(WindowFailureReport, NamesTheReasonAndTheCode) {
    struct Case {
        const char* name;
        uint32_t code;
        std::string reason;
        std::string report;
    };
    const Case cases[] = {
        {"reason with its line break", 1400, "Invalid window handle.\r\n",
         "promptel: the box's window could not be created: Invalid window handle. (error 1400)\r\n"},
        {"no reason", 8, "", "promptel: the box's window could not be created (error 8)\r\n"},
        {"only blanks", 5, " \r\n\t", "promptel: the box's window could not be created (error 5)\r\n"},
        {"percent signs stay as they are", 317, "%1 not found %s%n",
         "promptel: the box's window could not be created: %1 not found %s%n (error 317)\r\n"},
        {"largest code", 0xFFFFFFFFu, "x", "promptel: the box's window could not be created: x (error 4294967295)\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(windowFailureReport(c.code, c.reason), c.report) << c.name;
    EXPECT_NE(exitCodeNoWindow, 0) << "0 is Escape's code";
}

}  // namespace
