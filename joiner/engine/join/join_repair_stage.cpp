#include "join_repair_stage.h"

#include "join_repair.h"

#include <vector>

namespace {

// Bytes of each listed part as the copy pass read them: the parts' sizes now.
std::vector<std::uint64_t> copiedSizes(const FileOps& files, const PartList& parts) {
    std::vector<std::uint64_t> sizes;
    for (const PartNode* node = parts.first; node; node = node->next) {
        const FileHandle part = files.openForReading(node->entry.path);
        const std::int64_t size = part == InvalidFile ? 0 : files.size(part);
        if (part != InvalidFile) files.close(part);
        sizes.push_back(size > 0 ? static_cast<std::uint64_t>(size) : 0);
    }
    return sizes;
}

RepairStageResult failed(JoinState& state, const std::wstring& text) {
    state.window.showStatus(text, StatusRed, true);
    return {RepairStageEnd::Failed, 0, 0};
}

}  // namespace

RepairStageResult repairDamagedSlices(JoinOutput& output, PartList& parts, const Par2Checks& checks) {
    JoinState& state = output.state;
    const FileOps& files = *state.files;
    if (output.append || !checks.set.found) return {};
    const Par2Verdict verdict = par2Verdict(checks);
    if (verdict.badInputSlices.empty()) return {};
    if (!par2SetComplete(checks.set)) return {RepairStageEnd::TooFew, 0, verdict.badInputSlices.size()};

    RepairJob job;
    job.set = &checks.set;
    job.damaged = verdict.badInputSlices;
    job.outputPath = output.partialPath;
    job.files = &files;
    job.threads = state.processorCount();
    job.startThread = state.startThread;
    job.stopRequested = &state.stopRequested;
    // The copy's progress has reached its end by now; the solve, which can take minutes, shows its own.
    JoinWindowOps& window = state.window;
    job.solveProgress = [&window](std::uint32_t permille) {
        window.setProgress(permille);
        window.setTaskbarValue(permille);
    };
    // The output was opened for writing only; the repair reads it too.
    const bool closed = files.close(output.handle);
    output.handle = files.openForReadWrite(output.partialPath);
    if (!closed || output.handle == InvalidFile) return failed(state, L"File write failed! Disk space low?");
    job.output = output.handle;
    const std::int64_t written = files.size(output.handle);
    if (!joinRepairRegions(checks.set, parts, output.path, output.partialPath,
                           written > 0 ? static_cast<std::uint64_t>(written) : 0, copiedSizes(files, parts),
                           platformNameRules(), job.regions)) {
        return {RepairStageEnd::TooFew, 0, verdict.badInputSlices.size()};
    }
    const RepairOutcome outcome = repairOutput(job);
    switch (outcome.end) {
    case RepairEnd::Repaired:
        break;
    case RepairEnd::TooFew:
        return {RepairStageEnd::TooFew, 0, outcome.moreNeeded};
    case RepairEnd::Stopped:
        state.window.resetStatus();
        return {RepairStageEnd::Failed, 0, 0};
    case RepairEnd::ReadFailed:
        return failed(state, L"File read failed!");
    case RepairEnd::WriteFailed:
        return failed(state, L"File write failed! Disk space low?");
    case RepairEnd::NoMemory:
        return failed(state, L"Not enough memory to join!");
    case RepairEnd::StillDamaged:
        return failed(state, L"Repaired output does not match its checksum!");
    }
    return {RepairStageEnd::Repaired, outcome.rebuilt, 0};
}

void markRepairedParts(PartList& parts, const Par2Checks& checks) {
    const Par2Verdict verdict = par2Verdict(checks);
    std::size_t position = 0;
    for (PartNode* node = parts.first; node; node = node->next, ++position) {
        const std::size_t file = position < checks.partFile.size() ? checks.partFile[position] : NoPar2File;
        if (file != NoPar2File && file < verdict.files.size() && !verdict.files[file].badSlices.empty()) {
            node->entry.status = PartStatus::Repaired;
        }
    }
}
