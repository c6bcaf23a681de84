// Closing the window during a join: after the question, the join stops as Stop stops it, and the
// window closes once the worker has cut back or removed what it wrote.
#include "win32_joiner_window.h"

namespace {

// Until the join is over, the worker's requests (status, idle controls, a question) are messages
// sent to this thread: they run here while it waits, and nothing else does.
ClosingStep waitForStoppedJoin(JoinerWindow& window) {
    JoinState& join = window.join;
    join.stopRequested = true;
    const DWORD start = GetTickCount();
    for (;;) {
        const ClosingStep step = closingStep(join, GetTickCount() - start);
        if (step != ClosingStep::Wait && step != ClosingStep::CancelBlockedIo) return step;
        if (step == ClosingStep::CancelBlockedIo) cancelWorkerThreadIo(join.workerThread);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace

INT_PTR onClose(JoinerWindow& window) {
    // A question the worker asked while this close waits can bring a second close here.
    if (window.closing) return TRUE;
    if (window.join.workerThread && window.join.joinRunning) {
        const int answer = MessageBoxW(window.hwnd,
                                       L"Join operation is in progress, do you really wish to exit (not recommended)?",
                                       L"Join operation is in progress!", MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer != IDYES) return TRUE;
        window.closing = true;
        const ClosingStep step = waitForStoppedJoin(window);
        window.closing = false;
        if (step != ClosingStep::GiveUp) {
            // Past its last request the worker only returns.
            waitForWorkerThread(window.join.workerThread);
            releaseJoinThread(window.join);
        }
        // The status line says which first part could not be cut back, and to what length.
        if (step == ClosingStep::KeepOpen) return TRUE;
    }
    DestroyWindow(window.hwnd);
    return TRUE;
}
