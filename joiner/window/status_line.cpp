#include "status_line.h"

namespace {

constexpr std::int32_t TimedTicks = 5;

}  // namespace

TimerAction showStatusIn(StatusLine& line, const std::wstring& text, std::uint32_t colour, bool timed) {
    TimerAction action = TimerAction::None;
    if (timed) {
        line.ticks = TimedTicks;
        line.pinned = false;
    } else {
        if (line.timerActive) action = TimerAction::Stop;
        line.timerActive = false;
        line.pinned = true;
    }
    line.colour = colour;
    line.text = text;
    // A second timed message restarts the count without a second timer.
    if (timed && !line.timerActive) {
        line.timerActive = true;
        action = TimerAction::Start;
    }
    return action;
}

TimerAction resetStatusIn(StatusLine& line) {
    TimerAction action = showStatusIn(line, L"Ready", 0, false);
    line.pinned = false;
    return action;
}

TimerAction statusTickIn(StatusLine& line, bool joinRunning) {
    // A tick that was already queued when the timer stopped must not revert a newer message.
    if (!line.timerActive) return TimerAction::None;
    if (--line.ticks > 0) return TimerAction::None;
    line.timerActive = false;
    line.colour = 0;
    line.text = joinRunning ? L"Joining..." : L"Ready";
    return TimerAction::Stop;
}
