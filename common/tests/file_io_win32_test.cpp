// Share modes of the Windows side: a file being written may be read by nobody who wants to write it too.
#include "file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

TEST(FileIoShareModes, WriterAllowsReadersButNoSecondWriter) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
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
