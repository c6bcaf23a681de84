#include "checksum_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Lines = std::vector<std::pair<std::string, std::string>>;

Lines linesOf(ChecksumKind kind, const std::string& text) {
    Lines lines;
    for (const ChecksumLine& line :
         readChecksumLines(kind, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
        lines.emplace_back(std::string(line.name), std::string(line.hex));
    }
    return lines;
}

const std::string md5Empty = "d41d8cd98f00b204e9800998ecf8427e";

TEST(ChecksumFileReader, SfvLines) {
    struct Case {
        const char* name;
        std::string text;
        Lines expected;
    };
    const std::string longName(200000, 'x');
    const Case cases[] = {
        {"one line", "a.001 1234abcd\n", {{"a.001", "1234abcd"}}},
        {"spaces in the name, upper case hex", "my movie.avi.001 DEADBEEF", {{"my movie.avi.001", "DEADBEEF"}}},
        {"tab and trailing blanks", "a\t11111111 \t", {{"a", "11111111"}}},
        {"CR/LF, LF and lone CR", "a 11111111\r\nb 22222222\nc 33333333\rd 44444444",
         {{"a", "11111111"}, {"b", "22222222"}, {"c", "33333333"}, {"d", "44444444"}}},
        {"byte order mark", "\xEF\xBB\xBF" "a 11111111\r\n", {{"a", "11111111"}}},
        {"comments and empty lines", "; made by hand\r\n\r\n   \n;a 11111111\nb 22222222", {{"b", "22222222"}}},
        {"bad hex is left out", "a 1234567g\nb 1234567\nc 123456789\nd 0x123456\ne 12345678",
         {{"e", "12345678"}}},
        {"no name", "11111111\n 22222222\n\t33333333", {}},
        {"a NUL byte drops its line only", "a\0b 11111111\nc 22222222\n\0"s, {{"c", "22222222"}}},
        {"folders and duplicates are the reader's to keep", "sub\\a 11111111\nsub/ 22222222\na 33333333\na 44444444",
         {{"sub\\a", "11111111"}, {"sub/", "22222222"}, {"a", "33333333"}, {"a", "44444444"}}},
        {"a line of any length", longName + " 0badf00d", {{longName, "0badf00d"}}},
        {"md5 lines mean nothing here", md5Empty + "  a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(ChecksumKind::Crc32, c.text), c.expected);
    }
}

TEST(ChecksumFileReader, Md5Lines) {
    struct Case {
        const char* name;
        std::string text;
        Lines expected;
    };
    const Case cases[] = {
        {"text mode", md5Empty + "  a b.001\n", {{"a b.001", md5Empty}}},
        {"binary mode", md5Empty + " *a.001", {{"a.001", md5Empty}}},
        {"one space", md5Empty + " a.001", {{"a.001", md5Empty}}},
        {"escaped name", "\\" + md5Empty + "  a\\\\b", {{"a\\\\b", md5Empty}}},
        {"BSD form", "MD5 (a (1).001) = " + md5Empty, {{"a (1).001", md5Empty}}},
        {"BSD form without blanks", "MD5(a.001)=" + md5Empty, {{"a.001", md5Empty}}},
        {"upper case, BOM, CR/LF", "\xEF\xBB\xBF" "D41D8CD98F00B204E9800998ECF8427E *A.001\r\n",
         {{"A.001", "D41D8CD98F00B204E9800998ECF8427E"}}},
        {"bad hex and short lines",
         md5Empty.substr(1) + "  a\n" + md5Empty + "x  b\n" + md5Empty + "\n" + md5Empty + "  \nMD5 () = " +
             md5Empty + "\nMD5 (c) " + md5Empty + "\nMD5 (d) = " + md5Empty.substr(1),
         {}},
        {"comments", "# a comment\n; another\n" + md5Empty + "  e", {{"e", md5Empty}}},
        {"sfv lines mean nothing here", "a 11111111", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(ChecksumKind::Md5, c.text), c.expected);
    }
}

TEST(ChecksumFileReader, LastNameComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.001", "a.001"}, {"sub\\a.001", "a.001"}, {"sub/dir\\a.001", "a.001"}, {"C:\\d\\", ""}, {"sub/", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(lastNameComponent(name), expected) << name;
}

// The native name rules: ANSI stands as Latin-1, and case folds for ASCII letters.
TEST(ChecksumNameMatching, NamesMatchByLastComponentWithoutCase) {
    struct Case {
        const char* name;
        std::string text;   // one .sfv
        std::string expected;  // CRC given to /d/movie.avi.001; empty: none
    };
    const Case cases[] = {
        {"same name", "movie.avi.001 11111111", "11111111"},
        {"other case, upper case hex", "MOVIE.AVI.001 ABCDEF01", "abcdef01"},
        {"in a folder", "sub\\Movie.avi.001 22222222\nother/movie.avi.001 33333333", "22222222"},
        {"the first of two wins", "movie.avi.001 44444444\nmovie.avi.001 55555555", "44444444"},
        {"a folder of that name", "movie.avi.001/ 66666666", ""},
        {"another file", "movie.avi.0010 77777777\nmovie.avi 88888888\n movie.avi.001 99999999", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChecksumTargets targets;
        const std::size_t part = addChecksumTarget(targets, L"/d/movie.avi.001");
        const auto lines = readChecksumLines(ChecksumKind::Crc32, reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                             c.text.size());
        matchChecksumLines(targets, ChecksumKind::Crc32, lines, L"movie.sfv");
        const ListedChecksum& crc = targets.targets[part].crc;
        EXPECT_EQ(crc.listed, !c.expected.empty());
        EXPECT_EQ(crc.expected, c.expected);
        EXPECT_EQ(crc.checksumFile, c.expected.empty() ? L"" : L"movie.sfv");
        EXPECT_FALSE(targets.targets[part].md5.listed);
    }
}

TEST(ChecksumNameMatching, Utf8AndAnsiNamesKindsFilesAndSharedNames) {
    ChecksumTargets targets;
    const std::size_t accented = addChecksumTarget(targets, L"/d/\u00e9t\u00e9.001");
    const std::size_t cyrillic = addChecksumTarget(targets, L"/d/\u0444\u0430\u0439\u043b.002");
    const std::size_t twiceA = addChecksumTarget(targets, L"/d/x.003");
    const std::size_t twiceB = addChecksumTarget(targets, L"/d/x.003");
    const std::size_t ansi = addChecksumTarget(targets, L"/d/\u00e0.004");
    auto match = [&](ChecksumKind kind, const std::string& text, const wchar_t* file) {
        matchChecksumLines(targets, kind,
                           readChecksumLines(kind, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                           file);
    };
    match(ChecksumKind::Crc32,
          "\xC3\xA9t\xC3\xA9.001 11111111\n\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.002 22222222\nx.003 33333333\n\xE0.004 "
          "44444444",
          L"first.sfv");
    match(ChecksumKind::Crc32, "x.003 99999999\n\xC3\xA0.004 55555555", L"second.sfv");
    match(ChecksumKind::Md5, md5Empty + "  X.003", L"sums.md5");
    EXPECT_EQ(targets.targets[accented].crc.expected, "11111111");
    EXPECT_EQ(targets.targets[cyrillic].crc.expected, "22222222");
    for (std::size_t shared : {twiceA, twiceB}) {
        EXPECT_EQ(targets.targets[shared].crc.expected, "33333333");
        EXPECT_EQ(targets.targets[shared].crc.checksumFile, L"first.sfv");
        EXPECT_EQ(targets.targets[shared].md5.expected, md5Empty);
        EXPECT_EQ(targets.targets[shared].md5.checksumFile, L"sums.md5");
    }
    EXPECT_EQ(targets.targets[ansi].crc.expected, "44444444");  // Latin-1 here, the first listing
    EXPECT_FALSE(targets.targets[accented].md5.listed);
}

// Checksum files in a folder of their own; reads go through a record that counts the bytes.
class ChecksumFolder : public ::testing::Test {
public:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("checksum_files_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder);
        bytesRead = 0;
        counting.read = [](FileHandle file, void* buffer, std::uint32_t length) {
            const std::int64_t got = readFileBlock(file, buffer, length);
            if (got > 0) bytesRead += static_cast<std::uint64_t>(got);
            return got;
        };
        source = platformChecksumSource();
        source.files = &counting;
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    }
    std::wstring part() const { return (folder / "movie.avi.001").wstring(); }
    // The CRC-32 the folder's checksum files give the first part, or "" when none does.
    std::string crcFound(bool withSfv = true, bool withMd5 = true) {
        ChecksumTargets targets;
        const std::size_t index = addChecksumTarget(targets, part());
        const bool found = readChecksumFiles(targets, part(), withSfv, withMd5, source);
        EXPECT_EQ(found, targets.targets[index].crc.listed || targets.targets[index].md5.listed);
        return targets.targets[index].crc.expected;
    }

    static std::uint64_t bytesRead;
    fs::path folder;
    FileOps counting;
    ChecksumSource source;
};

std::uint64_t ChecksumFolder::bytesRead = 0;

TEST_F(ChecksumFolder, FilesUpToTheSizeLimitAreRead) {
    struct Case {
        const char* name;
        std::size_t padding;  // blank lines in front of the listing
        bool found;
    };
    const std::string listing = "movie.avi.001 1234abcd\n";
    const Case cases[] = {
        {"small", 0, true},
        {"exactly the limit", MaxChecksumFileSize - listing.size(), true},
        {"one byte more", MaxChecksumFileSize - listing.size() + 1, false},
        {"five times the limit", 5 * MaxChecksumFileSize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("movie.sfv", std::string(c.padding, '\n') + listing);
        bytesRead = 0;
        EXPECT_EQ(crcFound(), c.found ? "1234abcd" : "");
        EXPECT_LE(bytesRead, MaxChecksumFileSize + 1);
    }
}

TEST_F(ChecksumFolder, AtMostSixteenFilesInNameOrder) {
    // c00.sfv to c15.sfv list other names; c16.sfv, the seventeenth, would list the part.
    for (int i = 0; i < 17; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        write("c" + number + ".sfv", i == 16 ? "movie.avi.001 11111111" : "other 22222222");
    }
    EXPECT_EQ(crcFound(), "");
    write("b.sfv", "movie.avi.001 33333333");
    write("c01.sfv", "movie.avi.001 44444444");
    EXPECT_EQ(crcFound(), "33333333");  // b.sfv comes first and wins
}

TEST_F(ChecksumFolder, KindsExtensionsAndFolders) {
    fs::create_directories(folder / "dir.sfv");
    write("notes.txt", "movie.avi.001 11111111");
    write("sums.MD5", md5Empty + "  movie.avi.001");
    EXPECT_EQ(crcFound(), "");
    write("LIST.SFV", "movie.avi.001 22222222");
    EXPECT_EQ(crcFound(), "22222222");
    EXPECT_EQ(crcFound(false, true), "");  // the md5 is found, the sfv is not asked for

    ChecksumTargets targets;
    const std::size_t index = addChecksumTarget(targets, part());
    EXPECT_TRUE(readChecksumFiles(targets, part(), false, true, source));
    EXPECT_EQ(targets.targets[index].md5.expected, md5Empty);
    EXPECT_EQ(targets.targets[index].md5.checksumFile, L"sums.MD5");
    EXPECT_FALSE(targets.targets[index].crc.listed);
}

}  // namespace
