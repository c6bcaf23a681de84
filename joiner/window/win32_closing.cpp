// Closing the window during a join, and the end of the session: the join stops as Stop stops it,
// and the window waits until the worker has cut back or removed what it wrote (join_ending.cpp).
#include "join_ending.h"
#include "resource_ids.h"
#include "win32_joiner_window.h"

namespace {

// Until the join is over, the worker's requests (status, idle controls, a question) are messages
// sent to this thread: they run here while it waits, and nothing else does.
JoinEndingOps waitOps() {
    const DWORD start = GetTickCount();
    JoinEndingOps ops;
    ops.elapsedMs = [start] { return static_cast<std::uint32_t>(GetTickCount() - start); };
    ops.runWorkerRequests = [] {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    };
    return ops;
}

// The worker is stuck and the program ends without it: say what it leaves to repair.
void sayWhatIsLeft(JoinerWindow& window) {
    const bool append = IsDlgButtonChecked(window.hwnd, IDC_APPEND) == BST_CHECKED;
    const std::wstring firstPart = window.parts.first ? window.parts.first->entry.path : std::wstring();
    const std::wstring text =
        unfinishedJoinText(append, firstPart, window.join.firstPartOldLength, textOf(window.outputBox));
    if (!text.empty()) MessageBoxW(window.hwnd, text.c_str(), L"Seamwright", MB_OK | MB_ICONWARNING);
}

// What the join left for the user to act on (a first part not cut back, a joined file kept under
// its temporary name), said before the window goes.
void sayWhatTheJoinLeft(JoinerWindow& window) {
    if (window.join.leftNotice.empty()) return;
    MessageBoxW(window.hwnd, window.join.leftNotice.c_str(), L"Seamwright", MB_OK | MB_ICONWARNING);
}

}  // namespace

INT_PTR onClose(JoinerWindow& window) {
    // A question the worker asked while this close waits can bring a second close here.
    if (window.closing) return TRUE;
    if (window.join.workerThread && window.join.joinRunning) {
        const int answer =
            MessageBoxW(window.hwnd, L"Join operation is in progress, do you really wish to exit (not recommended)?",
                        L"Join operation is in progress!", MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer != IDYES) return TRUE;
        window.closing = true;
        const ClosingStep step = waitForStoppedJoin(window.join, waitOps());
        window.closing = false;
        if (step != ClosingStep::GiveUp) {
            // Past its last request the worker only returns.
            waitForWorkerThread(window.join.workerThread);
            releaseJoinThread(window.join);
        } else {
            sayWhatIsLeft(window);
        }
        // The status line says which first part could not be cut back, and to what length.
        if (step == ClosingStep::KeepOpen) return TRUE;
        if (step == ClosingStep::Close) sayWhatTheJoinLeft(window);
    }
    DestroyWindow(window.hwnd);
    return TRUE;
}

INT_PTR onEndSession(JoinerWindow& window, bool sessionEnds) {
    // Nobody answers a question now: the worker's are declined without a box.
    if (!sessionEnds) return TRUE;
    window.sessionEnding = true;
    const ClosingStep step = endSession(window.join, sessionEnds, waitOps());
    // WM_DESTROY may never come: the process can be ended once this returns.
    saveJoinOptions(window);
    if (step == ClosingStep::GiveUp) {
        sayWhatIsLeft(window);
    } else {
        sayWhatTheJoinLeft(window);
    }
    return TRUE;
}
