#pragma once
// Ending a running join from the window: closing it after the question, and the end of the
// session. The join stops as Stop stops it, and the window waits until the worker is over, its
// clean-up (cutting the first part back, removing the temporary file) included.
#include "join_thread.h"

#include <cstdint>
#include <functional>
#include <string>

// What the wait needs of the window.
struct JoinEndingOps {
    // Milliseconds since the wait began.
    std::function<std::uint32_t()> elapsedMs;
    // Runs the worker's requests (status, idle controls) that come within a short while, then returns.
    std::function<void()> runWorkerRequests;
};

// Asks the join to stop and waits until it is over: Close or KeepOpen (the first part could not be
// cut back), or GiveUp when the worker, not cleaning up, stays stuck in a read or write.
ClosingStep waitForStoppedJoin(JoinState& join, const JoinEndingOps& ops);

// WM_ENDSESSION: when the session ends (sessionEnds) during a join, the join stops and the wait for
// its clean-up ends within the time Windows gives (GiveUp when it is not over by then), as the
// process may be ended right after. Close when there was nothing to wait for.
ClosingStep endSession(JoinState& join, bool sessionEnds, const JoinEndingOps& ops);

// What the program leaves when it must end while the worker is stuck: the first part appended to
// (its length before the join, -1 when it was never opened) or the output's temporary file beside
// outputPath. Empty when nothing was opened.
std::wstring unfinishedJoinText(bool append, const std::wstring& firstPartPath, std::int64_t firstPartOldLength,
                                const std::wstring& outputPath);
