// The box's loop decisions: default-button highlight, countdown and result.
// One event in; the window is changed only through BoxWindowOps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

inline constexpr uint32_t defaultPushStyleBit = 1;  // BS_DEFPUSHBUTTON
// Every button is created with BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP.
inline constexpr uint32_t pushButtonStyle = 0x50030000;
inline constexpr int32_t noControlFocused = -1;
inline constexpr int32_t exitCodeNoBox = 255;
// Not 0, which a script takes for Escape: a box that never showed is a failure.
inline constexpr int32_t exitCodeNoWindow = 255;

enum class BoxEventKind {
    Other,         // anything the loop does not react to (mouse moves, system keys, paint)
    ButtonClick,   // a button reported a click; `button` says which
    CloseRequest,  // close button, Alt+F4, system menu
    TimerTick,     // the one-second countdown timer
    EnterCommand,
    EscapeCommand,
    SpaceCommand,
    LeftButtonUp,  // a left-button release that completed no click
    RightButtonDown,
    KeyDown,  // a key press that no command took (Tab included)
};

struct BoxEvent {
    BoxEventKind kind = BoxEventKind::Other;
    int32_t button = 0;
};

enum class BoxAction { None, Activity, End };

struct BoxState {
    int32_t result = exitCodeNoBox;
    int32_t highlightedButton = 0;
    uint32_t baseButtonStyle = 0;
    int32_t countdownButton = 0;
    std::string countdownTemplate;
    int32_t remainingSeconds = 0;
    bool timerActive = false;
    int32_t defaultButton = 1;
};

// What the loop may change in the window.
struct BoxWindowOps {
    std::function<void(int32_t button, uint32_t style)> setButtonStyle;
    std::function<void(int32_t button, const std::string& label)> setButtonLabel;
    std::function<void()> stopTimer;
};

// Labels as first shown: every "$" stands for the countdown's starting number.
std::vector<std::string> initialButtonLabels(const BoxSettings& settings);

// The state once the buttons exist: the last label holding "$" counts down, and the timer
// runs when a countdown was asked for. Without a first button (it could not be created) the
// style the buttons are created with stands in for its style.
BoxState startBoxState(const BoxSettings& settings, std::optional<uint32_t> firstButtonStyle);

// Every "$" replaced by the number, or removed when showNumber is false.
std::string countdownLabel(std::string_view labelTemplate, int32_t seconds, bool showNumber = true);

// One turn: moves the highlight to the focused control, then acts on the event.
BoxAction runBoxTurn(BoxState& state, int32_t focusedControl, const BoxEvent& event, const BoxWindowOps& window);

// The process exit code once the loop ended.
int32_t boxExitCode(const BoxState& state, const BoxSettings& settings);

// The line written to the standard error stream when the box's window cannot be created:
// Windows' error code and its reason (trailing line breaks and spaces dropped; may be empty).
std::string windowFailureReport(uint32_t errorCode, std::string_view reason);

// Tab and Shift+Tab among the tab stops (control numbers in creation order); 0 when there are none.
int32_t nextTabStop(const std::vector<int32_t>& tabStops, int32_t focusedControl, bool backwards);
