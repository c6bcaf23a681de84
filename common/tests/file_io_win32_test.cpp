// Share modes of the Windows side: a file being written may be read by nobody who wants to write it too.
#include "file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

TEST(FileIoShareModes, WriterAllowsReadersButNoSecondWriter) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("file_io_share_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    std::wstring name = (folder / "a.bin").wstring();
    FileHandle writer = createFileAlways(name);
    ASSERT_NE(writer, InvalidFile);
    // A reader that does not share write access conflicts with the open writer.
    EXPECT_EQ(openFileForReading(name), InvalidFile);
    EXPECT_EQ(openFileForReadWrite(name), InvalidFile);
    FileIdentity identity;
    EXPECT_TRUE(fileIdentityOf(name, identity));
    closeFile(writer);
    FileHandle reader = openFileForReading(name);
    ASSERT_NE(reader, InvalidFile);
    FileHandle second = openFileForReading(name);
    EXPECT_NE(second, InvalidFile);
    // Readers share reading only, so the file cannot be opened for writing meanwhile.
    EXPECT_EQ(openFileForReadWrite(name), InvalidFile);
    closeFile(second);
    closeFile(reader);
    std::filesystem::remove_all(folder);
}

// A new output lets a second handle of the program write (the write-behind flushes through it), while
// a reader that does not share writing still cannot open it.
TEST(FileIoShareModes, ANewFileLetsTheFlushingHandleIn) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("file_io_flushing_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    std::wstring name = (folder / "a.partial").wstring();
    FileHandle writer = createFileNew(name);
    ASSERT_NE(writer, InvalidFile);
    FileHandle flushing = openFileForFlushing(name);
    ASSERT_NE(flushing, InvalidFile);
    EXPECT_EQ(writeFileBlock(writer, "abc", 3), 3);
    EXPECT_TRUE(flushFile(flushing));
    EXPECT_EQ(openFileForReading(name), InvalidFile);
    EXPECT_TRUE(closeFile(flushing));
    EXPECT_TRUE(closeFile(writer));
    EXPECT_EQ(std::filesystem::file_size(folder / "a.partial"), 3u);
    std::filesystem::remove_all(folder);
}
