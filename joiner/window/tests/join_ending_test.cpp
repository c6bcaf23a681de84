// Closing and the end of the session during a join, with a worker acted out in time: each wait for
// the worker's requests lasts 50 ms, and the worker stops, cleans up or stays stuck on cue.
#include "join_ending.h"

#include "recording_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

int cancels = 0;
bool cancelledWhileCleaningUp = false;
JoinState* acting = nullptr;

void countCancel(WorkerThread*) {
    ++cancels;
    if (acting->cleaningUp) cancelledWhileCleaningUp = true;
}

// The worker's story, in milliseconds from the stop: when its clean-up begins and ends (-1: none),
// whether a cancelled read ends it at once, and when it is over (-1: never).
struct Worker {
    int cleanUpFrom = -1, cleanUpTo = -1;
    bool cancelEndsStuckRead = false;
    int overAt = -1;
    bool firstPartNotRestored = false;
};

struct Outcome {
    ClosingStep step;
    int cancels;
    std::uint32_t endedAtMs;
};

Outcome act(const Worker& worker, bool sessionEnds, bool viaSessionEnd) {
    JoinState join;
    WorkerThread* const someThread = reinterpret_cast<WorkerThread*>(&join);
    join.workerThread = someThread;
    join.joinRunning = true;
    join.cancelIo = countCancel;
    acting = &join;
    cancels = 0;
    cancelledWhileCleaningUp = false;
    std::uint32_t now = 0;
    int overAt = worker.overAt;
    JoinEndingOps ops;
    ops.elapsedMs = [&] { return now; };
    ops.runWorkerRequests = [&] {
        now += 50;
        const int t = static_cast<int>(now);
        if (worker.cancelEndsStuckRead && cancels > 0 && overAt < 0) overAt = t + worker.cleanUpTo;
        const int from = worker.cancelEndsStuckRead && cancels > 0 ? overAt - worker.cleanUpTo : worker.cleanUpFrom;
        join.cleaningUp = from >= 0 && t >= from && (overAt < 0 || t < overAt);
        if (overAt >= 0 && t >= overAt) {
            join.cleaningUp = false;
            join.firstPartNotRestored = worker.firstPartNotRestored;
            join.joinRunning = false;
        }
    };
    const ClosingStep step = viaSessionEnd ? endSession(join, sessionEnds, ops) : waitForStoppedJoin(join, ops);
    EXPECT_FALSE(cancelledWhileCleaningUp);
    EXPECT_EQ(join.stopRequested.load(), !viaSessionEnd || sessionEnds);
    acting = nullptr;
    return {step, cancels, now};
}

TEST(JoinEnding, ClosingWaitsForTheCleanUpAndCancelsOnlyAStuckWorker) {
    struct Case {
        const char* name;
        Worker worker;
        ClosingStep step;
        int cancels;  // -1: some
        std::uint32_t endedAtMs;
    } cases[] = {
        {"stops within a block", {-1, -1, false, 100}, ClosingStep::Close, 0, 100},
        {"cuts the first part back for a long while", {100, 20000, false, 20000}, ClosingStep::Close, 0, 20000},
        {"begins cutting back just before a stuck read would be cancelled",
         {2950, 9000, false, 9000},
         ClosingStep::Close,
         0,
         9000},
        {"the cut fails", {100, 500, false, 500, true}, ClosingStep::KeepOpen, 0, 500},
        {"stuck in a read until cancelled, then cleans up for ten seconds",
         {-1, 10000, true, -1},
         ClosingStep::Close,
         1,
         13050},
        {"stuck for good", {-1, -1, false, -1}, ClosingStep::GiveUp, -1, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = act(c.worker, true, false);
        EXPECT_EQ(outcome.step, c.step);
        if (c.cancels >= 0) {
            EXPECT_EQ(outcome.cancels, c.cancels);
        } else {
            EXPECT_GT(outcome.cancels, 0);
        }
        EXPECT_EQ(outcome.endedAtMs, c.endedAtMs);
    }
}

TEST(JoinEnding, TheEndOfTheSessionStopsTheJoinAndWaitsForItsCleanUp) {
    struct Case {
        const char* name;
        bool sessionEnds;
        Worker worker;
        ClosingStep step;
        std::uint32_t endedAtMs;
    } cases[] = {
        {"the session does not end after all", false, {-1, -1, false, 100}, ClosingStep::Close, 0},
        {"stops within a block", true, {-1, -1, false, 100}, ClosingStep::Close, 100},
        {"removes its temporary file within the time Windows gives",
         true,
         {50, 3500, false, 3500},
         ClosingStep::Close,
         3500},
        // Windows may end the process 5 seconds after WM_ENDSESSION: the wait ends before that.
        {"removes its temporary file for a long while", true, {50, 15000, false, 15000}, ClosingStep::GiveUp, 4000},
        {"stuck in a read until cancelled, then cleans up for two seconds",
         true,
         {-1, 2000, true, -1},
         ClosingStep::Close,
         3050},
        {"stuck for good", true, {-1, -1, false, -1}, ClosingStep::GiveUp, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = act(c.worker, c.sessionEnds, true);
        EXPECT_EQ(outcome.step, c.step);
        EXPECT_EQ(outcome.endedAtMs, c.endedAtMs);
    }
    // Without a join there is nothing to stop.
    JoinState idle;
    JoinEndingOps never;
    EXPECT_EQ(endSession(idle, true, never), ClosingStep::Close);
    EXPECT_FALSE(idle.stopRequested.load());
}

TEST(JoinEnding, WhatAnUnfinishedJoinLeavesIsNamed) {
    struct Case {
        const char* name;
        bool append;
        std::int64_t oldLength;
        std::wstring text;
    } cases[] = {
        {"appended to", true, 70000,
         L"The join did not end. First file x.001 may be left longer: cut it back to 70000 bytes!"},
        {"the first part not opened yet", true, -1, L""},
        {"a new output", false, -1, L"The join did not end. An unfinished temporary file may be left beside out.bin."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unfinishedJoinText(c.append, L"C:\\in\\x.001", c.oldLength, L"C:\\out\\out.bin"), c.text);
    }
}

// A real join on a worker thread over files in a folder of the test's own, ended by the window's
// wait, with another program's holds as Windows shows them: a file mapped into memory cannot be
// cut shorter, and an old output held open cannot be replaced.
namespace fs = std::filesystem;

std::atomic<bool> firstPartMapped{false};
std::atomic<bool> oldOutputHeld{false};
std::atomic<bool> renameTried{false};
// The pause between tries of a held file's operation.
std::atomic<int> pauseMs{20};

FileOps filesWithHolds() {
    FileOps ops;
    ops.truncate = [](FileHandle file, std::uint64_t length) {
        return !firstPartMapped && truncateFileAt(file, length);
    };
    ops.renameReplacing = [](const std::wstring& from, const std::wstring& to) {
        renameTried = true;
        return !oldOutputHeld && renameFileReplacing(from, to);
    };
    return ops;
}

class EndingARealJoin : public testing::Test {
protected:
    void SetUp() override {
        firstPartMapped = false;
        oldOutputHeld = false;
        renameTried = false;
        pauseMs = 20;
        folder = fs::temp_directory_path() /
                 ("join_ending_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder);
        window.options.testMissingParts = false;
        window.options.testPartSizes = false;
        window.options.clearListAfterJoin = false;
        window.outputPath = path("joined.bin");
    }
    void TearDown() override {
        clear(parts);
        fs::remove_all(folder);
    }
    std::wstring path(const std::string& name) const { return (folder / name).wstring(); }
    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void addPart(const std::string& name, const std::string& content) {
        writeFile(name, content);
        JoinOptions manual;
        manual.autoSort = false;
        insertPart(parts, path(name), content.size(), PartStatus::Ok, InsertAtEnd, manual);
    }
    // One run of the program: its own join state, over the same list, window and files.
    void prepare(JoinState& join) {
        join.parts = &parts;
        join.window = recordingOps(window);
        join.clockMs = aSecondLaterAtEachLook;
        join.files = &files;
        join.pause = [](std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs.load())); };
        window.joinRunning = &join.joinRunning;
    }
    // The window's wait: real time, the worker's requests run where it makes them.
    static JoinEndingOps realTime() {
        const auto start = std::chrono::steady_clock::now();
        JoinEndingOps ops;
        ops.elapsedMs = [start] {
            return static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        };
        ops.runWorkerRequests = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        return ops;
    }
    // The join runs until a block is appended and the next read, then waits there for the stop.
    void startAndHoldInTheCopy(JoinState& join) {
        std::atomic<bool> reached{false};
        window.onProgress = [&reached, &join, this](std::uint32_t) {
            if (window.progress.size() != 3) return;
            reached = true;
            while (!join.stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        startJoin(join);
        ASSERT_NE(join.workerThread, nullptr);
        while (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static void endOfRun(JoinState& join) {
        waitForWorkerThread(join.workerThread);
        releaseJoinThread(join);
    }

    fs::path folder;
    FileOps files = filesWithHolds();
    PartList parts;
    RecordingWindow window;
};

// The session ends during an append while another program maps the first part: the cut back
// fails, what the window says names the part, and the process ends. The next start, the mapping
// gone, cuts the part back before it appends, so the join holds every part once.
TEST_F(EndingARealJoin, AFirstPartLeftLongerAtTheSessionsEndIsCutBackAtTheNextStart) {
    const std::string head(70000, 'h'), mid(65536 * 3, 'm'), tail(100, 't');
    addPart("x.001", head);
    addPart("x.002", mid);
    addPart("x.003", tail);
    window.options.appendToFirst = true;
    {
        JoinState run;
        prepare(run);
        firstPartMapped = true;
        startAndHoldInTheCopy(run);
        EXPECT_EQ(endSession(run, true, realTime()), ClosingStep::KeepOpen);
        EXPECT_EQ(run.leftNotice, L"First file x.001 could not be cut back to 70000 bytes!");
        endOfRun(run);
    }
    ASSERT_GT(readFile("x.001").size(), head.size());
    firstPartMapped = false;
    window.onProgress = nullptr;
    for (PartNode* node = parts.first; node; node = node->next) node->entry.status = PartStatus::Ok;
    JoinState next;
    prepare(next);
    startJoin(next);
    ASSERT_NE(next.workerThread, nullptr);
    endOfRun(next);
    EXPECT_TRUE(readFile("x.001") == head + mid + tail);
    EXPECT_FALSE(fs::exists(folder / "x.001.cutback"));
}

// The join has written and flushed its output and waits to give it its name, which another program's
// hold on the old file refuses. Closing the window or the session's end keeps it under its temporary
// name and says so; Stop, pressed on purpose, still throws it away.
TEST_F(EndingARealJoin, ACompleteOutputWaitingForItsNameIsKeptByClosingAndTheSessionsEnd) {
    enum class End { Closing, SessionEnd, Stop };
    struct Case {
        const char* name;
        End end;
        bool kept;
    } cases[] = {
        {"closing the window", End::Closing, true},
        {"the session's end", End::SessionEnd, true},
        {"Stop", End::Stop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(parts);
        addPart("h.001", "joined ");
        addPart("h.002", "bytes");
        writeFile("joined.bin", "earlier");
        oldOutputHeld = true;
        renameTried = false;
        pauseMs = 250;  // the tries of the rename outlast the test's step
        window.calls.clear();
        JoinState run;
        prepare(run);
        startJoin(run);
        ASSERT_NE(run.workerThread, nullptr);
        while (!renameTried) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        switch (c.end) {
        case End::Closing: EXPECT_EQ(waitForStoppedJoin(run, realTime()), ClosingStep::Close); break;
        case End::SessionEnd: EXPECT_EQ(endSession(run, true, realTime()), ClosingStep::Close); break;
        case End::Stop: startJoin(run); break;
        }
        endOfRun(run);
        EXPECT_EQ(readFile("joined.bin"), "earlier");
        EXPECT_EQ(fs::exists(folder / "joined.bin.partial"), c.kept);
        if (c.kept) {
            EXPECT_EQ(readFile("joined.bin.partial"), "joined bytes");
            EXPECT_EQ(run.leftNotice, L"joined.bin could not be replaced! Joined file kept as joined.bin.partial.");
        } else {
            EXPECT_EQ(run.leftNotice, L"");
        }
        EXPECT_TRUE(fs::exists(folder / "h.001") && fs::exists(folder / "h.002"));
        fs::remove(folder / "joined.bin.partial");
    }
}

}  // namespace
