// The worker's way onto the window's thread: it queues one operation in the window object, sends
// a registered message that only says "run it", and waits until the window's thread has.
#include "win32_joiner_window.h"
#include "worker_handoff.h"

namespace {

UINT handoffMessage = 0;

}  // namespace

void setUpWorkerHandoff(JoinerWindow& window) {
    handoffMessage = RegisterWindowMessageW(WorkerHandoffMessageName);
    if (!window.operationDone) window.operationDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

void runOnWindowThread(JoinerWindow& window, const std::function<void()>& operation) {
    if (!window.hwnd || !handoffMessage || !window.operationDone ||
        GetWindowThreadProcessId(window.hwnd, nullptr) == GetCurrentThreadId()) {
        operation();
        return;
    }
    window.queuedOperation = &operation;
    SendMessageW(window.hwnd, handoffMessage, 0, 0);
    // Still queued: the window is gone and took nothing, so the operation is dropped.
    if (window.queuedOperation.exchange(nullptr) == &operation) return;
    // Taken, perhaps by a copy of the message another program sent, and perhaps still running in
    // a message box's loop after our own message found nothing: wait until it has finished.
    WaitForSingleObject(window.operationDone, INFINITE);
}

bool runQueuedOperation(JoinerWindow& window, UINT message) {
    if (!handoffMessage || message != handoffMessage) return false;
    if (const std::function<void()>* operation = window.queuedOperation.exchange(nullptr)) {
        (*operation)();
        SetEvent(window.operationDone);
    }
    return true;
}
