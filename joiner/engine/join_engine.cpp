#include "join_engine.h"

#include "hashes.h"
#include "part_checksums.h"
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
const wchar_t* const TextFirstNotCutBack = L"First file could not be cut back to its old size!";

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

struct Hashes {
    bool crcActive = false;
    bool md5Active = false;
    Crc32State crc = 0;
    Md5Context md5{};

    void feed(const std::uint8_t* bytes, std::uint32_t length) {
        if (crcActive) crc32Update(crc, bytes, length);
        if (md5Active) md5Update(md5, bytes, length);
    }
};

void fail(JoinState& state, const wchar_t* text) { state.window.showStatus(text, StatusRed, true); }

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Whether a and b name one file. The volume and file index decide where the file system has
// them; an index of 0 means it has none (some network and FAT drivers), and then the full paths,
// compared without regard to case, decide instead, so good joins are never refused for it.
bool sameFile(const JoinState& state, const std::wstring& a, const FileIdentity& aIdentity, const std::wstring& b) {
    FileIdentity bIdentity;
    const bool bKnown = state.files->identity(b, bIdentity);
    if (bKnown && aIdentity.index != 0 && bIdentity.index != 0) return sameFileIdentity(aIdentity, bIdentity);
    const std::wstring aFull = state.fullPath(a);
    return !aFull.empty() && samePathIgnoringCase(aFull, state.fullPath(b));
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

// An append that ends by a stop or a failure cuts the first file back to its length before the
// join: kept, the appended bytes no longer match its set, and joining the list again repeats them.
struct AppendUndo {
    JoinState& state;
    OpenFile& output;
    const std::wstring& path;
    std::int64_t length = -1;  // none: nothing to cut back (not appending yet, or the join succeeded)

    AppendUndo(JoinState& join, OpenFile& file, const std::wstring& firstPath)
        : state(join), output(file), path(firstPath) {}
    AppendUndo(const AppendUndo&) = delete;
    AppendUndo& operator=(const AppendUndo&) = delete;
    ~AppendUndo() {
        if (length < 0) return;
        const FileOps& files = *state.files;
        // A close that reported a lost write has already given up the handle.
        if (!output.valid()) output.handle = files.openForReadWrite(path);
        if (!output.valid() || !files.truncate(output.handle, static_cast<std::uint64_t>(length))) {
            fail(state, TextFirstNotCutBack);
        }
    }
};

// Checksum results belong to the entries the window reads, so they change on its thread.
void onWindowThread(JoinWindowOps& window, const std::function<void()>& operation) {
    if (window.runOnWindowThread) {
        window.runOnWindowThread(operation);
    } else {
        operation();
    }
}

// The checksum files next to the first part; a listed output CRC-32 is computed even when the
// window shows none.
PartChecksums lookUpChecksums(const JoinState& state, const std::wstring& outputPath, bool append, Hashes& hashes) {
    PartChecksums checks = findPartChecksums(*state.parts, outputPath, append, hashes.md5Active, state.checksumSource);
    if (outputCrcListed(checks) && !hashes.crcActive) {
        hashes.crcActive = true;
        hashes.crc = crc32Begin();
    }
    return checks;
}

}  // namespace

std::wstring folderSelectParameters(const std::wstring& outputPath) {
    return L"/n, /select,\"" + outputPath + L"\"";
}

std::wstring nulSeparatedPaths(const PartList& parts, bool skipFirst) {
    std::wstring list;
    for (const PartNode* node = skipFirst && parts.first ? parts.first->next : parts.first; node; node = node->next) {
        list += node->entry.path;
        list += L'\0';
    }
    list += L'\0';
    return list;
}

bool runJoin(JoinState& state) {
    JoinWindowOps& window = state.window;
    const FileOps& files = *state.files;
    PartList& parts = *state.parts;
    if (!parts.first) return false;

    const JoinOptions atStart = window.readOptions();
    const bool append = atStart.appendToFirst;
    const bool closeWhenDone = atStart.exitWhenDone;
    if (hasChecksumResults(parts)) onWindowThread(window, [&] { clearChecksumResults(parts); });

    if (atStart.testMissingParts || atStart.testPartSizes) {
        if (!runPreJoinChecks(parts, atStart.testMissingParts, atStart.testPartSizes, window)) {
            window.resetStatus();
            return false;
        }
    }

    Hashes hashes;
    if (!atStart.exitWhenDone && !atStart.hashDisabled) {
        hashes.crcActive = atStart.computeCrc32;
        hashes.md5Active = atStart.computeMd5;
    }
    if (hashes.crcActive) hashes.crc = crc32Begin();
    if (hashes.md5Active) md5Begin(hashes.md5);
    const bool showCrc = hashes.crcActive;
    PartChecksums checks;

    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[JoinBlockSize]);
    if (!buffer) {
        fail(state, TextNoMemory);
        return false;
    }

    std::wstring outputPath;
    OpenFile output(files, InvalidFile);
    AppendUndo undo(state, output, outputPath);
    PartNode* firstToRead = nullptr;
    if (append) {
        PartEntry& first = parts.first->entry;
        outputPath = first.path;
        // Reading a part while appending to the same file would never reach its end.
        if (isAmongParts(state, outputPath, parts.first->next)) {
            fail(state, TextFirstRepeated);
            return false;
        }
        output.handle = files.openForReadWrite(outputPath);
        if (!output.valid()) {
            fail(state, TextCannotOpen);
            first.status = PartStatus::CannotOpenForWriting;
            return false;
        }
        checks = lookUpChecksums(state, outputPath, true, hashes);
        if (hashes.crcActive || hashes.md5Active || partListed(checks, 0)) {
            beginPartChecksums(checks, 0);
            for (;;) {
                std::int64_t got = files.read(output.handle, buffer.get(), JoinBlockSize);
                if (got < 0) {
                    fail(state, TextReadFailed);
                    first.status = PartStatus::CannotOpenForReading;
                    return false;
                }
                if (got == 0) break;
                hashes.feed(buffer.get(), static_cast<std::uint32_t>(got));
                feedPartChecksums(checks, buffer.get(), static_cast<std::uint32_t>(got));
            }
            endPartChecksums(checks);
        }
        // Without the end position the parts would overwrite the first file's own content.
        const std::int64_t firstLength = files.size(output.handle);
        if (firstLength < 0 || !files.seekToEnd(output.handle)) {
            fail(state, TextCannotOpen);
            first.status = PartStatus::CannotOpenForWriting;
            return false;
        }
        undo.length = firstLength;
        firstToRead = parts.first->next;
    } else {
        outputPath = window.readOutputPath();
        if (outputPath.empty()) {
            fail(state, L"Save As file path not specified!");
            return false;
        }
        // Creating the output would truncate that part before it is read.
        if (isAmongParts(state, outputPath, parts.first)) {
            fail(state, TextOutputIsPart);
            return false;
        }
        if (files.exists(outputPath)) {
            int answer = window.messageBox(L"Output file already exists. Do you wish to overwrite file?",
                                           L"File Already Exists", BoxYesNo | BoxIconQuestion | BoxDefaultButton2,
                                           true);
            if (answer != BoxAnswerYes) {
                window.setStatusText(L"Ready");
                return false;
            }
        }
        output.handle = files.createAlways(outputPath);
        if (!output.valid()) {
            fail(state, TextCannotCreate);
            return false;
        }
        checks = lookUpChecksums(state, outputPath, false, hashes);
        firstToRead = parts.first;
    }

    window.setTaskbarValue(0);
    std::uint64_t total = 0;
    for (const PartNode* node = firstToRead; node; node = node->next) {
        // An unknown size is no number; summing it would wrap the total round.
        if (node->entry.size != SizeUnknown) total += node->entry.size;
    }
    std::uint64_t done = 0;
    std::uint32_t lastPermille = 0;

    std::size_t position = append ? 1 : 0;
    for (PartNode* node = firstToRead; node; node = node->next) {
        PartEntry& entry = node->entry;
        beginPartChecksums(checks, position++);
        OpenFile part(files, files.openForReading(entry.path));
        if (!part.valid()) {
            fail(state, TextCannotOpen);
            entry.status = PartStatus::CannotOpenForReading;
            return false;
        }
        for (;;) {
            std::int64_t got = files.read(part.handle, buffer.get(), JoinBlockSize);
            if (got < 0) {
                fail(state, TextReadFailed);
                entry.status = PartStatus::CannotOpenForReading;
                return false;
            }
            if (got == 0) break;
            done += static_cast<std::uint64_t>(got);
            if (total != 0) {
                std::uint32_t permille = static_cast<std::uint32_t>(done * 1000 / total);
                if (permille != lastPermille) {
                    lastPermille = permille;
                    window.setProgress(permille);
                    window.setTaskbarValue(permille);
                }
            }
            if (state.stopRequested) break;
            hashes.feed(buffer.get(), static_cast<std::uint32_t>(got));
            feedPartChecksums(checks, buffer.get(), static_cast<std::uint32_t>(got));
            if (files.write(output.handle, buffer.get(), static_cast<std::uint32_t>(got)) != got) {
                fail(state, TextWriteFailed);
                return false;
            }
        }
        part.close();
        endPartChecksums(checks);
        if (state.stopRequested) break;
    }

    // A system that reports a delayed write error only when the file is closed has not written it all.
    const bool outputComplete = output.close();
    if (state.stopRequested) {
        window.resetStatus();
        return false;
    }
    if (!outputComplete) {
        fail(state, TextWriteFailed);
        return false;
    }
    undo.length = -1;

    const std::string crcWhole = hashes.crcActive ? crc32Text(hashes.crc) : std::string();
    const std::string md5Whole = hashes.md5Active ? md5FinalText(hashes.md5) : std::string();
    if (showCrc) window.setCrcText(widen(crcWhole));
    if (hashes.md5Active) window.setMd5Text(widen(md5Whole));
    const ChecksumVerdict verdict = checksumVerdict(checks, parts, crcWhole, md5Whole);
    if (verdict.checked) onWindowThread(window, [&] { applyChecksumResults(parts, checks); });
    // A damaged part stays on disk and in the list, and the window stays open to say which it is.
    const bool damaged = !verdict.allMatch;
    const JoinOptions afterCopy = window.readOptions();
    if (verdict.checked) {
        window.showStatus(checksumStatusText(verdict), damaged ? StatusRed : StatusBlue, true);
    } else {
        window.showStatus(L"Files joined successfully!", StatusBlue, afterCopy.clearListAfterJoin);
    }
    if (afterCopy.openFolderWhenDone) window.shellOpen(L"explorer", folderSelectParameters(outputPath));
    if (afterCopy.openOutputWhenDone) window.shellOpen(outputPath, L"");
    if (afterCopy.deletePartsWhenDone && parts.count > 0 && !damaged) {
        const PartNode* firstRead = append ? parts.first->next : parts.first;
        if (afterCopy.useRecycleBin) {
            if (firstRead) window.recycleFiles(nulSeparatedPaths(parts, append));
        } else {
            for (const PartNode* node = firstRead; node; node = node->next) files.remove(node->entry.path);
        }
    }
    if (afterCopy.clearListAfterJoin && !damaged) window.removeAllForced();
    return closeWhenDone && !damaged;
}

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
    window.setControlsIdle(true);
    std::function<void()> close = window.closeWindow;
    state.joinRunning = false;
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
        state.joinRunning = true;
        state.workerThread = state.startThread(joinThreadMain, &state);
        if (state.workerThread) return;
        state.joinRunning = false;
        window.messageBox(L"Can't create thread :(", L"Seamwright", BoxTopmost | BoxIconError, false);
    }
    window.setTaskbarState(TaskbarState::NoProgress);
}

void releaseJoinThread(JoinState& state) {
    releaseWorkerThread(state.workerThread);
    state.workerThread = nullptr;
}
