#include "recording_window.h"

#include <algorithm>

namespace {

std::wstring colourName(std::uint32_t colour) {
    if (colour == StatusRed) return L"red";
    if (colour == StatusBlue) return L"blue";
    if (colour == StatusBlack) return L"black";
    return L"other";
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
        w.calls.push_back(L"status " + colourName(colour) + (timed ? L" timed: " : L" untimed: ") + text);
    };
    ops.resetStatus = [&w] { w.calls.push_back(L"resetStatus"); };
    ops.setStatusText = [&w](const std::wstring& text) { w.calls.push_back(L"statusText: " + text); };
    ops.setControlsIdle = [&w](bool idle) {
        w.calls.push_back(idle ? L"controls idle" : L"controls joining");
        if (idle && w.onIdle) w.onIdle();
    };
    ops.setProgress = [&w](std::uint32_t permille) {
        w.calls.push_back(L"progress " + std::to_wstring(permille));
        w.progress.push_back(permille);
        if (w.onProgress) w.onProgress(permille);
    };
    ops.setCrcText = [&w](const std::wstring& text) {
        w.calls.push_back(L"crc: " + text);
        w.crcText = text;
    };
    ops.setMd5Text = [&w](const std::wstring& text) {
        w.calls.push_back(L"md5: " + text);
        w.md5Text = text;
    };
    ops.redrawList = [&w] { w.calls.push_back(L"redrawList"); };
    ops.setTaskbarState = [&w](TaskbarState state) {
        w.calls.push_back(state == TaskbarState::NoProgress ? L"taskbar none" : L"taskbar indeterminate");
    };
    ops.setTaskbarValue = [&w](std::uint32_t permille) {
        w.calls.push_back(L"taskbarValue " + std::to_wstring(permille));
        w.taskbarValues.push_back(permille);
    };
    ops.removeAllForced = [&w] {
        w.calls.push_back(L"removeAll");
        if (w.parts) clear(*w.parts);
    };
    ops.closeWindow = [&w] {
        w.calls.push_back(w.joinRunning && *w.joinRunning ? L"closeWindow while joining" : L"closeWindow");
    };
    ops.messageBox = [&w](const std::wstring& text, const std::wstring& caption, std::uint32_t style, bool owned) {
        w.calls.push_back(L"box: " + caption);
        w.boxes.push_back({text, caption, style, owned});
        return w.answered < w.answers.size() ? w.answers[w.answered++] : BoxAnswerYes;
    };
    ops.shellOpen = [&w](const std::wstring& file, const std::wstring& parameters) {
        w.calls.push_back(L"shellOpen " + file + L" [" + parameters + L"]");
    };
    ops.recycleFiles = [&w](const std::wstring& list) {
        w.calls.push_back(L"recycle");
        w.recycleRequests.push_back(list);
    };
    ops.runOnWindowThread = [&w](const std::function<void()>& operation) {
        w.calls.push_back(L"onWindowThread");
        operation();
    };
    return ops;
}
