// The status line on the screen: its text and colour, and the timer that lets a timed message
// give way (the timing itself is the core's, status_line.cpp).
#include "win32_joiner_window.h"

namespace {

constexpr UINT_PTR StatusTimer = 1;
constexpr UINT StatusTimerPeriod = 500;

void applyTimer(JoinerWindow& window, TimerAction action) {
    if (action == TimerAction::Start) SetTimer(window.hwnd, StatusTimer, StatusTimerPeriod, nullptr);
    if (action == TimerAction::Stop) KillTimer(window.hwnd, StatusTimer);
}

void showStatusText(JoinerWindow& window) {
    SetWindowTextW(window.statusLine, window.status.text.c_str());
    // The colour changes even when the text stays.
    InvalidateRect(window.statusLine, nullptr, TRUE);
}

}  // namespace

INT_PTR onStatusTick(JoinerWindow& window) {
    applyTimer(window, statusTickIn(window.status, window.join.joinRunning));
    showStatusText(window);
    return TRUE;
}

INT_PTR onStaticColour(JoinerWindow& window, HDC dc, HWND control) {
    if (control != window.statusLine) return FALSE;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, window.status.colour);
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

void showStatus(JoinerWindow& window, const std::wstring& text, COLORREF colour, bool timed) {
    applyTimer(window, showStatusIn(window.status, text, colour, timed));
    showStatusText(window);
}

void resetStatus(JoinerWindow& window) {
    applyTimer(window, resetStatusIn(window.status));
    showStatusText(window);
}

void endPinnedStatus(JoinerWindow& window) {
    if (window.status.pinned) resetStatus(window);
}

void setStatusText(JoinerWindow& window, const std::wstring& text) {
    window.status.text = text;
    showStatusText(window);
}
