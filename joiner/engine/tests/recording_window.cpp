#include "recording_window.h"

#include <algorithm>

namespace {

std::wstring colourName(std::uint32_t colour) {
    if (colour == StatusRed) return L"red";
    if (colour == StatusBlue) return L"blue";
    if (colour == StatusBlack) return L"black";
    return L"other";
}

void record(RecordingWindow& w, const std::wstring& line) {
    w.calls.push_back(line);
    if (w.onCall) w.onCall(line);
}

}  // namespace

std::vector<std::wstring> RecordingWindow::callsStartingWith(const std::wstring& prefix) const {
    std::vector<std::wstring> found;
    for (const std::wstring& line : calls) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

bool RecordingWindow::called(const std::wstring& line) const {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

JoinWindowOps recordingOps(RecordingWindow& w) {
    JoinWindowOps ops;
    ops.readOptions = [&w] { return w.options; };
    ops.readOutputPath = [&w] { return w.outputPath; };
    ops.showStatus = [&w](const std::wstring& text, std::uint32_t colour, bool timed) {
        record(w, L"status " + colourName(colour) + (timed ? L" timed: " : L" untimed: ") + text);
    };
    ops.resetStatus = [&w] { record(w, L"resetStatus"); };
    ops.setStatusText = [&w](const std::wstring& text) { record(w, L"statusText: " + text); };
    ops.setControlsIdle = [&w](bool idle) {
        if (idle && w.joinRunning) *w.joinRunning = false;
        record(w, idle ? L"controls idle" : L"controls joining");
        if (idle && w.onIdle) w.onIdle();
    };
    ops.setProgress = [&w](std::uint32_t permille) {
        record(w, L"progress " + std::to_wstring(permille));
        w.progress.push_back(permille);
        if (w.onProgress) w.onProgress(permille);
    };
    ops.setCrcText = [&w](const std::wstring& text) {
        record(w, L"crc: " + text);
        w.crcText = text;
    };
    ops.setMd5Text = [&w](const std::wstring& text) {
        record(w, L"md5: " + text);
        w.md5Text = text;
    };
    ops.redrawList = [&w] { record(w, L"redrawList"); };
    ops.setTaskbarState = [&w](TaskbarState state) {
        record(w, state == TaskbarState::NoProgress ? L"taskbar none" : L"taskbar indeterminate");
    };
    ops.setTaskbarValue = [&w](std::uint32_t permille) {
        record(w, L"taskbarValue " + std::to_wstring(permille));
        w.taskbarValues.push_back(permille);
    };
    ops.removeAllForced = [&w] {
        record(w, L"removeAll");
        if (w.parts) clear(*w.parts);
    };
    ops.closeWindow = [&w] {
        record(w, w.joinRunning && *w.joinRunning ? L"closeWindow while joining" : L"closeWindow");
    };
    ops.messageBox = [&w](const std::wstring& text, const std::wstring& caption, std::uint32_t style, bool owned) {
        record(w, L"box: " + caption);
        w.boxes.push_back({text, caption, style, owned});
        return w.answered < w.answers.size() ? w.answers[w.answered++] : BoxAnswerYes;
    };
    ops.shellOpen = [&w](const std::wstring& file, const std::wstring& parameters) {
        record(w, L"shellOpen " + file + L" [" + parameters + L"]");
        return !w.shellCallsFail;
    };
    ops.recycleFiles = [&w](const std::wstring& list) {
        record(w, L"recycle");
        w.recycleRequests.push_back(list);
        return !w.shellCallsFail;
    };
    ops.runOnWindowThread = [&w](const std::function<void()>& operation) {
        record(w, L"onWindowThread");
        operation();
    };
    return ops;
}

std::vector<PartStatus> listedStatuses(const PartList& parts) {
    std::vector<PartStatus> found;
    for (const PartNode* node = parts.first; node; node = node->next) found.push_back(node->entry.status);
    return found;
}

std::uint32_t aSecondLaterAtEachLook() {
    static std::atomic<std::uint32_t> now{0};
    return now += 1000;
}

void joinThroughRecordingWindow(RecordingWindow& window, PartList& parts, JoinState& state,
                                const std::wstring& outputPath) {
    window = RecordingWindow{};
    clear(parts);
    window.parts = &parts;
    window.outputPath = outputPath;
    window.options.testMissingParts = false;
    window.options.testPartSizes = false;
    window.options.clearListAfterJoin = false;
    state.parts = &parts;
    state.window = recordingOps(window);
    state.clockMs = aSecondLaterAtEachLook;
    state.stopRequested = false;
}
