#pragma once
// The status line's timing: a timed message gives way after five ticks of the 500 ms timer to the
// idle text; an untimed one is pinned until the next change of the list.
#include <cstdint>
#include <string>

struct StatusLine {
    std::wstring text = L"Ready";
    std::uint32_t colour = 0;  // Windows colour value 0x00BBGGRR
    std::int32_t ticks = 0;
    bool timerActive = false;
    bool pinned = false;
};

// What the window must do with timer 1 after a change.
enum class TimerAction { None, Start, Stop };

TimerAction showStatusIn(StatusLine& line, const std::wstring& text, std::uint32_t colour, bool timed);
TimerAction resetStatusIn(StatusLine& line);
// One timer tick; the idle text is "Joining..." while a join runs.
TimerAction statusTickIn(StatusLine& line, bool joinRunning);
