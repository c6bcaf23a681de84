#include "join_engine.h"

#include "after_join.h"
#include "block_consumer.h"
#include "cut_back_record.h"
#include "join_output.h"
#include "join_repair.h"
#include "path_name.h"
#include "prejoin_checks.h"

#include <memory>
#include <new>

namespace {

const wchar_t* const TextCannotOpen = L"File cannot be opened!";
const wchar_t* const TextCannotCreate = L"File cannot be created!";
const wchar_t* const TextWriteFailed = L"File write failed! Disk space low?";
const wchar_t* const TextReadFailed = L"File read failed!";
const wchar_t* const TextOutputIsPart = L"Output file is one of the parts to join!";
const wchar_t* const TextFirstRepeated = L"The first file is in the list again as a later part!";
const wchar_t* const TextNoMemory = L"Not enough memory to join!";
const wchar_t* const TextStillDamaged = L"Repaired output does not match its checksum!";

// An open file that is closed on every way out.
struct OpenFile {
    const FileOps& files;
    FileHandle handle = InvalidFile;

    OpenFile(const FileOps& ops, FileHandle opened) : files(ops), handle(opened) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { close(); }
    bool valid() const { return handle != InvalidFile; }
    bool close() {
        if (handle == InvalidFile) return true;
        bool ok = files.close(handle);
        handle = InvalidFile;
        return ok;
    }
};

void fail(JoinState& state, const std::wstring& text) { state.window.showStatus(text, StatusRed, true); }

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Whether a and b name one file. The volume and file index decide where the file system has
// them; an index of 0 means it has none (some network and FAT drivers), and then the full paths,
// compared without regard to case, decide instead, so good joins are never refused for it.
bool sameFile(const JoinState& state, const std::wstring& a, const FileIdentity& aIdentity, const std::wstring& b) {
    FileIdentity bIdentity;
    const bool bKnown = state.files->identity(b, bIdentity);
    if (bKnown && aIdentity.index != 0 && bIdentity.index != 0) return sameFileIdentity(aIdentity, bIdentity);
    const std::wstring aFull = state.fullPath(a);
    const std::wstring bFull = state.fullPath(b);
    // Without both full paths, the paths as given are all there is to compare.
    if (aFull.empty() || bFull.empty()) return samePathIgnoringCase(a, b);
    return samePathIgnoringCase(aFull, bFull);
}

// Whether the file under target is also one of the parts from `from` on. Compared by identity, so
// another spelling of the same path, a link or a different case still counts.
bool isAmongParts(const JoinState& state, const std::wstring& target, const PartNode* from) {
    FileIdentity targetIdentity;
    if (!state.files->identity(target, targetIdentity)) return false;
    for (const PartNode* node = from; node; node = node->next) {
        if (sameFile(state, target, targetIdentity, node->entry.path)) return true;
    }
    return false;
}

// Checksum results belong to the entries the window reads, so they change on its thread.
void onWindowThread(JoinWindowOps& window, const std::function<void()>& operation) {
    if (window.runOnWindowThread) {
        window.runOnWindowThread(operation);
    } else {
        operation();
    }
}

// Each report waits for the window's thread to take it, and a busy or slow window thread would
// hold up the copy: a few reports a second show the same progress.
constexpr std::uint32_t ProgressIntervalMs = 100;

// How far the join has come, in thousandths of the bytes it reads.
struct Progress {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    std::uint32_t lastPermille = 0;
    bool reported = false;
    std::uint32_t reportedAtMs = 0;
};

// What one join works with from the opening of its output to its end.
struct Join {
    JoinState& state;
    PartList& parts;
    JoinOutput output;
    BlockConsumer consumer;
    Progress progress;
    PartNode* firstToRead = nullptr;

    explicit Join(JoinState& join) : state(join), parts(*join.parts), output(join) {}
};

// An unknown size is no number; counting it would wrap the total round.
std::uint64_t countedSize(const PartEntry& entry) { return entry.size == SizeUnknown ? 0 : entry.size; }

void advance(Join& join, std::uint64_t bytes) {
    Progress& progress = join.progress;
    progress.done += bytes;
    if (progress.total == 0) return;
    const auto permille = static_cast<std::uint32_t>(progress.done * 1000 / progress.total);
    if (permille == progress.lastPermille) return;
    // The end is always shown.
    const std::uint32_t now = join.state.clockMs();
    if (permille < 1000 && progress.reported && now - progress.reportedAtMs < ProgressIntervalMs) return;
    progress.reported = true;
    progress.reportedAtMs = now;
    progress.lastPermille = permille;
    join.state.window.setProgress(permille);
    join.state.window.setTaskbarValue(permille);
}

enum class BlockRun { Done, Stopped, ReadFailed, WriteFailed };

// Every block of a file through the consumer and, when asked, into the output. Stop is looked at
// after each read: the block read when it came is neither watched nor written.
BlockRun passBlocks(Join& join, FileHandle from, bool write) {
    const FileOps& files = *join.state.files;
    for (;;) {
        std::uint8_t* block = blockToFill(join.consumer);
        const std::int64_t got = files.read(from, block, JoinBlockSize);
        // A read given up because the window closes is a stop, not a damaged part.
        if (got < 0) return join.state.stopRequested ? BlockRun::Stopped : BlockRun::ReadFailed;
        if (got == 0) return join.state.stopRequested ? BlockRun::Stopped : BlockRun::Done;
        const auto length = static_cast<std::uint32_t>(got);
        advance(join, length);
        if (join.state.stopRequested) return BlockRun::Stopped;
        // The hashing threads watch the block while it is written.
        consumeBlock(join.consumer, length);
        if (write && !writeOutput(join.output, block, length)) return BlockRun::WriteFailed;
    }
}

// False, after telling the user, when a run of blocks ended the join. The output is undone as the
// Join record goes.
bool runCompleted(Join& join, BlockRun run, PartEntry& entry) {
    switch (run) {
    case BlockRun::Done: return true;
    case BlockRun::Stopped: join.state.window.resetStatus(); return false;
    case BlockRun::ReadFailed:
        fail(join.state, TextReadFailed);
        entry.status = PartStatus::CannotOpenForReading;
        return false;
    case BlockRun::WriteFailed: fail(join.state, TextWriteFailed); return false;
    }
    return false;
}

// A first part that an earlier join could not cut back is not built on, as the first part or as
// any other: it is cut back now, or the join is refused.
bool earlierFirstPartsRestored(JoinState& state) {
    for (PartNode* node = state.parts->first; node; node = node->next) {
        if (!honourCutBackRecord(state, node->entry.path)) {
            node->entry.status = PartStatus::CannotOpenForWriting;
            return false;
        }
    }
    return true;
}

// The options of the join's start, earlier results forgotten, the pre-join checks asked.
bool prepareJoin(JoinState& state, JoinOptions& atStart) {
    JoinWindowOps& window = state.window;
    PartList& parts = *state.parts;
    atStart = window.readOptions();
    if (hasChecksumResults(parts)) onWindowThread(window, [&] { clearChecksumResults(parts); });
    if (atStart.testMissingParts || atStart.testPartSizes) {
        if (!runPreJoinChecks(parts, atStart.testMissingParts, atStart.testPartSizes, window)) {
            window.resetStatus();
            return false;
        }
    }
    return true;
}

// The first part itself, opened to append to.
bool openFirstPart(Join& join) {
    PartEntry& first = join.parts.first->entry;
    // Reading a part while appending to the same file would never reach its end.
    if (isAmongParts(join.state, first.path, join.parts.first->next)) {
        fail(join.state, TextFirstRepeated);
        return false;
    }
    switch (openAppendOutput(join.output, first)) {
    case AppendOpen::Opened: break;
    case AppendOpen::CannotOpen:
        fail(join.state, TextCannotOpen);
        first.status = PartStatus::CannotOpenForWriting;
        return false;
    case AppendOpen::NotRecorded:
        fail(join.state, L"The first file's length could not be recorded beside it!");
        return false;
    }
    join.firstToRead = join.parts.first->next;
    return true;
}

// A new output under the name in the output path field, written under a temporary name until it is complete.
bool openNewFile(Join& join) {
    JoinState& state = join.state;
    const std::wstring outputPath = state.window.readOutputPath();
    if (outputPath.empty()) {
        fail(state, L"Save As file path not specified!");
        return false;
    }
    // The window hands the name as typed when it has no full form, which no file is created under.
    if (state.fullPath(outputPath).empty()) {
        fail(state, TextCannotCreate);
        return false;
    }
    // Replacing the output would take that part away before it is read.
    if (isAmongParts(state, outputPath, join.parts.first)) {
        fail(state, TextOutputIsPart);
        return false;
    }
    if (state.files->exists(outputPath)) {
        const int answer =
            state.window.messageBox(L"Output file already exists. Do you wish to overwrite file?",
                                    L"File Already Exists", BoxYesNo | BoxIconQuestion | BoxDefaultButton2, true);
        if (answer != BoxAnswerYes) {
            state.window.setStatusText(L"Ready");
            return false;
        }
        if (!outputReplaceable(state, outputPath)) {
            fail(state, TextCannotCreate);
            return false;
        }
    }
    if (!openNewOutput(join.output, outputPath)) {
        fail(state, TextCannotCreate);
        return false;
    }
    join.firstToRead = join.parts.first;
    return true;
}

// The bytes to read: the parts to copy, and the first part when it is read again.
void startProgress(Join& join) {
    join.state.window.setTaskbarValue(0);
    if (join.output.append && watchesPart(join.consumer, 0))
        join.progress.total += countedSize(join.parts.first->entry);
    for (const PartNode* node = join.firstToRead; node; node = node->next) {
        join.progress.total += countedSize(node->entry);
    }
}

// Appending: the hashes cover the whole output, and a listed first part is checked, so its own
// content passes through the consumer first. Then the position goes to its end.
bool readFirstPartAgain(Join& join) {
    PartEntry& first = join.parts.first->entry;
    if (watchesPart(join.consumer, 0)) {
        beginPart(join.consumer, 0);
        const BlockRun run = passBlocks(join, join.output.handle, false);
        endPart(join.consumer);
        if (!runCompleted(join, run, first)) return false;
    }
    // Without the end position the parts would overwrite the first file's own content.
    if (!seekToAppendPoint(join.output)) {
        fail(join.state, TextCannotOpen);
        first.status = PartStatus::CannotOpenForWriting;
        return false;
    }
    return true;
}

bool copyParts(Join& join) {
    const FileOps& files = *join.state.files;
    std::size_t position = join.output.append ? 1 : 0;
    for (PartNode* node = join.firstToRead; node; node = node->next, ++position) {
        PartEntry& entry = node->entry;
        OpenFile part(files, files.openForReading(entry.path));
        if (!part.valid()) {
            fail(join.state, TextCannotOpen);
            entry.status = PartStatus::CannotOpenForReading;
            return false;
        }
        beginPart(join.consumer, position);
        const BlockRun run = passBlocks(join, part.handle, true);
        endPart(join.consumer);
        if (!runCompleted(join, run, entry)) return false;
    }
    return true;
}

// Where a complete new output stayed, and why, until the user acts.
void sayKept(Join& join, const std::wstring& why) {
    JoinState& state = join.state;
    state.leftNotice = why + L"Joined file kept as " + lastNameComponent(join.output.partialPath) + L".";
    state.window.showStatus(state.leftNotice, StatusRed, false);
}

// The output takes its place: on the disk, closed, and a new output given its name (takeName).
bool finishOutput(Join& join, bool takeName) {
    JoinState& state = join.state;
    switch (completeOutput(join.output, takeName)) {
    case OutputEnd::Complete: state.inAfterJoinActions = takeName; return true;
    case OutputEnd::Stopped: state.window.resetStatus(); return false;
    case OutputEnd::WriteLost: fail(state, TextWriteFailed); return false;
    case OutputEnd::RecordStays: {
        const std::wstring name = lastNameComponent(join.output.path);
        state.leftNotice = name + L" is joined, but " + lastNameComponent(cutBackRecordPath(join.output.path)) +
                           L" could not be removed! Delete it before the next join.";
        state.window.showStatus(state.leftNotice, StatusRed, false);
        return false;
    }
    case OutputEnd::NameNotTaken: {
        const std::wstring name = lastNameComponent(join.output.path);
        sayKept(join, state.files->exists(join.output.path) ? name + L" could not be replaced! "
                                                            : name + L" could not be created! ");
        return false;
    }
    }
    return false;
}

// An appended part that does not match its checksum: the first part goes back to what it was, so
// that the list joins again once the part is replaced, and the first part's own checksum holds.
void undoAppend(Join& join, const ChecksumVerdict& verdict) {
    const bool restored = abandonOutput(join.output);
    onWindowThread(join.state.window, [&] { applyChecksumResults(join.parts, join.consumer.checks); });
    if (restored) {
        fail(join.state, verdict.firstBad + L" does not match its checksum! First file restored.");
    }
}

// Hash texts and checksum results of a complete join.
void showResults(Join& join, const WholeHashes& whole, const ChecksumVerdict& verdict) {
    JoinWindowOps& window = join.state.window;
    if (join.consumer.crcShown) window.setCrcText(widen(whole.crc));
    if (join.consumer.md5Shown) window.setMd5Text(widen(whole.md5));
    if (verdict.checked || !join.consumer.checks.par2.setNote.empty()) {
        onWindowThread(window, [&] { applyChecksumResults(join.parts, join.consumer.checks); });
    }
}

// False, after telling the user, when the repair stage ended the join; the output is undone as the
// Join record goes.
bool repairCompleted(Join& join, RepairEnd end) {
    switch (end) {
    case RepairEnd::NotNeeded:
    case RepairEnd::Repaired:
    case RepairEnd::TooFew: return true;
    case RepairEnd::Stopped: join.state.window.resetStatus(); return false;
    case RepairEnd::ReadFailed: fail(join.state, TextReadFailed); return false;
    case RepairEnd::WriteFailed: fail(join.state, TextWriteFailed); return false;
    case RepairEnd::NoMemory: fail(join.state, TextNoMemory); return false;
    case RepairEnd::StillDamaged: fail(join.state, TextStillDamaged); return false;
    }
    return false;
}

// Hash texts, checksum results and the status line of a complete join. A repaired output: the
// parts rebuilt show it. Too little recovery data: the status says how much more is needed.
void reportJoin(Join& join, const WholeHashes& whole, const ChecksumVerdict& verdict, const RepairOutcome& repair,
                bool clearList) {
    JoinWindowOps& window = join.state.window;
    const bool repaired = repair.end == RepairEnd::Repaired;
    showResults(join, whole, verdict);
    if (repaired) {
        onWindowThread(window, [&] { markRepairedParts(join.parts, join.consumer.checks.par2); });
        window.showStatus(repairedStatusText(repair.rebuilt), StatusBlue, true);
    } else if (repair.end == RepairEnd::TooFew) {
        window.showStatus(moreRecoveryNeededText(repair.moreNeeded), StatusRed, true);
    } else if (verdict.checked) {
        window.showStatus(checksumStatusText(verdict), verdict.allMatch ? StatusBlue : StatusRed, true);
    } else {
        window.showStatus(L"Files joined successfully!", StatusBlue, clearList);
    }
}

}  // namespace

bool runJoin(JoinState& state) {
    if (!state.parts->first) return false;
    if (!earlierFirstPartsRestored(state)) return false;
    JoinOptions atStart;
    if (!prepareJoin(state, atStart)) return false;
    // Closing the window during a question asks the join to stop before it opens anything.
    if (state.stopRequested) {
        state.window.resetStatus();
        return false;
    }
    const bool hashes = !atStart.exitWhenDone && !atStart.hashDisabled;
    Join join(state);
    join.consumer = blockConsumerFor(hashes && atStart.computeCrc32, hashes && atStart.computeMd5);
    const unsigned processors = state.processorCount();
    if (!takeBlocks(join.consumer, processors)) {
        fail(state, TextNoMemory);
        return false;
    }

    const bool append = atStart.appendToFirst;
    if (!(append ? openFirstPart(join) : openNewFile(join))) return false;
    watchListedChecksums(join.consumer, join.parts, join.output.path, append, state.checksumSource);
    startHashing(join.consumer, processors, state.startThread);
    startProgress(join);
    if (append && !readFirstPartAgain(join)) return false;
    if (!copyParts(join)) return false;

    const WholeHashes whole = finishWhole(join.consumer);
    const ChecksumVerdict verdict = checksumVerdict(join.consumer.checks, join.parts, whole.crc, whole.md5);
    // Slices a recovery set found damaged are rebuilt into the output before it takes its name.
    const RepairOutcome repair = repairDamagedSlices(join.output, join.parts, join.consumer.checks.par2);
    if (!repairCompleted(join, repair.end)) return false;
    // The hashes of a repaired output are read back from it: the copy pass hashed the damaged bytes.
    const WholeHashes shown = repair.end == RepairEnd::Repaired
                                  ? readBackHashes(join.output, join.consumer.crcShown, join.consumer.md5Shown)
                                  : whole;
    // A damaged part stays on disk and in the list, and the window stays open to say which it is. So
    // does a missing part that could not be rebuilt: the output lacks its bytes.
    const bool repairIncomplete = repair.end == RepairEnd::TooFew;
    const bool damaged = (!verdict.allMatch && repair.end != RepairEnd::Repaired) || repairIncomplete;
    if (append && damaged) {
        undoAppend(join, verdict);
        return false;
    }
    // A damaged new output does not replace a file of its name: it stays beside it, and nothing follows.
    const bool keptAside = damaged && state.files->exists(join.output.path);
    if (!finishOutput(join, !keptAside)) return false;
    if (keptAside) {
        showResults(join, whole, verdict);
        sayKept(join, repairIncomplete ? moreRecoveryNeededText(repair.moreNeeded) + L" "
                                       : verdict.firstBad + L" does not match its checksum! ");
        return false;
    }
    const JoinOptions afterCopy = state.window.readOptions();
    reportJoin(join, shown, verdict, repair, afterCopy.clearListAfterJoin);
    // Damaged takes in a repair that could not be done: no after-join action runs.
    const bool actionsDone = afterJoinActions(state, join.output, afterCopy, damaged);
    return atStart.exitWhenDone && !damaged && actionsDone;
}
