#include "join_output.h"

#include "cut_back_record.h"
#include "path_name.h"

namespace {

// On Windows another program (a virus scanner, an indexer, a sync client) may open a file the
// moment it is closed and keep others out for a moment: what follows a close is tried for about
// two seconds before it counts as failed.
constexpr int BriefTries = 20;
constexpr std::uint32_t BriefPauseMs = 100;
constexpr int PartialNameTries = 100;

template <typename Operation>
bool tryBriefly(const JoinState& state, Operation operation) {
    for (int attempt = 1;; ++attempt) {
        if (operation()) return true;
        if (attempt == BriefTries) return false;
        state.pause(BriefPauseMs);
    }
}

// While the output is cut back or removed, the window cancels none of the worker's file calls; a
// cancel already under way ends first.
struct CleaningUp {
    JoinState& state;
    explicit CleaningUp(JoinState& join) : state(join) {
        state.cleaningUp = true;
        while (state.cancellingIo) state.pause(1);
    }
    CleaningUp(const CleaningUp&) = delete;
    CleaningUp& operator=(const CleaningUp&) = delete;
    ~CleaningUp() { state.cleaningUp = false; }
};

// Through the handle still open when there is one: reopening can fail while another program holds
// the file. A cut or a close that failed makes the file open again for another try.
bool cutBack(JoinOutput& output) {
    const FileOps& files = *output.state.files;
    if (output.handle != InvalidFile) {
        const bool cut = files.truncate(output.handle, output.oldLength);
        const bool closed = files.close(output.handle);
        output.handle = InvalidFile;
        if (closed && cut) return true;
    }
    return tryBriefly(output.state, [&] {
        const FileHandle again = files.openForReadWrite(output.path);
        if (again == InvalidFile) return false;
        const bool cut = files.truncate(again, output.oldLength);
        return files.close(again) && cut;
    });
}

// Stays until the user acts: it says what to repair.
void showNotCutBack(JoinState& state, const std::wstring& path, std::uint64_t length) {
    state.firstPartNotRestored = true;
    state.leftNotice =
        L"First file " + lastNameComponent(path) + L" could not be cut back to " + std::to_wstring(length) + L" bytes!";
    state.window.showStatus(state.leftNotice, StatusRed, false);
}

// The first part is back to its old length or the append ended well: the record goes. One that
// stays would cut back a good join later, so it is tried for as long as a brief hold lasts.
bool dropCutBackRecord(const JoinState& state, const std::wstring& firstPartPath) {
    const FileOps& files = *state.files;
    const std::wstring record = cutBackRecordPath(firstPartPath);
    return tryBriefly(state, [&] { return files.remove(record) || !files.exists(record); });
}

// The first temporary name that can be created; false when the folder refuses one that is free.
template <typename Naming>
bool createPartial(JoinOutput& output, Naming name) {
    const FileOps& files = *output.state.files;
    for (int attempt = 1; attempt <= PartialNameTries; ++attempt) {
        const std::wstring candidate = name(attempt);
        output.handle = files.createNew(candidate);
        if (output.handle != InvalidFile) {
            output.partialPath = candidate;
            beginWriteBehind(output.writeBehind, files, candidate);
            return true;
        }
        // Something of the user's has that name; any other failure is the folder's or the name's.
        if (!files.exists(candidate)) break;
    }
    return false;
}

}  // namespace

JoinOutput::~JoinOutput() {
    if (!settled) abandonOutput(*this);
}

std::wstring partialName(const std::wstring& outputPath, int attempt) {
    if (attempt <= 1) return outputPath + L".partial";
    return outputPath + L"." + std::to_wstring(attempt) + L".partial";
}

bool outputReplaceable(const JoinState& state, const std::wstring& outputPath) {
    const FileHandle probe = state.files->openForReadWrite(outputPath);
    if (probe == InvalidFile) return false;
    state.files->close(probe);
    return true;
}

std::wstring shortPartialName(const std::wstring& outputPath, int attempt) {
    const std::size_t separator = outputPath.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? L"" : outputPath.substr(0, separator + 1);
    return partialName(folder + L"join", attempt);
}

bool openNewOutput(JoinOutput& output, const std::wstring& outputPath) {
    output.append = false;
    output.path = outputPath;
    // A name within a few characters of the name or path length limits has no room for ".partial".
    if (createPartial(output, [&](int attempt) { return partialName(outputPath, attempt); }) ||
        createPartial(output, [&](int attempt) { return shortPartialName(outputPath, attempt); })) {
        return true;
    }
    output.settled = true;
    return false;
}

AppendOpen openAppendOutput(JoinOutput& output, PartEntry& first) {
    const FileOps& files = *output.state.files;
    output.append = true;
    output.path = first.path;
    output.first = &first;
    output.handle = files.openForReadWrite(first.path);
    const std::int64_t length = output.handle == InvalidFile ? -1 : files.size(output.handle);
    CutBackRecord record;
    record.oldLength = static_cast<std::uint64_t>(length);
    if (length >= 0 && !files.identity(first.path, record.identity)) record.identity = FileIdentity{};
    // Without the record on the disk an append that the program could not undo would be forgotten.
    const bool recorded = length >= 0 && writeCutBackRecord(files, first.path, record);
    if (!recorded) {
        if (output.handle != InvalidFile) files.close(output.handle);
        output.handle = InvalidFile;
        output.settled = true;
        return length < 0 ? AppendOpen::CannotOpen : AppendOpen::NotRecorded;
    }
    output.oldLength = record.oldLength;
    output.state.firstPartOldLength = length;
    return AppendOpen::Opened;
}

bool seekToAppendPoint(JoinOutput& output) { return output.state.files->seekToEnd(output.handle); }

bool writeOutput(JoinOutput& output, const std::uint8_t* bytes, std::uint32_t length) {
    output.written = true;
    if (output.state.files->write(output.handle, bytes, length) != length) return false;
    noteWritten(output.writeBehind, length);
    return true;
}

OutputEnd completeOutput(JoinOutput& output, bool takeName) {
    JoinState& state = output.state;
    const FileOps& files = *state.files;
    // Closing does not report a write the system delayed and then lost; flushing does. Nothing
    // is said complete, and no part deleted, before the bytes are on the disk, all of them: what
    // the write-behind flushed too.
    if (!endWriteBehind(output.writeBehind)) return OutputEnd::WriteLost;
    if (!files.flush(output.handle)) return OutputEnd::WriteLost;
    // Flushed, a new output is complete: closing the window or the session's end keeps it. Read
    // at each look, as the window may close while the name is still being tried.
    const auto keep = [&] { return !output.append && state.keepCompleteOutput; };
    if (state.stopRequested && !keep()) return OutputEnd::Stopped;
    const bool closed = files.close(output.handle);
    output.handle = InvalidFile;
    if (!closed) return OutputEnd::WriteLost;
    if (output.append && !dropCutBackRecord(state, output.path)) {
        // Whole, but a later join would take it for one left longer: nothing may follow.
        output.settled = true;
        return OutputEnd::RecordStays;
    }
    if (!output.append && takeName) {
        for (int attempt = 1;; ++attempt) {
            if (state.stopRequested && !keep()) return OutputEnd::Stopped;
            if (files.renameReplacing(output.partialPath, output.path)) break;
            if (attempt == BriefTries || (state.stopRequested && keep())) {
                // The joined bytes are complete: they stay under the temporary name.
                output.settled = true;
                return OutputEnd::NameNotTaken;
            }
            state.pause(BriefPauseMs);
        }
    }
    output.settled = true;
    return OutputEnd::Complete;
}

bool abandonOutput(JoinOutput& output) {
    output.settled = true;
    CleaningUp cleaningUp(output.state);
    const FileOps& files = *output.state.files;
    if (!output.append) {
        // Its handle would keep the temporary file from being removed.
        abandonWriteBehind(output.writeBehind);
        if (output.handle != InvalidFile) files.close(output.handle);
        output.handle = InvalidFile;
        // A temporary file that stays carries none of the user's names; nothing more to say about it.
        if (!output.partialPath.empty()) {
            tryBriefly(output.state,
                       [&] { return files.remove(output.partialPath) || !files.exists(output.partialPath); });
        }
        return true;
    }
    JoinState& state = output.state;
    if (!output.written) {
        if (output.handle != InvalidFile) files.close(output.handle);
        output.handle = InvalidFile;
        dropCutBackRecord(state, output.path);
        return true;
    }
    if (cutBack(output)) {
        dropCutBackRecord(state, output.path);
        return true;
    }
    // The record stays on the disk: every later join that lists the part cuts it back first.
    showNotCutBack(state, output.path, output.oldLength);
    if (output.first) output.first->status = PartStatus::CannotOpenForWriting;
    return false;
}

bool honourCutBackRecord(JoinState& state, const std::wstring& path) {
    const FileOps& files = *state.files;
    if (!files.exists(cutBackRecordPath(path))) return true;
    CutBackRecord record;
    switch (readCutBackRecord(files, path, record)) {
    case RecordRead::Read: break;
    case RecordRead::NotWhole:
        // Written whole and flushed before the first appended byte: a record that is not whole was
        // never followed by an append.
        dropCutBackRecord(state, path);
        return true;
    case RecordRead::Unreadable:
        state.firstPartNotRestored = true;
        state.leftNotice = lastNameComponent(cutBackRecordPath(path)) + L" cannot be read: " + lastNameComponent(path) +
                           L" may be longer than before an earlier join!";
        state.window.showStatus(state.leftNotice, StatusRed, false);
        return false;
    }
    const std::uint64_t oldLength = record.oldLength;
    // Another file under that name (an index of 0 tells nothing) is the user's, not what a join left.
    FileIdentity now;
    const FileIdentity& then = record.identity;
    const bool replaced =
        then.index != 0 && files.identity(path, now) && now.index != 0 && !sameFileIdentity(now, then);
    const bool gone = !replaced && !files.exists(path);
    const bool restored = replaced || gone || tryBriefly(state, [&] {
                              const FileHandle file = files.openForReadWrite(path);
                              if (file == InvalidFile) return false;
                              // No longer than before that join: nothing it appended is left, and nothing is to be
                              // added.
                              const std::int64_t length = files.size(file);
                              const bool cut = length >= 0 && (static_cast<std::uint64_t>(length) <= oldLength ||
                                                               files.truncate(file, oldLength));
                              return files.close(file) && cut;
                          });
    if (!restored) {
        showNotCutBack(state, path, oldLength);
        return false;
    }
    dropCutBackRecord(state, path);
    return true;
}
