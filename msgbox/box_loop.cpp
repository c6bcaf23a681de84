#include "box_loop.h"

#include <algorithm>
#include <limits>

namespace {

void moveHighlight(BoxState& state, int32_t focusedControl, const BoxWindowOps& window) {
    if (focusedControl == state.highlightedButton) return;
    if (state.highlightedButton > 0) window.setButtonStyle(state.highlightedButton, state.baseButtonStyle);
    state.highlightedButton = focusedControl;
    if (focusedControl > 0) window.setButtonStyle(focusedControl, state.baseButtonStyle | defaultPushStyleBit);
}

BoxAction actionOf(BoxState& state, const BoxEvent& event, const BoxWindowOps& window) {
    switch (event.kind) {
    case BoxEventKind::ButtonClick: state.result = event.button; return BoxAction::End;
    case BoxEventKind::CloseRequest:
    case BoxEventKind::EscapeCommand: return BoxAction::End;
    case BoxEventKind::TimerTick:
        if (!state.timerActive) return BoxAction::None;  // a tick queued before the timer stopped
        // Saturating, so the most negative countdown ends at the first tick like any other.
        if (state.remainingSeconds > std::numeric_limits<int32_t>::min()) --state.remainingSeconds;
        if (state.countdownButton != 0)
            window.setButtonLabel(state.countdownButton,
                                  countdownLabel(state.countdownTemplate, state.remainingSeconds));
        if (state.remainingSeconds > 0) return BoxAction::None;
        state.result = state.defaultButton;
        return BoxAction::End;
    case BoxEventKind::EnterCommand:
        if (state.highlightedButton <= 0) return BoxAction::None;
        state.result = state.highlightedButton;
        return BoxAction::End;
    case BoxEventKind::SpaceCommand:
    case BoxEventKind::LeftButtonUp:
    case BoxEventKind::RightButtonDown:
    case BoxEventKind::KeyDown: return BoxAction::Activity;
    case BoxEventKind::Other: break;
    }
    return BoxAction::None;
}

}  // namespace

std::vector<std::string> initialButtonLabels(const BoxSettings& settings) {
    std::vector<std::string> labels = splitButtonLabels(settings.buttons);
    for (std::string& label : labels) label = countdownLabel(label, settings.timeoutSeconds);
    return labels;
}

BoxState startBoxState(const BoxSettings& settings, std::optional<uint32_t> firstButtonStyle) {
    const std::vector<std::string> labels = splitButtonLabels(settings.buttons);
    const int64_t buttonCount = static_cast<int64_t>(labels.size());
    BoxState state;
    for (size_t k = 0; k < labels.size(); ++k) {
        if (labels[k].find('$') == std::string::npos) continue;
        state.countdownButton = static_cast<int32_t>(k + 1);
        state.countdownTemplate = labels[k];
    }
    state.defaultButton = settings.defaultButton;
    state.highlightedButton =
        settings.defaultButton >= 1 && settings.defaultButton <= buttonCount ? settings.defaultButton : 0;
    state.baseButtonStyle = firstButtonStyle.value_or(pushButtonStyle) & ~defaultPushStyleBit;
    state.remainingSeconds = settings.timeoutSeconds;
    state.timerActive = settings.timeoutSeconds != 0;
    state.result = 0;
    return state;
}

std::string countdownLabel(std::string_view labelTemplate, int32_t seconds, bool showNumber) {
    std::string out;
    const std::string number = showNumber ? std::to_string(seconds) : std::string();
    for (char c : labelTemplate) {
        if (c == '$') out += number;
        else out += c;
    }
    return out;
}

BoxAction runBoxTurn(BoxState& state, int32_t focusedControl, const BoxEvent& event, const BoxWindowOps& window) {
    moveHighlight(state, focusedControl, window);
    const BoxAction action = actionOf(state, event, window);
    if (action != BoxAction::None && state.timerActive) {
        window.stopTimer();
        state.timerActive = false;
        if (action == BoxAction::Activity && state.countdownButton != 0)
            window.setButtonLabel(state.countdownButton, countdownLabel(state.countdownTemplate, 0, false));
    }
    return action;
}

int32_t boxExitCode(const BoxState& state, const BoxSettings& settings) {
    return settings.message.empty() ? state.result : exitCodeNoBox;
}

std::string windowFailureReport(uint32_t errorCode, std::string_view reason) {
    while (!reason.empty() &&
           (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ' || reason.back() == '\t'))
        reason.remove_suffix(1);
    std::string report = "promptel: the box's window could not be created";
    if (!reason.empty()) report += std::string(": ") + std::string(reason);
    report += " (error " + std::to_string(errorCode) + ")\r\n";
    return report;
}

int32_t nextTabStop(const std::vector<int32_t>& tabStops, int32_t focusedControl, bool backwards) {
    if (tabStops.empty()) return 0;
    const auto at = std::find(tabStops.begin(), tabStops.end(), focusedControl);
    if (at == tabStops.end()) return backwards ? tabStops.back() : tabStops.front();
    const size_t index = static_cast<size_t>(at - tabStops.begin());
    if (backwards) return index == 0 ? tabStops.back() : tabStops[index - 1];
    return index + 1 == tabStops.size() ? tabStops.front() : tabStops[index + 1];
}
