#pragma once
// The Join/Stop command, the worker thread that runs the join, and closing the window during one.
#include "join_state.h"

#include <cstdint>

// The Join/Stop command, on the window's thread.
void startJoin(JoinState& state);
// The Join/Stop button pressed at clickMs (the window's clock): a click made while the button still
// said Stop never starts a join, even when it arrives after the join has ended.
void pressJoinButton(JoinState& state, std::uint32_t clickMs);
// On the window's thread as the worker's last request turns the controls idle, at nowMs.
void joinTurnedIdle(JoinState& state, std::uint32_t nowMs);
// The worker thread's entry; the argument is the JoinState.
void joinThreadMain(void* state);
// At program exit: forgets the worker without waiting for it.
void releaseJoinThread(JoinState& state);

// Closing the window during a join stops it as Stop does, then waits for the worker to clean up.
enum class ClosingStep {
    Close,            // the join is over
    KeepOpen,         // over, but the first part could not be cut back: the window stays to say so
    Wait,             // the worker is still at work (in its after-join actions, for as long as they take)
    CancelBlockedIo,  // the worker has not stopped: a read or write it is stuck in is to give up
    GiveUp,           // the worker does not end; the program ends without it
};
// A stop takes effect within one block: a worker still busy after stopWaitMs is stuck in a read or a
// write (a network drive, a pipe), and its read or write is cancelled.
constexpr std::uint32_t ClosingStopWaitMs = 3000;
ClosingStep closingStep(const JoinState& state, std::uint32_t elapsedMs, std::uint32_t stopWaitMs = ClosingStopWaitMs);
// The window's way to make a stuck worker's read or write give up: never once the output's
// clean-up has begun (a cut-back or a removal cancelled half way would leave the damage).
void cancelBlockedIo(JoinState& state);
