// Joins with every hash running (CRC-32, MD5, an .sfv and an .md5 listing every part and the
// output) on one, two and four processors: the same results as a single-threaded join, and however
// the join ends, no hashing thread is left running and no file is left but the parts and listings.
#include "block_ring.h"
#include "counted_threads.h"
#include "digest_texts.h"
#include "hashes.h"
#include "join_engine.h"
#include "join_thread.h"
#include "recording_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string bytesOf(std::size_t length, char seed) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(seed + i * 5 + (i >> 11));
    return text;
}

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Together the parts are longer than the block ring, and the first alone is too (the part an
// append reads again), so that every way out comes after the ring has wrapped, with a hashing
// thread partway through a block that is to be read into again.
constexpr std::size_t FirstPartBlocks = RingBlocks + 4;
const std::string partA = bytesOf(FirstPartBlocks * JoinBlockSize + 5, 'a');
const std::string partB = bytesOf(4 * JoinBlockSize + 17, 'b');
const std::string partC = bytesOf(9, 'c');
const std::string joined = partA + partB + partC;

unsigned processors = 1;

// Faults below the engine: a read error in one part after some good blocks, a disk that fills.
struct Faults {
    std::wstring readErrorIn;
    int goodBlocks = 0;
    std::int64_t writeLimit = -1;
    std::map<FileHandle, std::wstring> paths;
    std::map<FileHandle, int> blocksRead;
    std::int64_t written = 0;
};

Faults faults;

FileHandle remember(const std::wstring& path, FileHandle handle) {
    if (handle != InvalidFile) faults.paths[handle] = path;
    return handle;
}

FileOps faultyFiles() {
    FileOps ops;
    ops.openForReading = [](const std::wstring& path) { return remember(path, openFileForReading(path)); };
    ops.openForReadWrite = [](const std::wstring& path) { return remember(path, openFileForReadWrite(path)); };
    ops.read = [](FileHandle file, void* buffer, std::uint32_t length) -> std::int64_t {
        if (faults.paths[file] == faults.readErrorIn && faults.blocksRead[file]++ >= faults.goodBlocks) return -1;
        return readFileBlock(file, buffer, length);
    };
    ops.write = [](FileHandle file, const void* buffer, std::uint32_t length) -> std::int64_t {
        if (faults.writeLimit >= 0 && faults.written + length > faults.writeLimit) {
            length = static_cast<std::uint32_t>(faults.writeLimit - faults.written);
        }
        const std::int64_t put = writeFileBlock(file, buffer, length);
        if (put > 0) faults.written += put;
        return put;
    };
    return ops;
}

class JoinThreads : public ::testing::Test {
public:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("join_threads_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        faults = Faults{};
        blocksCopied = 0;
        runningThreads = 0;
        startsBeforeFailure = -1;
        files = faultyFiles();
        window = RecordingWindow{};
        clear(parts);
        window.parts = &parts;
        window.joinRunning = &state.joinRunning;
        window.outputPath = path("joined.bin");
        window.options.testMissingParts = false;
        window.options.testPartSizes = false;
        window.options.clearListAfterJoin = false;
        window.options.hashDisabled = false;
        window.options.computeCrc32 = true;
        window.options.computeMd5 = true;
        state.parts = &parts;
        state.window = recordingOps(window);
        state.clockMs = aSecondLaterAtEachLook;
        state.files = &files;
        state.startThread = countedThreadStart;
        state.processorCount = [] { return processors; };
        state.stopRequested = false;
        state.joinRunning = false;
        state.joinEnding = false;
        // Every hash of every part and of the output is listed, so each has a watcher to run.
        std::string sfv, md5, sha256;
        for (const auto& [name, content] :
             {std::pair{"x.001", partA}, {"x.002", partB}, {"x.003", partC}, {"joined.bin", joined}}) {
            sfv += std::string(name) + " " + crcOf(content) + "\r\n";
            md5 += md5Of(content) + " *" + name + "\n";
            sha256 += sha256Of(content) + "  " + name + "\n";
            if (std::string(name) == "joined.bin") continue;
            write(name, content);
            JoinOptions manual;
            manual.autoSort = false;
            insertPart(parts, path(name), content.size(), PartStatus::Ok, InsertAtEnd, manual);
        }
        write("x.sfv", sfv);
        write("x.md5", md5);
        write("SHA256SUMS", sha256);
        write("joined.bin.sha1", sha1Of(joined) + "  joined.bin\n");
    }
    void TearDown() override {
        releaseJoinThread(state);
        fs::remove_all(folder);
    }

    std::wstring path(const std::string& name) const { return (folder / name).wstring(); }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::set<std::string> filesInFolder() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder;
    FileOps files;
    PartList parts;
    RecordingWindow window;
    JoinState state;
    int blocksCopied = 0;
};

TEST_F(JoinThreads, EveryHashGivesTheSingleThreadedResults) {
    for (bool append : {false, true}) {
        for (unsigned count : {1u, 2u, 4u}) {
            SetUp();
            processors = count;
            window.options.appendToFirst = append;
            EXPECT_FALSE(runJoin(state));
            EXPECT_EQ(runningThreads.load(), 0) << count;
            EXPECT_EQ(window.crcText, wide(crcOf(joined))) << count;
            EXPECT_EQ(window.md5Text, wide(md5Of(joined))) << count;
            EXPECT_EQ(window.callsStartingWith(L"status"),
                      std::vector<std::wstring>{L"status blue timed: Files joined successfully! Checksums match."})
                << count;
            for (const PartNode* node = parts.first; node; node = node->next) {
                EXPECT_EQ(node->entry.status, PartStatus::ChecksumOk) << count;
            }
            EXPECT_TRUE(read(append ? "x.001" : "joined.bin") == joined) << count;
            TearDown();
        }
    }
}

TEST_F(JoinThreads, EveryWayOutLeavesNoThreadAndOnlyTodaysFiles) {
    struct Case {
        const char* name;
        bool append;
        std::function<void(JoinThreads&)> arrange;
        bool throughWorker;  // the window asks the worker to stop and waits for it, as closing does
        std::vector<std::wstring> statusLines;
    };
    const std::set<std::string> inputs = {"x.001", "x.002", "x.003", "x.sfv", "x.md5", "SHA256SUMS", "joined.bin.sha1"};
    // The worker's own start shows progress 0 first; the copy's progress comes once per block here.
    constexpr int StopAtBlock = static_cast<int>(RingBlocks) + 2;
    auto stopAfterTheRingWrapped = [](JoinThreads& t) {
        t.window.onProgress = [&t](std::uint32_t permille) {
            if (permille > 0 && ++t.blocksCopied == StopAtBlock) t.state.stopRequested = true;
        };
    };
    const Case cases[] = {
        {"stop", false, stopAfterTheRingWrapped, false, {}},
        {"stop while appending", true, stopAfterTheRingWrapped, false, {}},
        {"exit during the join", false, stopAfterTheRingWrapped, true, {}},
        {"exit while appending", true, stopAfterTheRingWrapped, true, {}},
        {"read failure",
         false,
         [](JoinThreads& t) {
             faults.readErrorIn = t.path("x.002");
             faults.goodBlocks = 2;
         },
         false,
         {L"status red timed: File read failed!"}},
        {"read failure while the first part is read again",
         true,
         [](JoinThreads& t) {
             faults.readErrorIn = t.path("x.001");
             faults.goodBlocks = static_cast<int>(RingBlocks) + 2;
         },
         false,
         {L"status red timed: File read failed!"}},
        {"write failure",
         false,
         [](JoinThreads&) { faults.writeLimit = (RingBlocks + 2) * JoinBlockSize; },
         false,
         {L"status red timed: File write failed! Disk space low?"}},
        {"write failure while appending",
         true,
         [](JoinThreads&) { faults.writeLimit = JoinBlockSize + 3; },
         false,
         {L"status red timed: File write failed! Disk space low?"}},
    };
    for (const Case& c : cases) {
        for (unsigned count : {1u, 2u, 4u}) {
            SetUp();
            processors = count;
            window.options.appendToFirst = c.append;
            c.arrange(*this);
            if (c.throughWorker) {
                startJoin(state);
                ASSERT_NE(state.workerThread, nullptr) << c.name;
                waitForWorkerThread(state.workerThread);
                EXPECT_FALSE(state.joinRunning.load()) << c.name;
            } else {
                EXPECT_FALSE(runJoin(state)) << c.name;
            }
            const std::string row = std::string(c.name) + " on " + std::to_string(count);
            EXPECT_EQ(runningThreads.load(), 0) << row;
            EXPECT_EQ(window.callsStartingWith(L"status "), c.statusLines) << row;
            EXPECT_TRUE(window.crcText.empty()) << row;
            EXPECT_TRUE(window.md5Text.empty()) << row;
            // No output and no temporary file; an appended first part is back to its old bytes.
            EXPECT_EQ(filesInFolder(), inputs) << row;
            EXPECT_TRUE(read("x.001") == partA) << row;
            TearDown();
        }
    }
}

TEST_F(JoinThreads, HashingThreadsThatCannotStartLeaveTheHashesToTheWorker) {
    processors = 4;
    startsBeforeFailure = 1;  // the first hashing thread starts, the second does not
    EXPECT_FALSE(runJoin(state));
    EXPECT_EQ(runningThreads.load(), 0);
    EXPECT_EQ(window.crcText, wide(crcOf(joined)));
    EXPECT_EQ(window.md5Text, wide(md5Of(joined)));
    EXPECT_EQ(window.callsStartingWith(L"status"),
              std::vector<std::wstring>{L"status blue timed: Files joined successfully! Checksums match."});
}

}  // namespace
