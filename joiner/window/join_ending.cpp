#include "join_ending.h"

#include "path_name.h"

ClosingStep waitForStoppedJoin(JoinState& join, const JoinEndingOps& ops) {
    join.stopRequested = true;
    for (;;) {
        const ClosingStep step = closingStep(join, ops.elapsedMs());
        if (step != ClosingStep::Wait && step != ClosingStep::CancelBlockedIo) return step;
        if (step == ClosingStep::CancelBlockedIo) cancelBlockedIo(join);
        ops.runWorkerRequests();
    }
}

ClosingStep endSession(JoinState& join, bool sessionEnds, const JoinEndingOps& ops) {
    if (!sessionEnds || !join.workerThread || !join.joinRunning) return ClosingStep::Close;
    return waitForStoppedJoin(join, ops);
}

std::wstring unfinishedJoinText(bool append, const std::wstring& firstPartPath, std::int64_t firstPartOldLength,
                                const std::wstring& outputPath) {
    if (append) {
        if (firstPartOldLength < 0) return {};
        return L"The join did not end. First file " + lastNameComponent(firstPartPath) +
               L" may be left longer: cut it back to " + std::to_wstring(firstPartOldLength) + L" bytes!";
    }
    if (outputPath.empty()) return {};
    return L"The join did not end. An unfinished temporary file may be left beside " +
           lastNameComponent(outputPath) + L".";
}
