#include "join_ending.h"

#include "path_name.h"

namespace {

// Windows lets a program take 5 seconds over WM_ENDSESSION before it may end it ("Shutdown Changes
// for Windows Vista"); the wait ends short of that, so that the options are still written, and a
// stuck read or write is given up early enough to leave time for the clean-up.
constexpr std::uint32_t SessionEndWaitMs = 4000;
constexpr std::uint32_t SessionEndStopWaitMs = 1000;

ClosingStep waitUntilOver(JoinState& join, const JoinEndingOps& ops, std::uint32_t deadlineMs,
                          std::uint32_t stopWaitMs) {
    // What is complete stays: only an explicit Stop throws a finished output away.
    join.keepCompleteOutput = true;
    join.stopRequested = true;
    for (;;) {
        const std::uint32_t elapsed = ops.elapsedMs();
        const ClosingStep step = elapsed >= deadlineMs ? ClosingStep::GiveUp : closingStep(join, elapsed, stopWaitMs);
        if (step != ClosingStep::Wait && step != ClosingStep::CancelBlockedIo) return step;
        if (step == ClosingStep::CancelBlockedIo) cancelBlockedIo(join);
        ops.runWorkerRequests();
    }
}

}  // namespace

ClosingStep waitForStoppedJoin(JoinState& join, const JoinEndingOps& ops) {
    return waitUntilOver(join, ops, UINT32_MAX, ClosingStopWaitMs);
}

ClosingStep endSession(JoinState& join, bool sessionEnds, const JoinEndingOps& ops) {
    if (!sessionEnds || !join.workerThread || !join.joinRunning) return ClosingStep::Close;
    // Past the deadline the process may end at any moment: what an append leaves is recorded on
    // the disk beside the first part already, and the next join that lists it cuts it back.
    return waitUntilOver(join, ops, SessionEndWaitMs, SessionEndStopWaitMs);
}

std::wstring unfinishedJoinText(bool append, const std::wstring& firstPartPath, std::int64_t firstPartOldLength,
                                const std::wstring& outputPath) {
    if (append) {
        if (firstPartOldLength < 0) return {};
        return L"The join did not end. First file " + lastNameComponent(firstPartPath) +
               L" may be left longer: cut it back to " + std::to_wstring(firstPartOldLength) + L" bytes!";
    }
    if (outputPath.empty()) return {};
    return L"The join did not end. An unfinished temporary file may be left beside " + lastNameComponent(outputPath) +
           L".";
}
