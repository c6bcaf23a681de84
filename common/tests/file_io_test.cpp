#include "file_io.h"
#include "write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("file_io_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::wstring path(const char* name) const { return (folder / name).wstring(); }

    void writeText(const char* name, const std::string& text) {
        FileHandle file = createFileAlways(path(name));
        ASSERT_NE(file, InvalidFile);
        ASSERT_EQ(writeFileBlock(file, text.data(), static_cast<std::uint32_t>(text.size())),
                  static_cast<std::int64_t>(text.size()));
        ASSERT_TRUE(closeFile(file));
    }
    std::string readText(const char* name) {
        FileHandle file = openFileForReading(path(name));
        EXPECT_NE(file, InvalidFile);
        std::string text;
        char block[3];
        for (;;) {  // a tiny block shows that reads continue where the last one ended
            std::int64_t got = readFileBlock(file, block, sizeof block);
            EXPECT_GE(got, 0);
            if (got <= 0) break;
            text.append(block, static_cast<std::size_t>(got));
        }
        closeFile(file);
        return text;
    }

    fs::path folder;
};

TEST_F(FileIoTest, WrittenBytesReadBackAndCreateTruncates) {
    writeText("a.bin", "hello, world");
    EXPECT_EQ(readText("a.bin"), "hello, world");
    writeText("a.bin", "xy");
    EXPECT_EQ(readText("a.bin"), "xy");
}

TEST_F(FileIoTest, ReadWriteOpenStartsAtZeroAndAppendsAfterSeekToEnd) {
    writeText("a.bin", "abc");
    FileHandle file = openFileForReadWrite(path("a.bin"));
    ASSERT_NE(file, InvalidFile);
    EXPECT_EQ(fileSizeOf(file), 3);
    char first = 0;
    EXPECT_EQ(readFileBlock(file, &first, 1), 1);
    EXPECT_EQ(first, 'a');
    ASSERT_TRUE(seekFileToEnd(file));
    EXPECT_EQ(writeFileBlock(file, "de", 2), 2);
    EXPECT_TRUE(closeFile(file));
    EXPECT_EQ(readText("a.bin"), "abcde");
}

TEST_F(FileIoTest, TruncateCutsBackAndWritesGoOnFromThere) {
    writeText("a.bin", "abcdef");
    FileHandle file = openFileForReadWrite(path("a.bin"));
    ASSERT_NE(file, InvalidFile);
    ASSERT_TRUE(seekFileToEnd(file));
    EXPECT_TRUE(truncateFileAt(file, 2));
    EXPECT_EQ(fileSizeOf(file), 2);
    EXPECT_EQ(writeFileBlock(file, "Z", 1), 1);
    EXPECT_FALSE(truncateFileAt(file, UINT64_MAX));
    EXPECT_TRUE(closeFile(file));
    EXPECT_EQ(readText("a.bin"), "abZ");
    // A handle without write access cannot cut.
    file = openFileForReading(path("a.bin"));
    EXPECT_FALSE(truncateFileAt(file, 0));
    closeFile(file);
    EXPECT_EQ(readText("a.bin"), "abZ");
}

// Long sequential writes, the way a join makes its output: blocks of any size, straddling or ending on
// megabyte marks, some after a cut back to an odd length, all land where they were written.
TEST_F(FileIoTest, LongWritesInAnyBlockSizeReadBackExactly) {
    constexpr std::uint32_t MiB = 1048576;
    const struct {
        std::uint32_t block;
        std::uint32_t total;
        std::uint32_t cutTo;  // cut back to this length once written, then written again to total
    } cases[] = {
        {65536, 17 * MiB, 0},           {MiB * 3 + 1, 17 * MiB + 5, 0},
        {8 * MiB, 16 * MiB, 0},         {17 * MiB + 5, 17 * MiB + 5, 0},
        {65536, 17 * MiB, 5 * MiB + 3}, {MiB - 7, 19 * MiB, 9 * MiB - 1},
    };
    auto byteAt = [](std::uint64_t at, int pass) { return static_cast<char>((at * 131 + at / 65521 + pass) & 0xFF); };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << ", total " << c.total << ", cut to " << c.cutTo);
        FileHandle file = createFileAlways(path("long.bin"));
        ASSERT_NE(file, InvalidFile);
        std::vector<char> block(c.block);
        auto writeFrom = [&](std::uint64_t from, int pass) {
            for (std::uint64_t at = from; at < c.total; at += c.block) {
                const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(c.block, c.total - at));
                for (std::uint32_t i = 0; i < length; ++i) block[i] = byteAt(at + i, pass);
                ASSERT_EQ(writeFileBlock(file, block.data(), length), length);
            }
        };
        writeFrom(0, 0);
        const int lastPass = c.cutTo != 0 ? 1 : 0;
        if (c.cutTo != 0) {
            ASSERT_TRUE(truncateFileAt(file, c.cutTo));
            writeFrom(c.cutTo, 1);
        }
        EXPECT_EQ(fileSizeOf(file), c.total);
        EXPECT_TRUE(flushFile(file));
        EXPECT_TRUE(closeFile(file));

        file = openFileForReading(path("long.bin"));
        ASSERT_NE(file, InvalidFile);
        std::vector<char> got(MiB);
        std::uint64_t at = 0, wrong = 0;
        for (std::int64_t n; (n = readFileBlock(file, got.data(), MiB)) > 0; at += static_cast<std::uint64_t>(n)) {
            for (std::int64_t i = 0; i < n; ++i) {
                const std::uint64_t where = at + static_cast<std::uint64_t>(i);
                if (got[static_cast<std::size_t>(i)] != byteAt(where, where >= c.cutTo ? lastPass : 0)) ++wrong;
            }
        }
        closeFile(file);
        EXPECT_EQ(at, c.total);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(FileIoTest, MissingFilesAndFoldersDoNotOpen) {
    EXPECT_EQ(openFileForReading(path("missing")), InvalidFile);
    EXPECT_EQ(openFileForReadWrite(path("missing")), InvalidFile);
    EXPECT_FALSE(pathExists(path("missing")));
    EXPECT_EQ(openFileForReading(folder.wstring()), InvalidFile);
    EXPECT_EQ(createFileAlways(path("no_such_folder/x")), InvalidFile);
    EXPECT_EQ(openFileForReading(L""), InvalidFile);
}

TEST_F(FileIoTest, ExistsForFilesAndFolders) {
    writeText("a.bin", "1");
    EXPECT_TRUE(pathExists(path("a.bin")));
    EXPECT_TRUE(pathExists(folder.wstring()));
}

TEST_F(FileIoTest, IdentityTellsFilesApartWhateverThePathText) {
    writeText("a.bin", "1");
    writeText("b.bin", "1");
    FileIdentity a, b, again;
    ASSERT_TRUE(fileIdentityOf(path("a.bin"), a));
    ASSERT_TRUE(fileIdentityOf(path("b.bin"), b));
    // Another spelling of the same file.
    ASSERT_TRUE(fileIdentityOf((folder / "." / "a.bin").wstring(), again));
    EXPECT_TRUE(sameFileIdentity(a, again));
    EXPECT_FALSE(sameFileIdentity(a, b));
    EXPECT_FALSE(fileIdentityOf(path("missing"), a));
}

// Gives `to` the last write time of `from`, as tools that keep a file's date do.
bool copyWriteTime(const std::wstring& from, const std::wstring& to) {
#ifdef _WIN32
    HANDLE source =
        CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    HANDLE target =
        CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    const bool copied = source != INVALID_HANDLE_VALUE && target != INVALID_HANDLE_VALUE &&
                        GetFileTime(source, nullptr, nullptr, &written) &&
                        SetFileTime(target, nullptr, nullptr, &written);
    if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
    if (target != INVALID_HANDLE_VALUE) CloseHandle(target);
    return copied;
#else
    struct stat info {};
    if (::stat(fs::path(from).c_str(), &info) != 0) return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::utimensat(AT_FDCWD, fs::path(to).c_str(), times, 0) == 0;
#endif
}

TEST_F(FileIoTest, AStampTellsAFileReplacedOrChangedFromTheOneFirstStamped) {
    enum class Change { none, replacedThroughRename, grown };
    struct Case {
        const char* name;
        Change meanwhile;
        bool same;
        bool sameSizeAndWriteTime;  // what a stamp of size and date alone would have seen
    };
    const Case cases[] = {
        {"left alone", Change::none, true, true},
        {"replaced through a rename, same size and date", Change::replacedThroughRename, false, true},
        {"grown", Change::grown, false, false},
    };
    // Each stamp through a handle of its own, as a viewer reading the file twice takes them.
    const auto stampNow = [&](FileStamp& stamp) {
        const FileHandle file = openFileSharedForReading(path("a.bin"));
        const bool stamped = file != InvalidFile && fileStampOf(file, stamp);
        closeFile(file);
        return stamped;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("a.bin", "old picture!");
        FileStamp first;
        ASSERT_TRUE(stampNow(first));
        if (c.meanwhile == Change::replacedThroughRename) {
            writeText("a.tmp", "new picture!");
            ASSERT_TRUE(copyWriteTime(path("a.bin"), path("a.tmp")));
            ASSERT_TRUE(renameFileReplacing(path("a.tmp"), path("a.bin")));
        } else if (c.meanwhile == Change::grown) {
            writeText("a.bin", "old picture and more");
        }
        FileStamp now;
        ASSERT_TRUE(stampNow(now));
        EXPECT_EQ(sameFileStamp(first, now), c.same);
        EXPECT_EQ(first.size == now.size && first.writeTime == now.writeTime, c.sameSizeAndWriteTime);
    }
}

TEST_F(FileIoTest, ASharedReadLetsOthersWriteAndDeleteTheFile) {
    writeText("a.bin", "old");
    FileHandle reading = openFileSharedForReading(path("a.bin"));
    ASSERT_NE(reading, InvalidFile);
    FileHandle writing = openFileForReadWrite(path("a.bin"));
    EXPECT_NE(writing, InvalidFile);
    closeFile(writing);
    EXPECT_TRUE(deleteFileAt(path("a.bin")));
    char block[3] = {};
    EXPECT_EQ(readFileBlock(reading, block, 3), 3);  // the handle still reads what it opened
    EXPECT_EQ(std::string(block, 3), "old");
    EXPECT_TRUE(closeFile(reading));
    EXPECT_EQ(openFileSharedForReading(folder.wstring()), InvalidFile);  // a folder is no file
}

TEST_F(FileIoTest, DeleteRemovesOnce) {
    writeText("a.bin", "1");
    EXPECT_TRUE(deleteFileAt(path("a.bin")));
    EXPECT_FALSE(pathExists(path("a.bin")));
    EXPECT_FALSE(deleteFileAt(path("a.bin")));
}

TEST_F(FileIoTest, CreateNewRefusesAnythingThatExists) {
    writeText("taken.bin", "keep");
    fs::create_directories(folder / "folder");
    struct Case {
        const char* name;
        bool creates;
    } cases[] = {{"fresh.bin", true}, {"taken.bin", false}, {"folder", false}, {"no_such_folder/x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle file = createFileNew(path(c.name));
        EXPECT_EQ(file != InvalidFile, c.creates);
        if (file == InvalidFile) continue;
        EXPECT_EQ(writeFileBlock(file, "new", 3), 3);
        EXPECT_TRUE(closeFile(file));
        EXPECT_EQ(readText(c.name), "new");
    }
    EXPECT_EQ(readText("taken.bin"), "keep");
}

TEST_F(FileIoTest, RenameReplacingGivesTheNameInOneStep) {
    struct Case {
        const char* name;
        bool targetExists;
        bool sourceExists;
        bool renamed;
    } cases[] = {
        {"to a free name", false, true, true},
        {"over an existing file", true, true, true},
        {"a missing source leaves the target", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "from.bin");
        fs::remove(folder / "to.bin");
        if (c.targetExists) writeText("to.bin", "old target");
        if (c.sourceExists) writeText("from.bin", "new");
        EXPECT_EQ(renameFileReplacing(path("from.bin"), path("to.bin")), c.renamed);
        EXPECT_FALSE(pathExists(path("from.bin")));
        EXPECT_EQ(readText("to.bin"), c.renamed ? "new" : "old target");
    }
}

TEST_F(FileIoTest, NonAsciiNamesRoundTrip) {
    std::wstring name = folder.wstring() + L"/\u00e9t\u00e9 \u4e2d.001";
    FileHandle file = createFileAlways(name);
    ASSERT_NE(file, InvalidFile);
    EXPECT_TRUE(closeFile(file));
    EXPECT_TRUE(pathExists(name));
    EXPECT_TRUE(fs::exists(folder / fs::path(u8"\u00e9t\u00e9 \u4e2d.001")));
}

// Written behind as the join writes it: the helper's handle opens beside the writer's (on Windows;
// natively each write starts its own write-out), every byte arrives, and once the helper has ended
// nothing of it keeps the file from taking its name.
TEST_F(FileIoTest, AFileWrittenBehindIsWholeAndTakesItsName) {
    const std::wstring partial = path("out.partial");
    FileHandle file = createFileNew(partial);
    ASSERT_NE(file, InvalidFile);
    WriteBehind behind;
    beginWriteBehind(behind, platformFileOps(), partial);
    std::vector<std::uint8_t> block(65536);
    const std::uint64_t blocks = 3 * WriteBehindStretch / block.size() + 1;
    for (std::uint64_t i = 0; i < blocks; ++i) {
        std::fill(block.begin(), block.end(), static_cast<std::uint8_t>(i));
        ASSERT_EQ(writeFileBlock(file, block.data(), 65536), 65536);
        noteWritten(behind, 65536);
    }
#ifdef _WIN32
    EXPECT_NE(behind.thread, nullptr);
#endif
    EXPECT_TRUE(endWriteBehind(behind));
    EXPECT_TRUE(flushFile(file));
    EXPECT_TRUE(closeFile(file));
    ASSERT_TRUE(renameFileReplacing(partial, path("out.bin")));
    ASSERT_EQ(fs::file_size(folder / "out.bin"), blocks * 65536);
    FileHandle in = openFileForReading(path("out.bin"));
    ASSERT_NE(in, InvalidFile);
    for (std::uint64_t i = 0; i < blocks; ++i) {
        ASSERT_EQ(readFileBlock(in, block.data(), 65536), 65536);
        ASSERT_EQ(std::count(block.begin(), block.end(), static_cast<std::uint8_t>(i)), 65536) << "block " << i;
    }
    closeFile(in);
}

TEST(FileOpsRecord, DefaultsAreThePlatformFunctions) {
    const FileOps& ops = platformFileOps();
    EXPECT_EQ(ops.openForReading, &openFileForReading);
    EXPECT_EQ(ops.write, &writeFileBlock);
    EXPECT_EQ(ops.remove, &deleteFileAt);
    EXPECT_EQ(ops.truncate, &truncateFileAt);
    EXPECT_EQ(ops.createNew, &createFileNew);
    EXPECT_EQ(ops.openForFlushing, &openFileForFlushing);
    EXPECT_EQ(ops.renameReplacing, &renameFileReplacing);
}

}  // namespace
