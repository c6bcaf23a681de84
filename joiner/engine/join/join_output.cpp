#include "join_output.h"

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
    state.window.showStatus(L"First file " + lastNameComponent(path) + L" could not be cut back to " +
                                std::to_wstring(length) + L" bytes!",
                            StatusRed, false);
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

bool openAppendOutput(JoinOutput& output, PartEntry& first) {
    const FileOps& files = *output.state.files;
    output.append = true;
    output.path = first.path;
    output.first = &first;
    output.handle = files.openForReadWrite(first.path);
    const std::int64_t length = output.handle == InvalidFile ? -1 : files.size(output.handle);
    if (length < 0) {
        if (output.handle != InvalidFile) files.close(output.handle);
        output.handle = InvalidFile;
        output.settled = true;
        return false;
    }
    output.oldLength = static_cast<std::uint64_t>(length);
    output.state.firstPartOldLength = length;
    return true;
}

bool seekToAppendPoint(JoinOutput& output) { return output.state.files->seekToEnd(output.handle); }

bool writeOutput(JoinOutput& output, const std::uint8_t* bytes, std::uint32_t length) {
    output.written = true;
    return output.state.files->write(output.handle, bytes, length) == length;
}

OutputEnd completeOutput(JoinOutput& output, bool takeName) {
    JoinState& state = output.state;
    const FileOps& files = *state.files;
    // Closing does not report a write the system delayed and then lost; flushing does. Nothing
    // is said complete, and no part deleted, before the bytes are on the disk.
    if (!files.flush(output.handle)) return OutputEnd::WriteLost;
    if (state.stopRequested) return OutputEnd::Stopped;
    const bool closed = files.close(output.handle);
    output.handle = InvalidFile;
    if (!closed) return OutputEnd::WriteLost;
    if (!output.append && takeName) {
        for (int attempt = 1;; ++attempt) {
            if (state.stopRequested) return OutputEnd::Stopped;
            if (files.renameReplacing(output.partialPath, output.path)) break;
            if (attempt == BriefTries) {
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
        if (output.handle != InvalidFile) files.close(output.handle);
        output.handle = InvalidFile;
        // A temporary file that stays carries none of the user's names; nothing more to say about it.
        if (!output.partialPath.empty()) {
            tryBriefly(output.state,
                       [&] { return files.remove(output.partialPath) || !files.exists(output.partialPath); });
        }
        return true;
    }
    if (!output.written) {
        if (output.handle != InvalidFile) files.close(output.handle);
        output.handle = InvalidFile;
        return true;
    }
    if (cutBack(output)) return true;
    JoinState& state = output.state;
    state.notRestoredPath = output.path;
    state.notRestoredLength = output.oldLength;
    if (!state.files->identity(output.path, state.notRestoredIdentity)) state.notRestoredIdentity = FileIdentity{};
    showNotCutBack(state, output.path, output.oldLength);
    if (output.first) output.first->status = PartStatus::CannotOpenForWriting;
    return false;
}

bool cutBackEarlierFirstPart(JoinState& state) {
    const FileOps& files = *state.files;
    const std::wstring& path = state.notRestoredPath;
    const std::uint64_t oldLength = state.notRestoredLength;
    // Another file under that name (an index of 0 tells nothing) is the user's, not what a join left.
    FileIdentity now;
    const FileIdentity& then = state.notRestoredIdentity;
    const bool replaced = then.index != 0 && files.identity(path, now) && now.index != 0 && !sameFileIdentity(now, then);
    const bool restored = replaced || tryBriefly(state, [&] {
        const FileHandle file = files.openForReadWrite(path);
        if (file == InvalidFile) return false;
        // No longer than before that join: nothing it appended is left, and nothing is to be added.
        const std::int64_t length = files.size(file);
        const bool cut = length >= 0 && (static_cast<std::uint64_t>(length) <= oldLength || files.truncate(file, oldLength));
        return files.close(file) && cut;
    });
    if (!restored) {
        showNotCutBack(state, path, oldLength);
        return false;
    }
    state.notRestoredPath.clear();
    return true;
}
