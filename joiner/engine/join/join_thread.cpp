#include "join_thread.h"

#include "join_engine.h"

void joinThreadMain(void* argument) {
    JoinState& state = *static_cast<JoinState*>(argument);
    JoinWindowOps& window = state.window;
    window.setProgress(0);
    window.setCrcText(L"");
    window.setMd5Text(L"");
    window.setControlsIdle(false);
    window.setStatusText(L"Joining...");
    const bool closeWindow = runJoin(state);
    state.joinEnding = true;
    window.redrawList();
    window.setTaskbarState(TaskbarState::NoProgress);
    std::function<void()> close = window.closeWindow;
    // The window clears joinRunning on its own thread as it turns idle, so a Join pressed from then
    // on starts the next join at once: this worker touches nothing of the state after it.
    window.setControlsIdle(true);
    if (closeWindow) close();
}

void startJoin(JoinState& state) {
    JoinWindowOps& window = state.window;
    if (state.joinRunning) {
        if (state.joinEnding) return;
        window.setTaskbarState(TaskbarState::Indeterminate);
        state.stopRequested = true;
        return;
    }
    window.setTaskbarState(TaskbarState::Indeterminate);
    releaseJoinThread(state);
    const std::uint32_t count = state.parts ? state.parts->count : 0;
    if (count == 0) {
        window.showStatus(L"List is empty, no files to join!", StatusRed, true);
    } else if (count == 1) {
        window.showStatus(L"You have only one file in list!", StatusRed, true);
    } else {
        state.stopRequested = false;
        state.joinEnding = false;
        state.inAfterJoinActions = false;
        state.firstPartNotRestored = false;
        state.firstPartOldLength = -1;
        state.keepCompleteOutput = false;
        state.leftNotice.clear();
        state.joinRunning = true;
        state.workerThread = state.startThread(joinThreadMain, &state);
        if (state.workerThread) return;
        state.joinRunning = false;
        window.messageBox(L"Can't create thread :(", L"Seamwright", BoxTopmost | BoxIconError, false);
    }
    window.setTaskbarState(TaskbarState::NoProgress);
}

void pressJoinButton(JoinState& state, std::uint32_t clickMs) {
    // The clock wraps after 49.7 days; the signed distance stays right across it.
    const bool madeWhileJoining = state.turnedIdle && static_cast<std::int32_t>(clickMs - state.idleSinceMs) <= 0;
    if (!state.joinRunning && madeWhileJoining) return;
    startJoin(state);
}

void joinTurnedIdle(JoinState& state, std::uint32_t nowMs) {
    state.idleSinceMs = nowMs;
    state.turnedIdle = true;
    state.joinRunning = false;
}

void releaseJoinThread(JoinState& state) {
    releaseWorkerThread(state.workerThread);
    state.workerThread = nullptr;
}

ClosingStep closingStep(const JoinState& state, std::uint32_t elapsedMs, std::uint32_t stopWaitMs) {
    // After this bound a stuck worker is not coming back.
    constexpr std::uint32_t GiveUpMs = 8000;
    if (!state.joinRunning) return state.firstPartNotRestored ? ClosingStep::KeepOpen : ClosingStep::Close;
    if (state.inAfterJoinActions || state.cleaningUp || elapsedMs < stopWaitMs) return ClosingStep::Wait;
    return elapsedMs < GiveUpMs ? ClosingStep::CancelBlockedIo : ClosingStep::GiveUp;
}

void cancelBlockedIo(JoinState& state) {
    // With the output's beginCleanUp: either this sees the clean-up begun, or the clean-up waits
    // until this cancel is over (both flags sequentially consistent).
    state.cancellingIo = true;
    if (!state.cleaningUp) state.cancelIo(state.workerThread);
    state.cancellingIo = false;
}
