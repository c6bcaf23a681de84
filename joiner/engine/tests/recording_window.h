#pragma once
// A stand-in for the main window that records every operation the engine asks for, in order.
#include "join_state.h"
#include "part_list.h"
#include "window_ops.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct RecordedBox {
    std::wstring text;
    std::wstring caption;
    std::uint32_t style;
    bool ownedByMain;
};

struct RecordingWindow {
    JoinOptions options;
    std::wstring outputPath;
    PartList* parts = nullptr;  // removeAllForced clears it
    // The join's flag: cleared by setControlsIdle(true) as the real window does, and noted with
    // closeWindow (a close while it is still set would ask the user).
    std::atomic<bool>* joinRunning = nullptr;
    bool shellCallsFail = false;  // every shell call is refused
    std::vector<int> answers;     // message box answers in turn; Yes once they run out
    std::size_t answered = 0;

    std::vector<std::wstring> calls;  // one line per operation, e.g. "status red timed: Ready"
    std::vector<RecordedBox> boxes;
    std::vector<std::uint32_t> progress;
    std::vector<std::uint32_t> taskbarValues;
    std::wstring crcText, md5Text;
    std::vector<std::wstring> recycleRequests;
    std::function<void(std::uint32_t permille)> onProgress;  // lets a test act in the middle of a copy
    std::function<void()> onIdle;                          // lets a test act once the window shows its idle look again
    std::function<void(const std::wstring& line)> onCall;  // lets a test act after any operation

    // Lines that start with prefix, in order.
    std::vector<std::wstring> callsStartingWith(const std::wstring& prefix) const;
    bool called(const std::wstring& line) const;
};

JoinWindowOps recordingOps(RecordingWindow& window);
// A join's clock that has moved on by a second at each look, so that every step of the progress is
// reported: tests that act at a given step see each one.
std::uint32_t aSecondLaterAtEachLook();

// A fresh recording window and join state over parts (emptied), joining into outputPath with the
// pre-join questions off and the list kept after the join.
void joinThroughRecordingWindow(RecordingWindow& window, PartList& parts, JoinState& state,
                                const std::wstring& outputPath);

// The status of each part of the list, in list order.
std::vector<PartStatus> listedStatuses(const PartList& parts);
