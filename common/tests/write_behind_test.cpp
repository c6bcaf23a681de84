#include "write_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A file that is never touched: the flushing handle is a token, each flush counted.
struct FakeFlushing {
    bool openFails = false;
    bool flushFails = false;
    std::atomic<int> opens{0}, flushes{0}, closes{0};
};

FakeFlushing fake;

FileOps fakeFiles() {
    FileOps ops;
    ops.openForFlushing = [](const std::wstring&) -> FileHandle {
        ++fake.opens;
        return fake.openFails ? InvalidFile : 42;
    };
    ops.flush = [](FileHandle file) {
        EXPECT_EQ(file, 42);
        ++fake.flushes;
        return !fake.flushFails;
    };
    ops.close = [](FileHandle file) {
        EXPECT_EQ(file, 42);
        ++fake.closes;
        return true;
    };
    return ops;
}

bool waitUntil(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Writes of 64 KiB up to the given length, as the join makes them.
void writeUpTo(WriteBehind& behind, std::uint64_t length) {
    for (std::uint64_t done = 0; done < length; done += 65536) noteWritten(behind, 65536);
}

TEST(WriteBehind, FlushesEachCompletedStretchThroughAHandleOfItsOwn) {
    struct Case {
        const char* name;
        std::uint64_t length;
        bool openFails, flushFails;
        int opens;           // a file shorter than a stretch needs no helper
        bool flushesBehind;  // the helper flushed before the end
        bool endsWell;
    } cases[] = {
        {"shorter than a stretch", WriteBehindStretch - 65536, false, false, 0, false, true},
        {"three stretches", 3 * WriteBehindStretch, false, false, 1, true, true},
        {"no handle for flushing: the final flush does it all", 3 * WriteBehindStretch, true, false, 1, false, true},
        {"a flush behind fails", 3 * WriteBehindStretch, false, true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.openFails = c.openFails;
        fake.flushFails = c.flushFails;
        fake.opens = fake.flushes = fake.closes = 0;
        const FileOps files = fakeFiles();
        WriteBehind behind;
        beginWriteBehind(behind, files, L"x.partial");
        writeUpTo(behind, c.length);
        if (c.flushesBehind) {
            EXPECT_TRUE(waitUntil([] { return fake.flushes > 0; }));
        }
        EXPECT_EQ(endWriteBehind(behind), c.endsWell);
        EXPECT_EQ(fake.opens.load(), c.opens);
        if (!c.flushesBehind) {
            EXPECT_EQ(fake.flushes.load(), 0);
        }
        // Its handle goes with the helper, so that the file can be renamed or removed.
        EXPECT_EQ(fake.closes.load(), c.opens == 1 && !c.openFails ? 1 : 0);
        // Ended once, it stays ended.
        const int flushes = fake.flushes;
        EXPECT_EQ(endWriteBehind(behind), c.endsWell);
        abandonWriteBehind(behind);
        EXPECT_EQ(fake.flushes.load(), flushes);
    }
}

TEST(WriteBehind, AnAbandonedFileClosesTheHelpersHandle) {
    fake.openFails = fake.flushFails = false;
    fake.opens = fake.flushes = fake.closes = 0;
    const FileOps files = fakeFiles();
    WriteBehind behind;
    beginWriteBehind(behind, files, L"x.partial");
    writeUpTo(behind, 2 * WriteBehindStretch);
    abandonWriteBehind(behind);
    EXPECT_EQ(fake.closes.load(), 1);
    EXPECT_EQ(behind.thread, nullptr);
}

}  // namespace
