#include "join_engine.h"

#include "after_join.h"
#include "hashes.h"
#include "join_output.h"
#include "join_thread.h"
#include "recording_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Faults injected below the engine, through its file operations record.
struct FaultPlan {
    std::wstring failOpenFor;      // opening this path fails
    std::wstring readErrorIn;      // reading this path fails...
    int readErrorAfterBlocks = 0;  // ...after this many good blocks
    // Set as the read fails: a read the window gave up on as it closes, stuck until then.
    std::atomic<bool>* stopBeforeReadError = nullptr;
    std::int64_t writeLimit = -1;  // total bytes the output accepts; -1: no limit
    bool closeOutputFails = false;
    bool flushFails = false;
    // The write-behind's own handle (InvalidFile: none asked for yet), through which the helper
    // flushes; nothing else in this plan is touched by the helper while the copy runs.
    FileHandle flushingHandle = InvalidFile;
    int flushingOpens = 0;
    int flushesBehind = 0;
    bool flushBehindFails = false;
    bool stopAtFlushBehind = false;
    bool truncateFails = false;
    int truncateRefusals = 0;             // this many cuts fail before they work
    std::function<void()> onCleanUpCall;  // as a cut or a removal begins
    std::wstring removeRefusedFor;        // another program holds this path: deleting it fails
    // Stop pressed as this path is closed after its last read, or at this pause of a retry (0: never).
    std::wstring stopAsClosing;
    int stopAtPause = 0;
    std::atomic<bool>* stopFlag = nullptr;
    std::vector<std::wstring> events;  // flushes, closes of the output, renames and deletes, in order
    // Another program holds a file for a moment after it is closed, as happens on Windows: this
    // many opens for writing after the first, and renames, are refused (-1: all of them).
    int reopenRefusals = 0;
    int renameRefusals = 0;
    int writeOpens = 0;
    int pauses = 0;
    std::map<FileHandle, std::wstring> openPaths;
    std::map<FileHandle, int> blocksRead;
    std::set<std::wstring> pathsRead;
    std::set<FileHandle> writtenTo;
    FileHandle output = InvalidFile;
    std::int64_t written = 0;
    std::vector<std::wstring> removed;
    std::vector<std::wstring> recordsRemoved;  // the first part's cut-back records, kept apart
    bool recordWriteFails = false;
    bool recordRemoveFails = false;  // another program holds the record
};

FaultPlan plan;
// Counted by the write-behind's helper as it flushes; the writer waits for the first one, so that a
// loaded machine cannot let the copy finish before the helper runs at all.
std::atomic<int> flushesBehindBegun{0};

FileHandle trackOpen(const std::wstring& path, FileHandle handle) {
    if (handle != InvalidFile) plan.openPaths[handle] = path;
    return handle;
}

bool isRecordPath(const std::wstring& path) {
    return path.size() > 8 && path.compare(path.size() - 8, 8, L".cutback") == 0;
}
bool isRecord(FileHandle file) { return isRecordPath(plan.openPaths[file]); }

FileOps faultyFiles() {
    FileOps ops;
    ops.createAlways = [](const std::wstring& path) {
        if (isRecordPath(path) && plan.recordWriteFails) return InvalidFile;
        return trackOpen(path, createFileAlways(path));
    };
    ops.openForReading = [](const std::wstring& path) {
        return path == plan.failOpenFor ? InvalidFile : trackOpen(path, openFileForReading(path));
    };
    ops.openForReadWrite = [](const std::wstring& path) {
        if (path == plan.failOpenFor) return InvalidFile;
        if (plan.writeOpens++ > 0 && plan.reopenRefusals != 0) {
            if (plan.reopenRefusals > 0) --plan.reopenRefusals;
            return InvalidFile;
        }
        plan.output = trackOpen(path, openFileForReadWrite(path));
        return plan.output;
    };
    ops.createNew = [](const std::wstring& path) {
        if (path == plan.failOpenFor) return InvalidFile;
        plan.output = trackOpen(path, createFileNew(path));
        return plan.output;
    };
    ops.renameReplacing = [](const std::wstring& from, const std::wstring& to) {
        plan.events.push_back(L"rename");
        if (plan.renameRefusals != 0) {
            if (plan.renameRefusals > 0) --plan.renameRefusals;
            return false;
        }
        return renameFileReplacing(from, to);
    };
    ops.read = [](FileHandle file, void* buffer, std::uint32_t length) -> std::int64_t {
        const std::wstring& path = plan.openPaths[file];
        plan.pathsRead.insert(path);
        if (path == plan.readErrorIn && plan.blocksRead[file]++ >= plan.readErrorAfterBlocks) {
            if (plan.stopBeforeReadError) *plan.stopBeforeReadError = true;
            return -1;
        }
        return readFileBlock(file, buffer, length);
    };
    ops.write = [](FileHandle file, const void* buffer, std::uint32_t length) -> std::int64_t {
        if (isRecord(file)) return writeFileBlock(file, buffer, length);
        if (plan.writeLimit >= 0 && plan.written + length > plan.writeLimit) {
            length = static_cast<std::uint32_t>(plan.writeLimit - plan.written);  // a full disk takes what fits
        }
        plan.writtenTo.insert(file);
        if (plan.flushingHandle != InvalidFile) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (flushesBehindBegun == 0 && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        std::int64_t put = writeFileBlock(file, buffer, length);
        if (put > 0) plan.written += put;
        return put;
    };
    // The close that reports a lost write is that of the handle the join wrote through.
    ops.close = [](FileHandle file) {
        if (file == plan.flushingHandle) {
            plan.events.push_back(L"close flushing handle");
            plan.flushingHandle = InvalidFile;
            return closeFile(file);
        }
        const bool wroteThrough = plan.writtenTo.erase(file) > 0;
        if (wroteThrough) plan.events.push_back(L"close output");
        if (!plan.stopAsClosing.empty() && plan.openPaths[file] == plan.stopAsClosing) *plan.stopFlag = true;
        const bool ok = closeFile(file);
        return wroteThrough && plan.closeOutputFails ? false : ok;
    };
    ops.openForFlushing = [](const std::wstring& path) {
        ++plan.flushingOpens;
        // The system's own where it has one (Windows); elsewhere a second descriptor serves.
        plan.flushingHandle = openFileForFlushing(path);
        if (plan.flushingHandle == InvalidFile) plan.flushingHandle = openFileForReadWrite(path);
        return plan.flushingHandle;
    };
    ops.flush = [](FileHandle file) {
        // First: the helper's flush touches nothing that the worker changes meanwhile.
        if (file == plan.flushingHandle) {
            ++plan.flushesBehind;
            if (plan.stopAtFlushBehind) *plan.stopFlag = true;
            ++flushesBehindBegun;
            return !plan.flushBehindFails && flushFile(file);
        }
        if (isRecord(file)) return flushFile(file);
        plan.events.push_back(L"flush");
        return !plan.flushFails && flushFile(file);
    };
    ops.truncate = [](FileHandle file, std::uint64_t length) {
        if (plan.onCleanUpCall) plan.onCleanUpCall();
        if (plan.truncateRefusals > 0) {
            --plan.truncateRefusals;
            return false;
        }
        return !plan.truncateFails && truncateFileAt(file, length);
    };
    ops.remove = [](const std::wstring& path) {
        if (isRecordPath(path)) {
            plan.recordsRemoved.push_back(path);
            return !plan.recordRemoveFails && deleteFileAt(path);
        }
        if (plan.onCleanUpCall) plan.onCleanUpCall();
        plan.removed.push_back(path);
        plan.events.push_back(L"remove " + fs::path(path).filename().wstring());
        return path != plan.removeRefusedFor && deleteFileAt(path);
    };
    return ops;
}

std::string bytesOf(std::size_t length, char seed) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(seed + i * 7 + (i >> 9));
    return text;
}

class JoinTest : public ::testing::Test {
public:
    void SetUp() override {
        plan = FaultPlan{};
        flushesBehindBegun = 0;
        files = faultyFiles();
        folder = fs::temp_directory_path() /
                 ("joiner_engine_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Table tests run SetUp again for each row.
        window = RecordingWindow{};
        clear(parts);
        state.stopRequested = false;
        state.joinRunning = false;
        state.joinEnding = false;
        window.parts = &parts;
        window.joinRunning = &state.joinRunning;
        window.outputPath = path("joined.bin");
        window.options.testMissingParts = false;
        window.options.testPartSizes = false;
        prepare(state);
        state.firstPartNotRestored = false;
    }
    // A join state over the fixture's list, window and files: the fixture's own, or that of an
    // earlier run of the program, gone before the fixture's joins.
    void prepare(JoinState& join) {
        join.parts = &parts;
        join.window = recordingOps(window);
        join.files = &files;
        join.clockMs = aSecondLaterAtEachLook;
        join.pause = [](std::uint32_t) {
            if (++plan.pauses == plan.stopAtPause) *plan.stopFlag = true;
        };
        plan.stopFlag = &join.stopRequested;
    }
    void TearDown() override {
        if (state.workerThread) waitForWorkerThread(state.workerThread);
        releaseJoinThread(state);
        fs::remove_all(folder);
    }

    std::wstring path(const std::string& name) const { return (folder / name).wstring(); }
    // Files whose names end in ".partial": a join's temporary output left behind.
    std::vector<std::string> partialFiles() const {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(folder)) {
            const std::string name = item.path().filename().string();
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) found.push_back(name);
        }
        return found;
    }

    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A part on disk and in the list, with its recorded size (its real size unless told).
    void addPart(const std::string& name, const std::string& content, std::int64_t recordedSize = -1) {
        writeFile(name, content);
        JoinOptions manual;
        manual.autoSort = false;
        insertPart(parts, path(name), recordedSize < 0 ? content.size() : static_cast<std::uint64_t>(recordedSize),
                   PartStatus::Ok, InsertAtEnd, manual);
    }
    // A table row of its own: x.001 to x.003 appended onto the first, the parts then deleted for good.
    void startAppendRow(const std::string& head, const std::string& mid, const std::string& tail) {
        TearDown();
        SetUp();
        addPart("x.001", head);
        addPart("x.002", mid);
        addPart("x.003", tail);
        window.options.appendToFirst = true;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
    }
    void runOnWorker() {
        startJoin(state);
        ASSERT_NE(state.workerThread, nullptr);
        waitForWorkerThread(state.workerThread);
    }

    fs::path folder;
    FileOps files;
    PartList parts;
    RecordingWindow window;
    JoinState state;
};

TEST_F(JoinTest, NewOutputHoldsThePartsInListOrder) {
    std::string a = bytesOf(70000, 'a'), b = bytesOf(3, 'b'), c = bytesOf(65536, 'c');
    addPart("x.002", b);
    addPart("x.001", a);
    addPart("x.003", c);
    EXPECT_FALSE(runJoin(state));
    EXPECT_EQ(readFile("joined.bin"), b + a + c);
    EXPECT_EQ(window.callsStartingWith(L"status"),
              std::vector<std::wstring>{L"status blue timed: Files joined successfully!"});
    EXPECT_TRUE(window.called(L"removeAll"));
    EXPECT_EQ(parts.count, 0u);
    EXPECT_TRUE(window.crcText.empty());  // hashes are off before the settings file
    EXPECT_EQ(window.taskbarValues.front(), 0u);
    EXPECT_EQ(window.progress.back(), 1000u);
}

TEST_F(JoinTest, TheSameFileTwiceIsJoinedTwice) {
    addPart("x.001", "ab");
    addPart("x.001", "ab");
    runJoin(state);
    EXPECT_EQ(readFile("joined.bin"), "abab");
}

// Each case runs without and with a file under the output's name (the overwrite question then
// answered Yes): however the join ends, no part is lost, nothing stands under the output's name
// but what stood there before, and no temporary file stays behind.
TEST_F(JoinTest, RefusalsAndFailuresWithTheirStatusLines) {
    struct Case {
        const char* name;
        std::function<void(JoinTest&)> arrange;
        std::wstring statusLine;
        PartStatus secondStatus;
        bool onlyOverAnOldOutput = false;
    };
    const std::string a = bytesOf(100000, 'a'), b = bytesOf(5000, 'b');
    std::vector<Case> cases = {
        {"empty output path", [](JoinTest& t) { t.window.outputPath.clear(); },
         L"status red timed: Save As file path not specified!", PartStatus::Ok},
        {"output cannot be created", [](JoinTest& t) { t.window.outputPath = t.path("missing/joined.bin"); },
         L"status red timed: File cannot be created!", PartStatus::Ok},
        {"overwrite refused", [](JoinTest& t) { t.window.answers = {7}; }, L"statusText: Ready", PartStatus::Ok, true},
        {"part vanished", [](JoinTest& t) { fs::remove(t.folder / "x.002"); },
         L"status red timed: File cannot be opened!", PartStatus::CannotOpenForReading},
        {"part unreadable", [](JoinTest& t) { plan.failOpenFor = t.path("x.002"); },
         L"status red timed: File cannot be opened!", PartStatus::CannotOpenForReading},
        {"read error in a part",
         [](JoinTest& t) {
             plan.readErrorIn = t.path("x.001");
             plan.readErrorAfterBlocks = 1;
         },
         L"status red timed: File read failed!", PartStatus::Ok},
        {"short write", [](JoinTest&) { plan.writeLimit = 65536 + 10; },
         L"status red timed: File write failed! Disk space low?", PartStatus::Ok},
        {"close reports a lost write", [](JoinTest&) { plan.closeOutputFails = true; },
         L"status red timed: File write failed! Disk space low?", PartStatus::Ok},
        {"the flush reports a lost write", [](JoinTest&) { plan.flushFails = true; },
         L"status red timed: File write failed! Disk space low?", PartStatus::Ok},
        {"output is a part by another spelling",
         [](JoinTest& t) { t.window.outputPath = (t.folder / "." / "x.002").wstring(); },
         L"status red timed: Output file is one of the parts to join!", PartStatus::Ok},
    };
    for (Case& c : cases) {
        for (bool oldOutput : {false, true}) {
            if (c.onlyOverAnOldOutput && !oldOutput) continue;
            SCOPED_TRACE(std::string(c.name) + (oldOutput ? ", over an old output" : ""));
            TearDown();
            SetUp();
            addPart("x.001", a);
            addPart("x.002", b);
            if (oldOutput) writeFile("joined.bin", "old output");
            c.arrange(*this);
            EXPECT_FALSE(runJoin(state));
            std::vector<std::wstring> statuses = window.callsStartingWith(L"status");
            ASSERT_EQ(statuses.size(), 1u);
            EXPECT_EQ(statuses[0], c.statusLine);
            EXPECT_FALSE(window.called(L"removeAll"));
            EXPECT_TRUE(window.crcText.empty());
            EXPECT_EQ(parts.count, 2u);
            EXPECT_EQ(entryAt(parts, 1)->status, c.secondStatus);
            // Nothing of a part is lost.
            if (fs::exists(folder / "x.002")) {
                EXPECT_TRUE(readFile("x.002") == b);
            }
            EXPECT_TRUE(readFile("x.001") == a);
            if (oldOutput) {
                EXPECT_EQ(readFile("joined.bin"), "old output");
            } else {
                EXPECT_FALSE(fs::exists(folder / "joined.bin"));
            }
            EXPECT_EQ(partialFiles(), std::vector<std::string>{});
        }
    }
}

// Another program holds the old output (a viewer, a scanner) so that it cannot be replaced: the
// joined bytes stay under the temporary name, the status line says where until the user acts, and
// nothing that follows a join runs.
TEST_F(JoinTest, ARefusedNameKeepsTheJoinedFileBesideIt) {
    struct Case {
        const char* name;
        bool oldOutput;
        std::wstring statusLine;
    } cases[] = {
        {"over an old output", true,
         L"status red untimed: joined.bin could not be replaced! Joined file kept as joined.bin.partial."},
        {"no file of that name", false,
         L"status red untimed: joined.bin could not be created! Joined file kept as joined.bin.partial."},
    };
    const std::string a = bytesOf(100000, 'a'), b = bytesOf(5000, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", a);
        addPart("x.002", b);
        if (c.oldOutput) writeFile("joined.bin", "old output");
        plan.renameRefusals = -1;
        window.options.exitWhenDone = true;
        window.options.openOutputWhenDone = true;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        EXPECT_TRUE(readFile("joined.bin.partial") == a + b);
        EXPECT_EQ(fs::exists(folder / "joined.bin"), c.oldOutput);
        if (c.oldOutput) {
            EXPECT_EQ(readFile("joined.bin"), "old output");
        }
        EXPECT_TRUE(plan.removed.empty());
        EXPECT_TRUE(window.callsStartingWith(L"shellOpen").empty());
        EXPECT_FALSE(window.called(L"removeAll"));
        EXPECT_TRUE(readFile("x.001") == a && readFile("x.002") == b);
    }
}

// Stop pressed after the last block was read, while the hashes finish or the name is refused for
// a moment, is a stop like any other: nothing takes the output's name and no part is deleted.
TEST_F(JoinTest, StopAfterTheLastReadStillStops) {
    struct Case {
        const char* name;
        bool append;
        bool oldOutput;
        std::function<void(JoinTest&)> arrange;
    };
    const auto asTheLastPartCloses = [](JoinTest& t) { plan.stopAsClosing = t.path("x.002"); };
    const auto whileTheNameIsRefused = [](JoinTest&) {
        plan.renameRefusals = 5;
        plan.stopAtPause = 2;
    };
    const Case cases[] = {
        {"as the last part closes", false, false, asTheLastPartCloses},
        {"as the last part closes, over an old output", false, true, asTheLastPartCloses},
        {"as the last part closes, appending", true, false, asTheLastPartCloses},
        {"while the name is refused for a moment", false, true, whileTheNameIsRefused},
    };
    const std::string a = bytesOf(70000, 'a'), b = bytesOf(65536 + 3, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", a);
        addPart("x.002", b);
        if (c.oldOutput) writeFile("joined.bin", "old output");
        window.options.appendToFirst = c.append;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        c.arrange(*this);
        EXPECT_FALSE(runJoin(state));
        EXPECT_TRUE(window.callsStartingWith(L"status").empty());
        EXPECT_TRUE(window.called(L"resetStatus"));
        EXPECT_EQ(partialFiles(), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(folder / "joined.bin"), c.oldOutput);
        if (c.oldOutput) {
            EXPECT_EQ(readFile("joined.bin"), "old output");
        }
        EXPECT_TRUE(readFile("x.001") == a && readFile("x.002") == b);
        EXPECT_EQ(std::count(plan.removed.begin(), plan.removed.end(), path("x.002")), 0);
    }
}

// A write the system delayed and then lost shows only in a flush: the output is flushed before it
// is closed, named or said complete, and before any part is deleted.
TEST_F(JoinTest, TheOutputIsOnTheDiskBeforeAnythingFollows) {
    struct Case {
        const char* name;
        bool append;
        std::vector<std::wstring> events;
    } cases[] = {
        {"new output", false, {L"flush", L"close output", L"rename", L"remove x.001", L"remove x.002"}},
        {"appended", true, {L"flush", L"close output", L"remove x.002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", "head");
        addPart("x.002", "tail");
        window.options.appendToFirst = c.append;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        runJoin(state);
        EXPECT_EQ(plan.events, c.events);
    }
}

// A new output of several stretches goes to the disk while it is written, through a handle of its
// own that is closed before the output takes its name or is removed. A flush behind that fails is a
// failed join as the final flush is; a stop during the write-out leaves nothing behind.
TEST_F(JoinTest, ALargeOutputIsWrittenBehindAndStillOnTheDiskBeforeItsName) {
    struct Case {
        const char* name;
        bool flushBehindFails, stopAtFlushBehind;
        const wchar_t* status;
        std::vector<std::wstring> lastEvents;  // from the flushing handle's close on
    } cases[] = {
        {"written behind",
         false,
         false,
         L"status blue timed: Files joined successfully!",
         {L"close flushing handle", L"flush", L"close output", L"rename", L"remove x.001", L"remove x.002",
          L"remove x.003"}},
        {"a flush behind fails",
         true,
         false,
         L"status red timed: File write failed! Disk space low?",
         {L"close flushing handle", L"close output", L"remove joined.bin.partial"}},
        {"stopped during the write-out",
         false,
         true,
         L"reset",
         {L"close flushing handle", L"close output", L"remove joined.bin.partial"}},
    };
    const std::uint32_t partSize = static_cast<std::uint32_t>(WriteBehindStretch) + 12345;
    // Files of this size are read in one piece; a character at a time takes seconds.
    const auto wholeFile = [this](const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        std::string bytes(fs::exists(folder / name) ? fs::file_size(folder / name) : 0, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    const std::string a = bytesOf(partSize, 'a'), b = bytesOf(partSize, 'b'), c3 = bytesOf(partSize, 'c');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", a);
        addPart("x.002", b);
        addPart("x.003", c3);
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        plan.flushBehindFails = c.flushBehindFails;
        plan.stopAtFlushBehind = c.stopAtFlushBehind;
        runJoin(state);
        EXPECT_EQ(plan.flushingOpens, 1);
        EXPECT_GE(plan.flushesBehind, 1);
        EXPECT_EQ(plan.flushingHandle, InvalidFile);
        const auto closing = std::find(plan.events.begin(), plan.events.end(), L"close flushing handle");
        EXPECT_EQ(std::vector<std::wstring>(closing, plan.events.end()), c.lastEvents);
        const std::vector<std::wstring> statuses = window.callsStartingWith(L"status");
        if (std::wstring(c.status) == L"reset") {
            EXPECT_TRUE(statuses.empty());
            EXPECT_TRUE(window.called(L"resetStatus"));
        } else {
            EXPECT_EQ(statuses, std::vector<std::wstring>{c.status});
        }
        EXPECT_EQ(partialFiles(), std::vector<std::string>{});
        if (c.lastEvents.size() > 3) {
            EXPECT_TRUE(wholeFile("joined.bin") == a + b + c3);
        } else {
            EXPECT_FALSE(fs::exists(folder / "joined.bin"));
            EXPECT_TRUE(wholeFile("x.001") == a && wholeFile("x.002") == b && wholeFile("x.003") == c3);
        }
    }
}

// Without the Recycle Bin every part is deleted that can be; one that another program holds is
// named in red, and the window stays open to show it even with "Exit when done".
TEST_F(JoinTest, APartThatCannotBeDeletedIsNamed) {
    struct Case {
        const char* name;
        std::function<void(JoinTest&)> arrange;
        std::vector<std::wstring> statusLines;
        bool closes;
    };
    const std::wstring success = L"status blue timed: Files joined successfully!";
    const Case cases[] = {
        {"all deleted", [](JoinTest&) {}, {success}, true},
        {"the middle part is held",
         [](JoinTest& t) { plan.removeRefusedFor = t.path("x.002"); },
         {success, L"status red timed: Part x.002 could not be deleted!"},
         false},
        {"a part already gone counts as deleted",
         [](JoinTest& t) {
             plan.removeRefusedFor = t.path("x.002");
             t.window.onProgress = [&t](std::uint32_t permille) {
                 if (permille == 1000) fs::remove(t.folder / "x.002");
             };
         },
         {success},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", "1");
        addPart("x.002", "2");
        addPart("x.003", "3");
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        window.options.exitWhenDone = true;
        c.arrange(*this);
        EXPECT_EQ(runJoin(state), c.closes);
        EXPECT_EQ(window.callsStartingWith(L"status"), c.statusLines);
        EXPECT_EQ(plan.removed, (std::vector<std::wstring>{path("x.001"), path("x.002"), path("x.003")}));
        EXPECT_FALSE(fs::exists(folder / "x.001") || fs::exists(folder / "x.003"));
        EXPECT_EQ(readFile("joined.bin"), "123");
    }
}

TEST_F(JoinTest, AnOutputThatCannotBeReplacedIsRefusedBeforeTheCopy) {
    addPart("x.001", "12");
    addPart("x.002", "34");
    fs::create_directories(folder / "joined.bin");
    EXPECT_FALSE(runJoin(state));
    EXPECT_EQ(window.callsStartingWith(L"box: "), std::vector<std::wstring>{L"box: File Already Exists"});
    EXPECT_EQ(window.callsStartingWith(L"status"),
              std::vector<std::wstring>{L"status red timed: File cannot be created!"});
    EXPECT_TRUE(plan.pathsRead.empty());
    EXPECT_TRUE(fs::is_directory(folder / "joined.bin"));
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
}

// The new output is written beside its name and takes it only when it is complete: while the
// copy runs, the old file is whole under the name and the new one grows under another.
TEST_F(JoinTest, TheOutputTakesItsNameOnlyWhenComplete) {
    const std::string a = bytesOf(65536 * 2, 'a'), b = bytesOf(100, 'b');
    addPart("x.001", a);
    addPart("x.002", b);
    writeFile("joined.bin", "old output");
    writeFile("joined.bin.partial", "the user's own");
    std::vector<std::string> seenMidway;
    window.onProgress = [&](std::uint32_t) {
        if (window.progress.size() == 2) seenMidway = {readFile("joined.bin"), readFile("joined.bin.2.partial")};
    };
    plan.renameRefusals = 3;  // another program holds a file for a moment after the close
    EXPECT_FALSE(runJoin(state));
    EXPECT_EQ(seenMidway, (std::vector<std::string>{"old output", a.substr(0, 65536)}));
    EXPECT_TRUE(readFile("joined.bin") == a + b);
    EXPECT_EQ(readFile("joined.bin.partial"), "the user's own");
    EXPECT_EQ(partialFiles(), std::vector<std::string>{"joined.bin.partial"});
    EXPECT_EQ(plan.pauses, 3);
    EXPECT_TRUE(window.called(L"status blue timed: Files joined successfully!"));
}

TEST_F(JoinTest, TemporaryNamesNeverLookLikeParts) {
    struct Case {
        const wchar_t* output;
        int attempt;
        bool shortName;
        const wchar_t* name;
    } cases[] = {
        {L"D:\\d\\movie.avi", 1, false, L"D:\\d\\movie.avi.partial"},
        {L"D:\\d\\movie.avi", 2, false, L"D:\\d\\movie.avi.2.partial"},
        {L"D:\\d\\movie.avi.001", 100, false, L"D:\\d\\movie.avi.001.100.partial"},
        {L"D:\\d\\movie.avi.001", 1, true, L"D:\\d\\join.partial"},
        {L"D:/d/movie.avi", 3, true, L"D:/d/join.3.partial"},
        {L"movie.avi", 1, true, L"join.partial"},
    };
    for (const Case& c : cases) {
        const std::wstring name =
            c.shortName ? shortPartialName(c.output, c.attempt) : partialName(c.output, c.attempt);
        EXPECT_EQ(name, c.name);
        // Discovery takes a name that ends in three digits for a part.
        EXPECT_FALSE(std::iswdigit(name.back()));
    }
}

// A name within a few characters of the length limit has no room for ".partial": the output is
// written under a short temporary name in its folder instead, one the user's files do not have.
TEST_F(JoinTest, AnOutputNameNearTheLengthLimitTakesAShortTemporaryName) {
    struct Case {
        const char* name;
        std::size_t length;
        bool usersJoinPartial;
        std::string temporary;  // as seen while the copy runs
    };
    const Case cases[] = {
        {"room for .partial", 247, false, std::string(247, 'n') + ".partial"},
        {"no room", 250, false, "join.partial"},
        {"no room, and the user has a join.partial", 250, true, "join.2.partial"},
    };
    const std::string a = bytesOf(65536 * 2, 'a'), b = bytesOf(10, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", a);
        addPart("x.002", b);
        const std::string output(c.length, 'n');
        window.outputPath = path(output);
        if (c.usersJoinPartial) writeFile("join.partial", "the user's");
        std::vector<std::string> seenMidway;
        window.onProgress = [&](std::uint32_t) {
            if (!seenMidway.empty()) return;
            seenMidway = partialFiles();
            std::sort(seenMidway.begin(), seenMidway.end());
        };
        EXPECT_FALSE(runJoin(state));
        EXPECT_TRUE(window.called(L"status blue timed: Files joined successfully!"));
        EXPECT_EQ(seenMidway, (c.usersJoinPartial ? std::vector<std::string>{c.temporary, "join.partial"}
                                                  : std::vector<std::string>{c.temporary}));
        EXPECT_TRUE(readFile(output) == a + b);
        EXPECT_EQ(partialFiles(),
                  (c.usersJoinPartial ? std::vector<std::string>{"join.partial"} : std::vector<std::string>{}));
        if (c.usersJoinPartial) {
            EXPECT_EQ(readFile("join.partial"), "the user's");
        }
    }
}

// A first part that a join could not cut back is not joined again as it is: the next join cuts it
// back first, and is refused, saying so again, while that still fails.
TEST_F(JoinTest, AFirstPartNotCutBackIsNeverBuiltOn) {
    const std::string head = bytesOf(70000, 'h'), mid = bytesOf(65536, 'm'), tail = bytesOf(100, 't');
    const std::wstring refused = L"status red untimed: First file x.001 could not be cut back to 70000 bytes!";
    struct Case {
        const char* name;
        bool append;  // the next join
        bool cutWorksNow;
        std::function<void(JoinTest&)> arrange;
        std::wstring statusLine;
        std::string first;          // x.001 afterwards ("": deleted)
        std::string output;         // joined.bin afterwards, "-" for none
        bool afterRestart = false;  // the part was left longer by an earlier run of the program
    };
    const std::wstring joinedText = L"status blue timed: Files joined successfully!";
    const std::string extended = head + mid;
    const std::vector<Case> cases = {
        {"appending again while the cut fails", true, false, {}, refused, extended, "-"},
        {"a new output while the cut fails", false, false, {}, refused, extended, "-"},
        {"appending again once the cut works", true, true, {}, joinedText, head + mid + tail, "-"},
        {"a new output once the cut works (its parts then deleted)",
         false,
         true,
         {},
         joinedText,
         "",
         head + mid + tail},
        {"the user put another first part there", true, false,
         [](JoinTest& t) {
             // Written before the old one goes, so that it is another file, not the old one reused.
             t.writeFile("x.001.new", "fresh");
             fs::rename(t.folder / "x.001.new", t.folder / "x.001");
         },
         joinedText, "fresh" + mid + tail, "-"},
        {"the first part no longer listed", false, false,
         [](JoinTest& t) {
             clear(t.parts);
             t.addPart("y.001", "y1");
             t.addPart("y.002", "y2");
         },
         joinedText, extended, "y1y2"},
        {"appending again after a restart while the cut fails", true, false, {}, refused, extended, "-", true},
        {"appending again after a restart once the cut works",
         true,
         true,
         {},
         joinedText,
         head + mid + tail,
         "-",
         true},
        {"a new output after a restart once the cut works", false, true, {}, joinedText, "", head + mid + tail, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAppendRow(head, mid, tail);
        // The third part vanishes as the second is appended, and the cut back fails.
        plan.truncateFails = true;
        fs::remove(folder / "x.003");
        if (c.afterRestart) {
            JoinState earlier;
            prepare(earlier);
            EXPECT_FALSE(runJoin(earlier));
            ASSERT_TRUE(earlier.firstPartNotRestored);
            prepare(state);
        } else {
            EXPECT_FALSE(runJoin(state));
            ASSERT_TRUE(state.firstPartNotRestored);
        }
        ASSERT_TRUE(readFile("x.001") == extended);
        // What is left to undo is on the disk beside the part, in words a user can read too.
        EXPECT_EQ(readFile("x.001.cutback").substr(0, 42), "seamwright cut-back record\r\nlength=70000\r\n");

        writeFile("x.003", tail);
        plan.truncateFails = !c.cutWorksNow;
        window.calls.clear();
        window.options.appendToFirst = c.append;
        if (c.arrange) c.arrange(*this);
        state.firstPartNotRestored = false;  // as the next Join press does
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        EXPECT_TRUE(readFile("x.001") == c.first);
        EXPECT_EQ(fs::exists(folder / "joined.bin"), c.output != "-");
        if (c.output != "-") {
            EXPECT_TRUE(readFile("joined.bin") == c.output);
        }
        const bool refusedNow = c.statusLine == refused;
        EXPECT_EQ(state.firstPartNotRestored.load(), refusedNow);
        // The record goes once the part is back to its old length, and only then.
        EXPECT_EQ(fs::exists(folder / "x.001.cutback"), refusedNow || c.first == extended);
        if (refusedNow) {
            EXPECT_TRUE(plan.removed.empty());
            EXPECT_TRUE(fs::exists(folder / "x.002") && fs::exists(folder / "x.003"));
            EXPECT_EQ(entryAt(parts, 0)->status, PartStatus::CannotOpenForWriting);
            EXPECT_EQ(partialFiles(), std::vector<std::string>{});
        }
    }
}

TEST_F(JoinTest, ReadErrorMarksThePart) {
    addPart("x.001", bytesOf(10, 'a'));
    addPart("x.002", bytesOf(10, 'b'));
    plan.readErrorIn = path("x.002");
    runJoin(state);
    EXPECT_EQ(entryAt(parts, 1)->status, PartStatus::CannotOpenForReading);
    EXPECT_FALSE(window.called(L"status blue timed: Files joined successfully!"));
}

TEST_F(JoinTest, OverwriteQuestionThenTruncation) {
    writeFile("joined.bin", std::string(50, 'z'));
    addPart("x.001", "12");
    addPart("x.002", "34");
    runJoin(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, L"Output file already exists. Do you wish to overwrite file?");
    EXPECT_EQ(window.boxes[0].caption, L"File Already Exists");
    EXPECT_EQ(window.boxes[0].style, BoxYesNo | BoxIconQuestion | BoxDefaultButton2);
    EXPECT_TRUE(window.boxes[0].ownedByMain);
    EXPECT_EQ(readFile("joined.bin"), "1234");
}

TEST_F(JoinTest, DeclinedPreJoinCheckOpensNothing) {
    window.options.testMissingParts = true;
    addPart("film.001", "1");
    addPart("film.003", "3");
    window.answers = {7};
    EXPECT_FALSE(runJoin(state));
    EXPECT_EQ(window.calls, (std::vector<std::wstring>{L"box: Test Missing Parts", L"resetStatus"}));
    EXPECT_FALSE(fs::exists(folder / "joined.bin"));
}

TEST_F(JoinTest, HashesOnlyWhenEnabledAndNotExiting) {
    struct Case {
        bool hashDisabled, exitWhenDone, crc, md5;
        bool crcShown, md5Shown, result;
    } cases[] = {
        {false, false, true, true, true, true, false},   {false, false, true, false, true, false, false},
        {false, false, false, true, false, true, false}, {true, false, true, true, false, false, false},
        {false, true, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        addPart("x.001", "1234");
        addPart("x.002", "56789");
        window.options.hashDisabled = c.hashDisabled;
        window.options.exitWhenDone = c.exitWhenDone;
        window.options.computeCrc32 = c.crc;
        window.options.computeMd5 = c.md5;
        EXPECT_EQ(runJoin(state), c.result);
        EXPECT_EQ(window.crcText, c.crcShown ? L"cbf43926" : L"");
        EXPECT_EQ(window.md5Text, c.md5Shown ? L"25f9e794323b453885f5181f1b624d0b" : L"");
    }
}

TEST_F(JoinTest, ZeroSizePartsGiveAnEmptyOutputAndEmptyInputHashes) {
    addPart("x.001", "");
    addPart("x.002", "");
    window.options.hashDisabled = false;
    window.options.computeCrc32 = true;
    window.options.computeMd5 = true;
    runJoin(state);
    EXPECT_TRUE(fs::exists(folder / "joined.bin"));
    EXPECT_EQ(readFile("joined.bin"), "");
    EXPECT_TRUE(window.progress.empty());
    EXPECT_EQ(window.taskbarValues, std::vector<std::uint32_t>{0});
    EXPECT_EQ(window.crcText, L"00000000");
    EXPECT_EQ(window.md5Text, L"d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(window.called(L"status blue timed: Files joined successfully!"));
}

TEST_F(JoinTest, PermilleFromRecordedSizesOnlyWhenItChanges) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::int64_t>> parts;  // real size, recorded size
        std::vector<std::uint32_t> progress;
    };
    const std::int64_t unknown = -2;  // recorded as SizeUnknown: the file could not be opened when added
    const Case cases[] = {
        {"two blocks", {{65536, -1}, {65536, -1}}, {500, 1000}},
        {"short blocks", {{1000, -1}, {3000, -1}}, {250, 1000}},
        {"grown part passes 1000", {{65536, -1}, {65536, 32768}}, {666, 1333}},
        {"same permille twice reported once", {{1, -1}, {1, -1}, {4000, -1}}, {1000}},
        {"unknown size counts nothing", {{1, unknown}, {3, -1}}, {333, 1333}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        char name[] = "x.000";
        for (const auto& [real, recorded] : c.parts) {
            ++name[4];
            addPart(name, bytesOf(real, name[4]), recorded == unknown ? -1 : recorded);
            if (recorded == unknown) entryAt(parts, static_cast<std::int32_t>(parts.count) - 1)->size = SizeUnknown;
        }
        runJoin(state);
        EXPECT_EQ(window.progress, c.progress) << c.name;
        std::vector<std::uint32_t> taskbar = {0};
        taskbar.insert(taskbar.end(), c.progress.begin(), c.progress.end());
        EXPECT_EQ(window.taskbarValues, taskbar) << c.name;
    }
}

// Each report waits for the window's thread, so however fast the blocks come, the window hears a
// few a second; the end is always reported. Ten blocks: a step of 100 thousandths each.
std::uint32_t clockNow = 0, clockStep = 0;
std::uint32_t steppedClock() { return clockNow += clockStep; }

TEST_F(JoinTest, ProgressIsReportedTenTimesASecondAtMostAndAlwaysAtTheEnd) {
    struct Case {
        const char* name;
        std::uint32_t start, msPerLook;
        std::vector<std::uint32_t> progress;
    };
    const Case cases[] = {
        {"a still clock: the first step and the end", 5000, 0, {100, 1000}},
        {"40 ms a block: every third step", 5000, 40, {100, 400, 700, 1000}},
        {"the clock wraps round", 0xFFFFFFC0u, 40, {100, 400, 700, 1000}},
        {"100 ms a block: every step", 5000, 100, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        addPart("x.001", bytesOf(10 * 65536, 'a'));
        clockNow = c.start;
        clockStep = c.msPerLook;
        state.clockMs = steppedClock;
        runJoin(state);
        EXPECT_EQ(window.progress, c.progress) << c.name;
        std::vector<std::uint32_t> taskbar = {0};
        taskbar.insert(taskbar.end(), c.progress.begin(), c.progress.end());
        EXPECT_EQ(window.taskbarValues, taskbar) << c.name;
        EXPECT_EQ(readFile("joined.bin"), bytesOf(10 * 65536, 'a')) << c.name;
    }
}

TEST_F(JoinTest, AppendModeHashesEqualANewOutputJoin) {
    std::string a = bytesOf(70001, 'a'), b = bytesOf(65536 * 2 + 5, 'b'), c = bytesOf(17, 'c');
    for (const char* name : {"new", "append"}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        addPart("x.001", a);
        addPart("x.002", b);
        addPart("x.003", c);
        window.options.hashDisabled = false;
        window.options.computeCrc32 = true;
        window.options.computeMd5 = true;
        window.options.appendToFirst = std::string(name) == "append";
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        runJoin(state);
        Crc32State crc = crc32Begin();
        Md5Context md5;
        md5Begin(md5);
        std::string whole = a + b + c;
        crc32Update(crc, whole.data(), static_cast<std::uint32_t>(whole.size()));
        md5Update(md5, whole.data(), static_cast<std::uint32_t>(whole.size()));
        std::string crcText = crc32Text(crc);
        EXPECT_EQ(window.crcText, std::wstring(crcText.begin(), crcText.end()));
        std::string md5Text = md5FinalText(md5);
        EXPECT_EQ(window.md5Text, std::wstring(md5Text.begin(), md5Text.end()));
        if (window.options.appendToFirst) {
            EXPECT_EQ(readFile("x.001"), whole);
            EXPECT_FALSE(fs::exists(folder / "joined.bin"));
            // Progress counts the first part's read as well.
            EXPECT_EQ(window.progress.back(), 1000u);
            EXPECT_EQ(plan.removed, (std::vector<std::wstring>{path("x.002"), path("x.003")}));
        } else {
            EXPECT_EQ(readFile("joined.bin"), whole);
            EXPECT_EQ(plan.removed, (std::vector<std::wstring>{path("x.001"), path("x.002"), path("x.003")}));
        }
    }
}

TEST_F(JoinTest, AppendModeWithoutHashesOnlyAppends) {
    addPart("x.001", "head");
    addPart("x.002", "tail");
    window.options.appendToFirst = true;
    window.options.openFolderWhenDone = true;
    runJoin(state);
    EXPECT_EQ(readFile("x.001"), "headtail");
    EXPECT_TRUE(window.called(L"shellOpen explorer [/n, /select,\"" + path("x.001") + L"\"]"));
}

TEST_F(JoinTest, AppendModeFailures) {
    struct Case {
        const char* name;
        std::function<void(JoinTest&)> arrange;
        std::wstring statusLine;
        PartStatus firstStatus;
    } cases[] = {
        {"first cannot be opened", [](JoinTest& t) { plan.failOpenFor = t.path("x.001"); },
         L"status red timed: File cannot be opened!", PartStatus::CannotOpenForWriting},
        {"first repeated later", [](JoinTest& t) { t.addPart("x.001", "head"); },
         L"status red timed: The first file is in the list again as a later part!", PartStatus::Ok},
        {"read error while hashing the first",
         [](JoinTest& t) {
             plan.readErrorIn = t.path("x.001");
             t.window.options.hashDisabled = false;
             t.window.options.computeMd5 = true;
         },
         L"status red timed: File read failed!", PartStatus::CannotOpenForReading},
        // Nothing is appended that a later start could not undo.
        {"the first part's record cannot be written", [](JoinTest&) { plan.recordWriteFails = true; },
         L"status red timed: The first file's length could not be recorded beside it!", PartStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", "head");
        addPart("x.002", "tail");
        window.options.appendToFirst = true;
        c.arrange(*this);
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        EXPECT_EQ(entryAt(parts, 0)->status, c.firstStatus);
        EXPECT_EQ(readFile("x.001"), "head");
        EXPECT_FALSE(fs::exists(folder / "x.001.cutback"));
    }
}

// A record beside any listed part is honoured before the join reads a byte: whole, it cuts its part
// back (a later part too); not whole, it was never followed by an append and goes; unreadable, the
// join is refused, as the part may be longer than it should be.
TEST_F(JoinTest, RecordsBesideListedPartsAreHonouredFirst) {
    const std::string recordOf3 = "seamwright cut-back record\r\nlength=3\r\nvolume=0\r\nindex=0\r\n";
    struct Case {
        const char* name;
        std::string record;  // beside x.002, which holds "mid" and 5 more bytes
        bool unreadable;
        std::wstring statusLine;
        std::string output;  // "-" for none
        std::string second;  // x.002 afterwards
    } cases[] = {
        {"a whole record", recordOf3, false, L"status blue timed: Files joined successfully!", "headmidtail", "mid"},
        {"a record cut short", recordOf3.substr(0, 40), false, L"status blue timed: Files joined successfully!",
         "headmid+moretail", "mid+more"},
        {"a record another program holds", recordOf3, true,
         L"status red untimed: x.002.cutback cannot be read: x.002 may be longer than before an earlier join!", "-",
         "mid+more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", "head");
        addPart("x.002", "mid+more");
        addPart("x.003", "tail");
        writeFile("x.002.cutback", c.record);
        if (c.unreadable) plan.failOpenFor = path("x.002.cutback");
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        EXPECT_EQ(fs::exists(folder / "joined.bin"), c.output != "-");
        if (c.output != "-") {
            EXPECT_EQ(readFile("joined.bin"), c.output);
        }
        EXPECT_EQ(readFile("x.002"), c.second);
        EXPECT_EQ(fs::exists(folder / "x.002.cutback"), c.unreadable);
    }
}

// A whole append whose record another program holds: a later join would cut the part back, so
// the parts are not deleted, and the status line says what to do.
TEST_F(JoinTest, AnAppendWhoseRecordStaysDeletesNoPart) {
    startAppendRow("head", "mid", "tail");
    plan.recordRemoveFails = true;
    EXPECT_FALSE(runJoin(state));
    EXPECT_EQ(readFile("x.001"), "headmidtail");
    EXPECT_EQ(window.callsStartingWith(L"status"),
              std::vector<std::wstring>{L"status red untimed: x.001 is joined, but x.001.cutback could not be "
                                        L"removed! Delete it before the next join."});
    EXPECT_TRUE(plan.removed.empty());
    EXPECT_TRUE(fs::exists(folder / "x.002") && fs::exists(folder / "x.003"));
}

TEST_F(JoinTest, AppendThatDoesNotFinishCutsTheFirstFileBack) {
    const std::string head = bytesOf(70000, 'h'), mid = bytesOf(65536 * 3, 'm'), tail = bytesOf(100, 't');
    struct Case {
        const char* name;
        std::function<void(JoinTest&)> arrange;
        std::vector<std::wstring> statusLines;
        int pauses = 0;
    };
    const std::wstring cutFailed = L"status red untimed: First file x.001 could not be cut back to 70000 bytes!";
    const auto stopAfterBlocks = [](JoinTest& t, std::size_t blocks) {
        t.window.onProgress = [&t, blocks](std::uint32_t) {
            if (t.window.progress.size() == blocks + 1) t.state.stopRequested = true;
        };
    };
    std::vector<Case> cases = {
        {"stopped after two blocks", [&](JoinTest& t) { stopAfterBlocks(t, 2); }, {}},
        // A cut that fails through the join's handle is tried again on the file opened anew.
        {"stopped, and the first cut fails",
         [&](JoinTest& t) {
             plan.truncateRefusals = 1;
             stopAfterBlocks(t, 1);
         },
         {}},
        // On Windows a virus scanner or an indexer may open the file the moment it is closed and
        // keep writers out: the cut goes through the handle still open.
        {"stopped while another program would hold the closed file",
         [&](JoinTest& t) {
             plan.reopenRefusals = -1;
             stopAfterBlocks(t, 2);
         },
         {}},
        {"part vanished",
         [](JoinTest& t) { fs::remove(t.folder / "x.003"); },
         {L"status red timed: File cannot be opened!"}},
        {"read error in a later block",
         [](JoinTest& t) {
             plan.readErrorIn = t.path("x.002");
             plan.readErrorAfterBlocks = 2;
         },
         {L"status red timed: File read failed!"}},
        {"a read given up as the window closes",
         [](JoinTest& t) {
             plan.readErrorIn = t.path("x.002");
             plan.readErrorAfterBlocks = 2;
             plan.stopBeforeReadError = &t.state.stopRequested;
         },
         {}},
        {"short write",
         [](JoinTest&) { plan.writeLimit = 65536 + 7; },
         {L"status red timed: File write failed! Disk space low?"}},
        {"close reports a lost write",
         [](JoinTest&) { plan.closeOutputFails = true; },
         {L"status red timed: File write failed! Disk space low?"}},
        {"the flush reports a lost write",
         [](JoinTest&) { plan.flushFails = true; },
         {L"status red timed: File write failed! Disk space low?"}},
        {"a lost write, and another program holds the file for a moment",
         [](JoinTest&) {
             plan.closeOutputFails = true;
             plan.reopenRefusals = 3;
         },
         {L"status red timed: File write failed! Disk space low?"},
         3},
        {"a lost write, and another program holds the file on",
         [](JoinTest&) {
             plan.closeOutputFails = true;
             plan.reopenRefusals = -1;
         },
         {L"status red timed: File write failed! Disk space low?", cutFailed},
         19},
        {"stopped, and the cut fails",
         [&](JoinTest& t) {
             plan.truncateFails = true;
             stopAfterBlocks(t, 1);
         },
         {cutFailed},
         19},
        {"failed, and the cut fails",
         [](JoinTest& t) {
             plan.truncateFails = true;
             fs::remove(t.folder / "x.003");
         },
         {L"status red timed: File cannot be opened!", cutFailed},
         19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAppendRow(head, mid, tail);
        c.arrange(*this);
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(window.callsStartingWith(L"status"), c.statusLines);
        EXPECT_EQ(plan.pauses, c.pauses);
        EXPECT_TRUE(plan.removed.empty());
        // A first part that could not be cut back is shown as an error in the list.
        const bool restored = c.statusLines.empty() || c.statusLines.back() != cutFailed;
        EXPECT_EQ(state.firstPartNotRestored.load(), !restored);
        EXPECT_EQ(entryAt(parts, 0)->status, restored ? PartStatus::Ok : PartStatus::CannotOpenForWriting);
        if (!restored) {
            EXPECT_GT(readFile("x.001").size(), head.size());
            continue;
        }
        EXPECT_TRUE(readFile("x.001") == head);
        // The same list joined again gives the whole file, with nothing repeated.
        window.onProgress = nullptr;
        state.stopRequested = false;
        plan = FaultPlan{};
        if (!fs::exists(folder / "x.003")) writeFile("x.003", tail);
        window.calls.clear();
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(window.callsStartingWith(L"status"),
                  std::vector<std::wstring>{L"status blue timed: Files joined successfully!"});
        EXPECT_TRUE(readFile("x.001") == head + mid + tail);
    }
}

// With hashes on, or the first part listed in a checksum file, the first part is read before
// anything is appended: that read counts in the progress, and Stop acts within one block of it.
TEST_F(JoinTest, AppendModeReadsTheFirstPartAgainWithProgressAndStop) {
    struct Case {
        const char* name;
        bool hashes;
        std::size_t stopAfterBlocks;  // 0: no stop
        std::vector<std::uint32_t> progress;
    } cases[] = {
        {"no hash: the first part is not read", false, 0, {500, 1000}},
        {"hashes: the first part's two blocks count", true, 0, {250, 500, 750, 1000}},
        {"stopped in the first part's read", true, 1, {250, 500}},
    };
    const std::string head = bytesOf(65536 * 2, 'h'), tail = bytesOf(65536 * 2, 't');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", head);
        addPart("x.002", tail);
        window.options.appendToFirst = true;
        window.options.hashDisabled = !c.hashes;
        window.options.computeMd5 = true;
        window.onProgress = [&](std::uint32_t) {
            if (c.stopAfterBlocks && window.progress.size() == c.stopAfterBlocks + 1) state.stopRequested = true;
        };
        runJoin(state);
        EXPECT_EQ(window.progress, c.progress);
        if (c.stopAfterBlocks) {
            EXPECT_EQ(plan.written, 0);
            EXPECT_EQ(plan.pathsRead, std::set<std::wstring>{path("x.001")});
            EXPECT_TRUE(window.called(L"resetStatus"));
            EXPECT_TRUE(window.md5Text.empty());
            EXPECT_TRUE(readFile("x.001") == head);
        } else {
            EXPECT_TRUE(readFile("x.001") == head + tail);
        }
    }
}

TEST_F(JoinTest, StopEndsWithinOneBlockAndWritesNotThatBlock) {
    addPart("x.001", bytesOf(65536 * 3, 'a'));
    addPart("x.002", bytesOf(10, 'b'));
    window.options.hashDisabled = false;
    window.options.computeCrc32 = true;
    window.options.deletePartsWhenDone = true;
    window.onProgress = [this](std::uint32_t) {
        if (window.progress.size() == 2) state.stopRequested = true;
    };
    EXPECT_FALSE(runJoin(state));
    // The first block was written; the second was read, then the stop was seen. What was written
    // goes with the temporary file; no part is deleted.
    EXPECT_EQ(plan.written, 65536);
    EXPECT_EQ(window.progress.size(), 2u);
    EXPECT_TRUE(window.called(L"resetStatus"));
    EXPECT_TRUE(window.callsStartingWith(L"status").empty());
    EXPECT_TRUE(window.crcText.empty());
    EXPECT_EQ(plan.removed, std::vector<std::wstring>{path("joined.bin.partial")});
    EXPECT_FALSE(fs::exists(folder / "joined.bin"));
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
    EXPECT_EQ(parts.count, 2u);
}

TEST_F(JoinTest, StopBetweenPartsLeavesTheLoop) {
    addPart("x.001", "aaaa");
    addPart("x.002", "bbbb");
    addPart("x.003", "cccc");
    window.onProgress = [this](std::uint32_t permille) {
        if (permille >= 666) state.stopRequested = true;
    };
    runJoin(state);
    // The stop came with the second part's block, which is not written; the third part is not read.
    EXPECT_EQ(plan.written, 4);
    EXPECT_EQ(plan.pathsRead, (std::set<std::wstring>{path("x.001"), path("x.002")}));
    EXPECT_EQ(window.progress, (std::vector<std::uint32_t>{333, 666}));
    EXPECT_FALSE(fs::exists(folder / "joined.bin"));
}

TEST_F(JoinTest, AfterJoinActionsInTheirOrder) {
    addPart("x.001", "12345");
    addPart("x,2 root,C.002", "6789");
    window.outputPath = path("out, e,x.bin");
    window.options.hashDisabled = false;
    window.options.computeCrc32 = true;
    window.options.computeMd5 = true;
    window.options.openFolderWhenDone = true;
    window.options.openOutputWhenDone = true;
    window.options.deletePartsWhenDone = true;
    runJoin(state);
    const std::wstring out = path("out, e,x.bin");
    std::vector<std::wstring> expectedTail = {
        L"crc: cbf43926",
        L"md5: 25f9e794323b453885f5181f1b624d0b",
        L"status blue timed: Files joined successfully!",
        L"shellOpen explorer [/n, /select,\"" + out + L"\"]",
        L"shellOpen " + out + L" []",
        L"recycle",
        L"removeAll",
    };
    ASSERT_GE(window.calls.size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::wstring>(window.calls.end() - expectedTail.size(), window.calls.end()), expectedTail);
    ASSERT_EQ(window.recycleRequests.size(), 1u);
    EXPECT_EQ(window.recycleRequests[0], path("x.001") + L'\0' + path("x,2 root,C.002") + L'\0' + L'\0');
    EXPECT_TRUE(plan.removed.empty());
}

// A shell call that is refused or fails is shown in red, and the window stays open to show it
// even with "Exit when done".
TEST_F(JoinTest, RefusedShellCallsAreShown) {
    struct Case {
        const char* name;
        std::function<void(JoinOptions&)> choose;
        std::wstring statusLine;
    } cases[] = {
        {"open folder", [](JoinOptions& o) { o.openFolderWhenDone = true; },
         L"status red timed: Output folder could not be opened!"},
        {"open output", [](JoinOptions& o) { o.openOutputWhenDone = true; },
         L"status red timed: Output file could not be opened!"},
        {"recycle bin",
         [](JoinOptions& o) {
             o.deletePartsWhenDone = true;
             o.useRecycleBin = true;
         },
         L"status red timed: Parts could not be moved to the Recycle Bin!"},
    };
    for (const Case& c : cases) {
        for (bool fails : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fails ? ", refused" : ""));
            TearDown();
            SetUp();
            addPart("x.001", "1");
            addPart("x.002", "2");
            window.options.exitWhenDone = true;
            c.choose(window.options);
            window.shellCallsFail = fails;
            EXPECT_EQ(runJoin(state), !fails);
            std::vector<std::wstring> expected = {L"status blue timed: Files joined successfully!"};
            if (fails) expected.push_back(c.statusLine);
            EXPECT_EQ(window.callsStartingWith(L"status"), expected);
            EXPECT_EQ(readFile("joined.bin"), "12");
        }
    }
}

TEST(ClosingDuringAJoin, StepsOfTheWait) {
    struct Case {
        const char* name;
        bool running, afterJoinActions, notRestored, cleaningUp;
        std::uint32_t elapsedMs;
        ClosingStep step;
    } cases[] = {
        {"join over", false, false, false, false, 0, ClosingStep::Close},
        {"join over, first part not cut back", false, false, true, false, 10, ClosingStep::KeepOpen},
        {"stopping", true, false, false, false, 0, ClosingStep::Wait},
        {"still stopping", true, false, false, false, 2999, ClosingStep::Wait},
        {"stuck in a read", true, false, false, false, 3000, ClosingStep::CancelBlockedIo},
        {"still stuck", true, false, false, false, 7999, ClosingStep::CancelBlockedIo},
        {"not coming back", true, false, false, false, 8000, ClosingStep::GiveUp},
        {"deleting the parts takes its time", true, true, false, false, 60000, ClosingStep::Wait},
        // Cutting the first part back or removing the temporary file is waited for, never cut short.
        {"cleaning up", true, false, false, true, 0, ClosingStep::Wait},
        {"cleaning up where a stuck read would be cancelled", true, false, false, true, 3000, ClosingStep::Wait},
        {"cleaning up where a stuck worker would be given up", true, false, false, true, 60000, ClosingStep::Wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JoinState state;
        state.joinRunning = c.running;
        state.inAfterJoinActions = c.afterJoinActions;
        state.cleaningUp = c.cleaningUp;
        state.firstPartNotRestored = c.notRestored;
        EXPECT_EQ(closingStep(state, c.elapsedMs), c.step);
    }
}

int cancelsAsked = 0;

// Closing makes a stuck read or write give up, but never a cut-back or a removal under way: the
// worker says it is cleaning up, and a cancel asked for then does nothing.
TEST_F(JoinTest, ClosingCancelsNoCleanUp) {
    for (bool append : {true, false}) {
        SCOPED_TRACE(append ? "the first part cut back" : "the temporary file removed");
        TearDown();
        SetUp();
        const std::string head = bytesOf(1000, 'h');
        addPart("x.001", head);
        addPart("x.002", bytesOf(65536 * 3, 'm'));
        window.options.appendToFirst = append;
        cancelsAsked = 0;
        state.cancelIo = [](WorkerThread*) { ++cancelsAsked; };
        int cleanUpCalls = 0;
        window.onProgress = [&](std::uint32_t) {
            if (window.progress.size() != 2) return;
            EXPECT_FALSE(state.cleaningUp.load());
            cancelBlockedIo(state);
            state.stopRequested = true;
        };
        plan.onCleanUpCall = [&] {
            ++cleanUpCalls;
            EXPECT_TRUE(state.cleaningUp.load());
            cancelBlockedIo(state);
        };
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(cleanUpCalls, 1);
        EXPECT_EQ(cancelsAsked, 1);  // the one asked during the copy
        EXPECT_FALSE(state.cleaningUp.load());
        if (append) {
            EXPECT_EQ(state.firstPartOldLength.load(), 1000);
            EXPECT_TRUE(readFile("x.001") == head);
        } else {
            EXPECT_FALSE(fs::exists(folder / "joined.bin.partial"));
        }
    }
}

TEST_F(JoinTest, AppendModeNeverDeletesTheFirstPart) {
    for (bool recycle : {true, false}) {
        SCOPED_TRACE(recycle ? "recycle bin" : "deleted outright");
        TearDown();
        SetUp();
        addPart("x.001", "head");
        addPart("x.002", "mid");
        addPart("x.003", "tail");
        window.options.appendToFirst = true;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = recycle;
        runJoin(state);
        EXPECT_EQ(readFile("x.001"), "headmidtail");
        if (recycle) {
            ASSERT_EQ(window.recycleRequests.size(), 1u);
            EXPECT_EQ(window.recycleRequests[0], path("x.002") + L'\0' + path("x.003") + L'\0' + L'\0');
            EXPECT_TRUE(plan.removed.empty());
        } else {
            EXPECT_TRUE(window.recycleRequests.empty());
            EXPECT_EQ(plan.removed, (std::vector<std::wstring>{path("x.002"), path("x.003")}));
            EXPECT_FALSE(fs::exists(folder / "x.002"));
        }
    }
}

// A file system without file indexes reports 0 for every file; the paths then decide: the full
// paths, or where the system gives none, the paths as given. No output is created under a name
// without a full form.
TEST_F(JoinTest, FileIdentityWithoutIndexFallsBackToFullPaths) {
    struct Case {
        const char* name;
        bool append;
        std::string outputName;  // new output only
        std::string thirdPart;
        std::wstring refusal;  // empty: the join succeeds
        bool noFullPaths = false;
    } cases[] = {
        {"new output elsewhere", false, "joined.bin", "x.003", L""},
        {"new output is a part in other case", false, "X.002", "x.003", L"Output file is one of the parts to join!"},
        {"append to distinct parts", true, "", "x.003", L""},
        {"append with the first again in other case", true, "", "X.001",
         L"The first file is in the list again as a later part!"},
        {"append without full paths, distinct parts", true, "", "x.003", L"", true},
        {"append without full paths, the first again", true, "", "x.001",
         L"The first file is in the list again as a later part!", true},
        {"new output without a full path", false, "joined.bin", "x.003", L"File cannot be created!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        files.identity = [](const std::wstring&, FileIdentity& identity) {
            identity = FileIdentity{7, 0};
            return true;
        };
        state.fullPath = fullPathOf;
        if (c.noFullPaths) state.fullPath = [](const std::wstring&) { return std::wstring(); };
        addPart("x.001", "a");
        addPart("x.002", "b");
        JoinOptions manual;
        manual.autoSort = false;
        writeFile("x.003", "c");
        insertPart(parts, path(c.thirdPart), 1, PartStatus::Ok, InsertAtEnd, manual);
        window.options.appendToFirst = c.append;
        if (!c.append) window.outputPath = path(c.outputName);
        runJoin(state);
        std::vector<std::wstring> statuses = window.callsStartingWith(L"status");
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0], c.refusal.empty() ? L"status blue timed: Files joined successfully!"
                                                 : L"status red timed: " + c.refusal);
    }
}

TEST_F(JoinTest, TaskbarCallsOfAJoinInOrder) {
    struct Case {
        const char* name;
        int partCount;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"empty list", 0, {L"taskbar indeterminate", L"taskbar none"}},
        {"one part", 1, {L"taskbar indeterminate", L"taskbar none"}},
        {"two parts of two blocks each",
         2,
         {L"taskbar indeterminate", L"taskbarValue 0", L"taskbarValue 250", L"taskbarValue 500", L"taskbarValue 750",
          L"taskbarValue 1000", L"taskbar none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (int i = 0; i < c.partCount; ++i) addPart("t.00" + std::to_string(i + 1), bytesOf(2 * 65536, 'a'));
        startJoin(state);
        if (state.workerThread) waitForWorkerThread(state.workerThread);
        std::vector<std::wstring> taskbar;
        for (const std::wstring& call : window.calls) {
            if (call.rfind(L"taskbar", 0) == 0) taskbar.push_back(call);
        }
        EXPECT_EQ(taskbar, c.expected);
    }
    // Join pressed while a join runs asks it to stop: the taskbar shows it at once.
    TearDown();
    SetUp();
    state.joinRunning = true;
    startJoin(state);
    EXPECT_EQ(window.calls, std::vector<std::wstring>{L"taskbar indeterminate"});
    state.joinRunning = false;
}

TEST_F(JoinTest, SuccessIsUntimedWhenTheListStays) {
    addPart("x.001", "1");
    addPart("x.002", "2");
    window.options.clearListAfterJoin = false;
    runJoin(state);
    EXPECT_EQ(window.callsStartingWith(L"status"),
              std::vector<std::wstring>{L"status blue untimed: Files joined successfully!"});
    EXPECT_FALSE(window.called(L"removeAll"));
    EXPECT_EQ(parts.count, 2u);
}

TEST_F(JoinTest, LaterOptionsAreReadAfterTheCopy) {
    addPart("x.001", bytesOf(65536, 'a'));
    addPart("x.002", bytesOf(65536, 'b'));
    window.options.hashDisabled = false;
    // Changed while the copy runs: the delete applies, the hash choice does not.
    window.onProgress = [this](std::uint32_t) {
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        window.options.computeCrc32 = true;
        window.options.clearListAfterJoin = false;
    };
    runJoin(state);
    EXPECT_TRUE(window.crcText.empty());
    EXPECT_FALSE(fs::exists(folder / "x.001"));
    EXPECT_FALSE(fs::exists(folder / "x.002"));
    EXPECT_FALSE(window.called(L"removeAll"));
}

TEST_F(JoinTest, FolderParametersQuoteThePath) {
    EXPECT_EQ(folderSelectParameters(L"D:\\a, /root,C:\\x.bin"), L"/n, /select,\"D:\\a, /root,C:\\x.bin\"");
}

TEST_F(JoinTest, StartJoinRefusesShortLists) {
    int threadsStarted = 0;
    static int* counter;
    counter = &threadsStarted;
    state.startThread = [](WorkerEntry, void*) -> WorkerThread* {
        ++*counter;
        return nullptr;
    };
    startJoin(state);
    addPart("x.001", "1");
    startJoin(state);
    EXPECT_EQ(threadsStarted, 0);
    EXPECT_EQ(window.calls,
              (std::vector<std::wstring>{
                  L"taskbar indeterminate", L"status red timed: List is empty, no files to join!", L"taskbar none",
                  L"taskbar indeterminate", L"status red timed: You have only one file in list!", L"taskbar none"}));
    EXPECT_FALSE(state.joinRunning);
}

TEST_F(JoinTest, ThreadCreationFailureLeavesTheWindowIdle) {
    addPart("x.001", "1");
    addPart("x.002", "2");
    state.startThread = [](WorkerEntry, void*) -> WorkerThread* { return nullptr; };
    startJoin(state);
    EXPECT_FALSE(state.joinRunning);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, L"Can't create thread :(");
    EXPECT_EQ(window.boxes[0].caption, L"Seamwright");
    EXPECT_EQ(window.boxes[0].style, BoxTopmost | BoxIconError);
    EXPECT_FALSE(window.boxes[0].ownedByMain);
    EXPECT_EQ(window.calls.back(), L"taskbar none");
}

TEST_F(JoinTest, WorkerThreadFramesTheJoin) {
    addPart("x.001", "1");
    addPart("x.002", "2");
    runOnWorker();
    EXPECT_FALSE(state.joinRunning);
    std::vector<std::wstring> start(window.calls.begin(), window.calls.begin() + 7);
    EXPECT_EQ(start, (std::vector<std::wstring>{L"taskbar indeterminate", L"progress 0", L"crc: ", L"md5: ",
                                                L"controls joining", L"statusText: Joining...", L"taskbarValue 0"}));
    std::vector<std::wstring> end(window.calls.end() - 3, window.calls.end());
    EXPECT_EQ(end, (std::vector<std::wstring>{L"redrawList", L"taskbar none", L"controls idle"}));
    EXPECT_EQ(readFile("joined.bin"), "12");
}

TEST_F(JoinTest, ExitWhenDoneClosesAfterTheJoinEnded) {
    addPart("x.001", "1");
    addPart("x.002", "2");
    window.options.exitWhenDone = true;
    window.options.openOutputWhenDone = true;
    runOnWorker();
    EXPECT_EQ(window.calls.back(), L"closeWindow");
    EXPECT_FALSE(state.joinRunning);
}

TEST_F(JoinTest, FailedJoinDoesNotCloseEvenWithExitWhenDone) {
    addPart("x.001", "1");
    addPart("x.002", "2");
    window.options.exitWhenDone = true;
    plan.failOpenFor = path("x.002");
    runOnWorker();
    EXPECT_FALSE(window.called(L"closeWindow"));
    EXPECT_EQ(window.calls.back(), L"controls idle");
}

// Join pressed after the worker has put the taskbar back, but before the window turned idle: there
// is nothing left to stop, and the taskbar must stay reset.
TEST_F(JoinTest, JoinPressedAsTheJoinEndsLeavesTheTaskbarReset) {
    addPart("x.001", "1");
    addPart("x.002", "2");
    window.options.clearListAfterJoin = false;
    window.onCall = [this](const std::wstring& line) {
        if (line != L"taskbar none") return;
        window.onCall = nullptr;
        ASSERT_TRUE(state.joinRunning);
        startJoin(state);
    };
    runOnWorker();
    std::vector<std::wstring> taskbar = window.callsStartingWith(L"taskbar ");
    ASSERT_FALSE(taskbar.empty());
    EXPECT_EQ(taskbar.back(), L"taskbar none");
    EXPECT_FALSE(state.stopRequested);
    EXPECT_FALSE(state.joinRunning);
    EXPECT_EQ(readFile("joined.bin"), "12");
    // The next join starts as usual.
    window.calls.clear();
    fs::remove(folder / "joined.bin");
    runOnWorker();
    EXPECT_EQ(window.calls.front(), L"taskbar indeterminate");
    EXPECT_EQ(window.calls.back(), L"controls idle");
    EXPECT_EQ(readFile("joined.bin"), "12");
}

// The order that let a second join run unseen: the window turns idle (clearing joinRunning on its
// thread), Join is pressed at once and a second worker starts, and only then does the first worker
// end. The second join must run with the flag set, alone, to its own end.
TEST_F(JoinTest, JoinPressedRightAfterTheWindowTurnedIdleRunsOneJoinAtATime) {
    addPart("x.001", bytesOf(65536 * 2, 'a'));
    addPart("x.002", "b");
    window.options.clearListAfterJoin = false;
    static std::mutex lock;
    static std::condition_variable changed;
    static int workersEnded, workersStarted, startsReturned;
    workersEnded = workersStarted = startsReturned = 0;
    // The window's thread stores the worker's handle once startJoin returns; a worker waits for that
    // before it runs, as on the window's thread nothing else is handled in between.
    const auto startJoinReturned = [] {
        std::lock_guard<std::mutex> hold(lock);
        ++startsReturned;
        changed.notify_all();
    };
    // Each worker counted once its thread has run to the very end.
    state.startThread = [](WorkerEntry, void* argument) {
        return startWorkerThread(
            [](void* joinState) {
                {
                    std::unique_lock<std::mutex> hold(lock);
                    const int mine = ++workersStarted;
                    changed.wait(hold, [mine] { return startsReturned >= mine; });
                }
                joinThreadMain(joinState);
                std::lock_guard<std::mutex> hold(lock);
                ++workersEnded;
                changed.notify_all();
            },
            argument);
    };
    // Joins under way at once, from the joining look to the idle look.
    int joining = 0, mostAtOnce = 0;
    window.onCall = [&](const std::wstring& line) {
        if (line == L"controls joining") mostAtOnce = std::max(mostAtOnce, ++joining);
        if (line == L"controls idle") --joining;
    };
    bool pressed = false;
    bool flagWhileSecondRan = false;
    window.onIdle = [&] {
        if (pressed) return;
        pressed = true;
        // The second join waits in its copy until the first worker has ended.
        window.onProgress = [&](std::uint32_t) {
            window.onProgress = nullptr;
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [] { return workersEnded >= 1; });
            flagWhileSecondRan = state.joinRunning;
        };
        // The press, handled by the window the moment it turned idle.
        startJoin(state);
        startJoinReturned();
    };
    startJoin(state);
    startJoinReturned();
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [] { return workersEnded == 2; });
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(flagWhileSecondRan);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_FALSE(state.joinRunning);
    EXPECT_EQ(window.callsStartingWith(L"status blue"),
              (std::vector<std::wstring>(2, L"status blue untimed: Files joined successfully!")));
}

TEST_F(JoinTest, JoinPressedDuringAJoinAsksToStop) {
    addPart("x.001", "1");
    addPart("x.002", "2");
    state.joinRunning = true;  // as if a worker were running
    startJoin(state);
    EXPECT_TRUE(state.stopRequested);
    EXPECT_EQ(window.calls, std::vector<std::wstring>{L"taskbar indeterminate"});
    state.joinRunning = false;
    // The next join clears the request before it starts.
    runOnWorker();
    EXPECT_FALSE(state.stopRequested);
    EXPECT_EQ(readFile("joined.bin"), "12");
}

// A Stop click waits in the window's queue while the worker makes the window idle: whichever of
// the two comes first, a click made while the button said Stop starts no join, and only a click
// made after the join ended does. Times are the window's clock in milliseconds; the join ends at 1000.
TEST_F(JoinTest, AStopClickArrivingAfterTheJoinEndedStartsNoJoin) {
    struct Case {
        const char* name;
        bool clickFirst;  // the click is handled before the window turns idle
        std::uint32_t clickMs;
        bool joinStarts;
    } cases[] = {
        {"the click, then the idle window", true, 990, false},
        {"the idle window, then the click made before it", false, 990, false},
        {"the idle window, then a click made in the same tick", false, 1000, false},
        {"the idle window, then a click made after it", false, 1200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addPart("x.001", "1");
        addPart("x.002", "2");
        window.options.appendToFirst = true;
        static int started;
        started = 0;
        state.startThread = [](WorkerEntry, void*) -> WorkerThread* {
            ++started;
            return nullptr;  // refused, so that the press leaves the window as it was
        };
        state.joinRunning = true;  // a join whose worker is about to make the window idle
        if (c.clickFirst) pressJoinButton(state, c.clickMs);
        joinTurnedIdle(state, 1000);
        if (!c.clickFirst) pressJoinButton(state, c.clickMs);
        EXPECT_EQ(started, c.joinStarts ? 1 : 0);
        EXPECT_EQ(readFile("x.001"), "1");
    }
    // The clock wraps round after 49.7 days: a click just past the wrap is after an idle just before it.
    TearDown();
    SetUp();
    addPart("x.001", "1");
    addPart("x.002", "2");
    state.startThread = startWorkerThread;
    joinTurnedIdle(state, 0xFFFFFFF0u);
    pressJoinButton(state, 0x10u);
    ASSERT_NE(state.workerThread, nullptr);
    waitForWorkerThread(state.workerThread);
    EXPECT_EQ(readFile("joined.bin"), "12");
}

}  // namespace
