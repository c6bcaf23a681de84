#include "join_repair_stage.h"

#include "join_repair.h"

#include "hashes.h"

#include <algorithm>
#include <memory>
#include <new>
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

enum class SideCheck { Done, Stopped, ReadFailed };

// The set's files that the output does not hold, found in the first part's folder by their names and
// checked slice by slice, so that their sound slices serve the solve; a region each, without a
// source where the file is not there.
SideCheck checkSideFiles(JoinState& state, const std::wstring& firstPart, Par2Checks& checks,
                         std::vector<RepairRegion>& regions) {
    if (checks.sideFiles.empty()) return SideCheck::Done;
    const FileOps& files = *state.files;
    const NameRules rules = platformNameRules();
    const std::size_t separator = firstPart.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"" : firstPart.substr(0, separator + 1);
    const std::vector<std::wstring> listing = state.checksumSource.list(folder + L"*");
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[JoinBlockSize]);
    if (!block) return SideCheck::ReadFailed;
    for (std::size_t file : checks.sideFiles) {
        RepairRegion region;
        region.file = file;
        region.inOutput = false;
        const std::vector<std::wstring> keys = listedNameKeys(rules, checks.set.files[file].name);
        for (const std::wstring& name : listing) {
            if (std::find(keys.begin(), keys.end(), rules.caseKey(name)) != keys.end()) region.source = folder + name;
        }
        const FileHandle handle = region.source.empty() ? InvalidFile : files.openForReading(region.source);
        if (handle == InvalidFile) {
            region.source.clear();
            regions.push_back(region);
            continue;
        }
        beginPar2File(checks, checks.part, file);
        for (;;) {
            const std::int64_t got = files.read(handle, block.get(), JoinBlockSize);
            if (got <= 0 || state.stopRequested) {
                if (got < 0 || state.stopRequested) {
                    files.close(handle);
                    return state.stopRequested ? SideCheck::Stopped : SideCheck::ReadFailed;
                }
                break;
            }
            region.sourceLength += static_cast<std::uint64_t>(got);
            feedPar2File(checks, checks.part, block.get(), static_cast<std::uint32_t>(got));
        }
        files.close(handle);
        endPar2File(checks, checks.part);
        regions.push_back(region);
    }
    return SideCheck::Done;
}

// The damaged slices of the output's file that the copy pass found elsewhere in the joined bytes.
std::vector<FoundSlice> foundElsewhere(const Par2Checks& checks, const std::vector<RepairRegion>& regions,
                                       const std::vector<std::uint32_t>& damaged) {
    std::vector<FoundSlice> found;
    const SliceSearch& search = checks.outputSearch;
    if (!search.active || regions.size() != 1 || regions.front().file != checks.outputFile) return found;
    const std::uint64_t first = par2FirstSlice(checks.set, checks.outputFile);
    for (std::uint32_t input : damaged) {
        if (input < first || input - first >= search.foundAt.size()) continue;
        const std::uint64_t at = search.foundAt[input - first];
        if (at != NotFoundSlice) found.push_back({input, at});
    }
    return found;
}

RepairStageResult failed(JoinState& state, const std::wstring& text) {
    state.window.showStatus(text, StatusRed, true);
    return {RepairStageEnd::Failed, 0, 0};
}

}  // namespace

RepairStageResult repairDamagedSlices(JoinOutput& output, PartList& parts, Par2Checks& checks) {
    JoinState& state = output.state;
    const FileOps& files = *state.files;
    if (output.append || !checks.set.found || !parts.first) return {};
    // Only damage in the output's own files calls for a repair.
    const std::size_t outputDamaged = par2OutputSlicesDamaged(checks, par2Verdict(checks));
    if (outputDamaged == 0) return {};
    if (!par2SetComplete(checks.set)) return {RepairStageEnd::TooFew, 0, outputDamaged};

    // The set's other files are checked into the same record: the copy pass is over, and their
    // slices are the solve's inputs too.
    Par2Checks& withSideFiles = checks;
    std::vector<RepairRegion> sideRegions;
    switch (checkSideFiles(state, parts.first->entry.path, withSideFiles, sideRegions)) {
    case SideCheck::Done: break;
    case SideCheck::Stopped: state.window.resetStatus(); return {RepairStageEnd::Failed, 0, 0};
    case SideCheck::ReadFailed: return failed(state, L"File read failed!");
    }
    const Par2Verdict verdict = par2Verdict(withSideFiles);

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
    const std::vector<std::uint64_t> copied = copiedSizes(files, parts);
    if (!joinRepairRegions(checks, parts, output.partialPath, written > 0 ? static_cast<std::uint64_t>(written) : 0,
                           copied, job.regions)) {
        return {RepairStageEnd::TooFew, 0, outputDamaged};
    }
    std::size_t position = 0;
    for (const PartNode* node = parts.first; node; node = node->next, ++position) {
        job.joined.push_back({node->entry.path, copied[position]});
    }
    job.found = foundElsewhere(checks, job.regions, verdict.badInputSlices);
    job.regions.insert(job.regions.end(), sideRegions.begin(), sideRegions.end());
    const RepairOutcome outcome = repairOutput(job);
    switch (outcome.end) {
    case RepairEnd::Repaired: break;
    case RepairEnd::TooFew: return {RepairStageEnd::TooFew, 0, outcome.moreNeeded};
    case RepairEnd::Stopped: state.window.resetStatus(); return {RepairStageEnd::Failed, 0, 0};
    case RepairEnd::ReadFailed: return failed(state, L"File read failed!");
    case RepairEnd::WriteFailed: return failed(state, L"File write failed! Disk space low?");
    case RepairEnd::NoMemory: return failed(state, L"Not enough memory to join!");
    case RepairEnd::StillDamaged: return failed(state, L"Repaired output does not match its checksum!");
    }
    // Slices found elsewhere were moved, not rebuilt.
    const std::size_t rebuilt = outputDamaged > outcome.placed ? outputDamaged - outcome.placed : 0;
    return {RepairStageEnd::Repaired, rebuilt, 0};
}

WholeHashes readBackHashes(JoinOutput& output, bool crc, bool md5) {
    WholeHashes hashes;
    if ((!crc && !md5) || output.handle == InvalidFile) return hashes;
    const FileOps& files = *output.state.files;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[JoinBlockSize]);
    if (!block || !files.seekTo(output.handle, 0)) return hashes;
    Crc32State crcState = crc32Begin();
    Md5Context md5Context;
    md5Begin(md5Context);
    for (;;) {
        const std::int64_t got = files.read(output.handle, block.get(), JoinBlockSize);
        if (got < 0 || output.state.stopRequested) return hashes;
        if (got == 0) break;
        const auto length = static_cast<std::uint32_t>(got);
        if (crc) crc32Update(crcState, block.get(), length);
        if (md5) md5Update(md5Context, block.get(), length);
    }
    if (crc) hashes.crc = crc32Text(crcState);
    if (md5) hashes.md5 = md5FinalText(md5Context);
    return hashes;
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
