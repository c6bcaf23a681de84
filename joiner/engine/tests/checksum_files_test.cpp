#include "checksum_files.h"

#include "path_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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
        {"CR/LF, LF and lone CR",
         "a 11111111\r\nb 22222222\nc 33333333\rd 44444444",
         {{"a", "11111111"}, {"b", "22222222"}, {"c", "33333333"}, {"d", "44444444"}}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "a 11111111\r\n",
         {{"a", "11111111"}}},
        {"comments and empty lines", "; made by hand\r\n\r\n   \n;a 11111111\nb 22222222", {{"b", "22222222"}}},
        {"bad hex is left out", "a 1234567g\nb 1234567\nc 123456789\nd 0x123456\ne 12345678", {{"e", "12345678"}}},
        {"no name", "11111111\n 22222222\n\t33333333", {}},
        {"a NUL byte drops its line only", "a\0b 11111111\nc 22222222\n\0"s, {{"c", "22222222"}}},
        {"folders and duplicates are the reader's to keep",
         "sub\\a 11111111\nsub/ 22222222\na 33333333\na 44444444",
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
        {"upper case, BOM, CR/LF",
         "\xEF\xBB\xBF"
         "D41D8CD98F00B204E9800998ECF8427E *A.001\r\n",
         {{"A.001", "D41D8CD98F00B204E9800998ECF8427E"}}},
        {"bad hex and short lines",
         md5Empty.substr(1) + "  a\n" + md5Empty + "x  b\n" + md5Empty + "\n" + md5Empty + "  \nMD5 () = " + md5Empty +
             "\nMD5 (c) " + md5Empty + "\nMD5 (d) = " + md5Empty.substr(1),
         {}},
        {"comments", "# a comment\n; another\n" + md5Empty + "  e", {{"e", md5Empty}}},
        {"sfv lines mean nothing here", "a 11111111", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(ChecksumKind::Md5, c.text), c.expected);
    }
}

TEST(ChecksumFileReader, ShaLines) {
    struct Case {
        const char* name;
        ChecksumKind kind;
        std::string text;
        Lines expected;
    };
    const std::string sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const std::string sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    const std::string upper256 = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
    const Case cases[] = {
        {"text mode", ChecksumKind::Sha256, sha256 + "  a b.001\n", {{"a b.001", sha256}}},
        {"binary mode, CR/LF",
         ChecksumKind::Sha256,
         sha256 + " *a.001\r\n" + sha256 + " *b.001\r\n",
         {{"a.001", sha256}, {"b.001", sha256}}},
        {"tagged", ChecksumKind::Sha256, "SHA256 (a (1).001) = " + sha256, {{"a (1).001", sha256}}},
        {"tagged without blanks, upper case", ChecksumKind::Sha256, "SHA256(A.001)=" + upper256, {{"A.001", upper256}}},
        {"escaped name", ChecksumKind::Sha256, "\\" + sha256 + "  a\\\\b", {{"a\\\\b", sha256}}},
        {"SHA-1 text and tagged",
         ChecksumKind::Sha1,
         sha1 + "  a.001\nSHA1 (b.001) = " + sha1,
         {{"a.001", sha1}, {"b.001", sha1}}},
        {"another kind's tag or length is left out",
         ChecksumKind::Sha256,
         "SHA1 (a) = " + sha1 + "\nSHA1 (b) = " + sha256 + "\nMD5 (c) = " + sha256.substr(0, 32) + "\n" + sha1 +
             "  d\nSHA2567 (e) = " + sha256 + "\nSHA224 (f) = " + sha256,
         {}},
        {"a SHA-256 is no SHA-1",
         ChecksumKind::Sha1,
         sha256 + "  a\nSHA256 (b) = " + sha1 + "\nSHA1 (c) = " + sha256,
         {}},
        {"hex one digit short or long, or not hex",
         ChecksumKind::Sha256,
         sha256.substr(1) + "  a\n" + sha256 + "0  b\n" + sha256.substr(1) + "g  c\nSHA256 (d) = " + sha256.substr(1),
         {}},
        {"sfv lines mean nothing here", ChecksumKind::Sha1, "a 11111111", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.kind, c.text), c.expected);
    }
}

TEST(ChecksumFileReader, LastNameComponent) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a.001", L"a.001"}, {L"sub\\a.001", L"a.001"}, {L"sub/dir\\a.001", L"a.001"}, {L"C:\\d\\", L""},
        {L"sub/", L""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(lastNameComponent(name), expected) << name;
}

// The native name rules: ANSI stands as Latin-1, and case folds for ASCII letters.
TEST(ChecksumNameMatching, NamesMatchByLastComponentWithoutCase) {
    struct Case {
        const char* name;
        std::string text;      // one .sfv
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
        const auto lines =
            readChecksumLines(ChecksumKind::Crc32, reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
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
        const ChecksumKinds kinds =
            (withSfv ? kindBit(ChecksumKind::Crc32) : 0) | (withMd5 ? kindBit(ChecksumKind::Md5) : 0);
        return found(kinds).crc.expected;
    }
    // What the folder's checksum files of those kinds say of the first part.
    ChecksumExpectation found(ChecksumKinds kinds) {
        ChecksumTargets targets;
        const std::size_t index = addChecksumTarget(targets, part());
        const bool any = readChecksumFiles(targets, part(), kinds, source);
        EXPECT_EQ(any, anyListed(targets.targets[index]));
        return targets.targets[index];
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
    EXPECT_TRUE(readChecksumFiles(targets, part(), kindBit(ChecksumKind::Md5), source));
    EXPECT_EQ(targets.targets[index].md5.expected, md5Empty);
    EXPECT_EQ(targets.targets[index].md5.checksumFile, L"sums.MD5");
    EXPECT_FALSE(targets.targets[index].crc.listed);
}

TEST_F(ChecksumFolder, ShaFilesByExtensionAndByName) {
    const std::string sha256 = std::string(63, '0') + "1", sha1 = std::string(39, '0') + "2";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string sha256;  // what the part gets; empty: nothing
        std::string sha1;
        std::wstring from;  // the file the SHA-256 came from, else the SHA-1
    };
    const std::string line256 = sha256 + "  movie.avi.001\n", line1 = sha1 + " *movie.avi.001\n";
    const std::string other256 = std::string(64, 'a') + "  movie.avi.001\n";
    const Case cases[] = {
        {"SHA256SUMS", {{"SHA256SUMS", line256}}, sha256, "", L"SHA256SUMS"},
        {"sha256sums in lower case, tagged",
         {{"sha256sums", "SHA256 (movie.avi.001) = " + sha256}},
         sha256,
         "",
         L"sha256sums"},
        {"an .sha256", {{"Movie.SHA256", line256}}, sha256, "", L"Movie.SHA256"},
        {"SHA1SUMS and an .sha1",
         {{"SHA1SUMS", line1}, {"x.sha1", "SHA1 (movie.avi.001) = " + std::string(40, 'b')}},
         "",
         sha1,
         L"SHA1SUMS"},
        {"both kinds", {{"a.sha1", line1}, {"b.sha256", line256}}, sha256, sha1, L"b.sha256"},
        {"the first in name order wins", {{"b.sha256", other256}, {"SHA256SUMS", line256}}, sha256, "", L"SHA256SUMS"},
        {"other names are not read",
         {{"SHA256SUMS.txt", line256},
          {"my.SHA256SUMS", line256},
          {"x.sha256x", line256},
          {"SHA1SUM", line1},
          {"x.sha", line1}},
         "",
         "",
         L""},
        {"a line of the other kind", {{"SHA256SUMS", line1}, {"SHA1SUMS", line256}}, "", "", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, content] : c.files) write(name, content);
        const ChecksumExpectation all = found(AllChecksumKinds);
        EXPECT_EQ(all.sha256.expected, c.sha256);
        EXPECT_EQ(all.sha1.expected, c.sha1);
        EXPECT_EQ(c.sha256.empty() ? all.sha1.checksumFile : all.sha256.checksumFile, c.from);
        EXPECT_FALSE(all.crc.listed || all.md5.listed);
        // Not asked for, not read.
        EXPECT_FALSE(anyListed(found(kindBit(ChecksumKind::Crc32) | kindBit(ChecksumKind::Md5))));
    }
}

TEST_F(ChecksumFolder, SixteenFilesOfAllKindsTogether) {
    // Fifteen .sha256 files that list other names, then an .sfv: its listing is the sixteenth file.
    for (int i = 0; i < 15; ++i)
        write("a" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".sha256", std::string(64, '0') + "  other");
    write("b.sfv", "movie.avi.001 12345678");
    write("c.sha1", std::string(40, '0') + "  movie.avi.001");  // the seventeenth
    const ChecksumExpectation all = found(AllChecksumKinds);
    EXPECT_EQ(all.crc.expected, "12345678");
    EXPECT_FALSE(all.sha1.listed);
}

// Code page 932 as Windows decodes it, for the characters below: a lead byte (0x81-0x9F, 0xE0-0xFC)
// and the byte after it make one character, and that second byte may be 0x5C, the backslash.
std::wstring fromShiftJis(std::string_view bytes) {
    static const std::map<std::uint16_t, wchar_t> table = {
        {0x835C, L'\u30BD'}, {0x8374, L'\u30D5'}, {0x8367, L'\u30C8'}, {0x955C, L'\u8868'}};
    std::wstring wide;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < bytes.size()) {
            const std::uint16_t pair = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(bytes[++i]));
            const auto found = table.find(pair);
            wide += found == table.end() ? L'\u30FB' : found->second;
        } else {
            wide += static_cast<wchar_t>(b);
        }
    }
    return wide;
}

std::wstring asciiUpper(const std::wstring& name) {
    std::wstring key = name;
    for (wchar_t& c : key) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return key;
}

// An .sfv of one line that gives the listed name (its bytes as they stand in the file) a CRC.
void matchSfvLine(ChecksumTargets& targets, const std::string& listed) {
    const std::string text = listed + " 0badf00d\r\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    matchChecksumLines(targets, ChecksumKind::Crc32, readChecksumLines(ChecksumKind::Crc32, bytes, text.size()),
                       L"x.sfv");
}

TEST(ChecksumNameMatching, NamesInAnEastAsianCodePageAreSplitAfterDecoding) {
    struct Case {
        const char* name;
        std::string listed;  // the name's bytes in the .sfv
        bool matches;        // gives ソフト.001 its value
    };
    const Case cases[] = {
        // ソ is 0x83 0x5C: split before decoding, the name would end at 0x5C and read フト.001.
        {"a name whose first character ends in 0x5C", "\x83\x5C\x83\x74\x83\x67.001", true},
        {"in a folder whose name ends in 0x5C", "\x95\x5C\\\x83\x5C\x83\x74\x83\x67.001", true},
        {"the name without its first character", "\x83\x74\x83\x67.001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChecksumTargets targets;
        targets.rules = {fromShiftJis, asciiUpper};
        const std::size_t software = addChecksumTarget(targets, L"C:\\d\\\u30BD\u30D5\u30C8.001");
        const std::size_t tail = addChecksumTarget(targets, L"C:\\d\\\u30D5\u30C8.001");
        matchSfvLine(targets, c.listed);
        EXPECT_EQ(targets.targets[software].crc.listed, c.matches);
        EXPECT_EQ(targets.targets[tail].crc.listed, !c.matches);
    }
}

// Bytes that are not well-formed UTF-8 are read in the ANSI code page alone: decoded as UTF-8, the
// lead byte of ソ (0x83 0x5C) would stand alone and its trail byte split the name before movie.001.
TEST(ChecksumNameMatching, OnlyWellFormedUtf8IsReadAsUtf8) {
    struct Case {
        const char* name;
        std::string listed;
        bool toKatakanaName;  // ソmovie.001 gets the value
        bool toPlainName;     // movie.001 gets the value
    };
    const Case cases[] = {
        {"ソmovie.001 in the ANSI code page", "\x83\x5Cmovie.001", true, false},
        {"ソmovie.001 in UTF-8", "\xE3\x82\xBDmovie.001", true, false},
        {"movie.001", "movie.001", false, true},
        {"a folder before movie.001", "d\\movie.001", false, true},
        {"an overlong slash before movie.001", "\xC0\xAFmovie.001", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChecksumTargets targets;
        targets.rules = {fromShiftJis, asciiUpper};
        const std::size_t katakana = addChecksumTarget(targets, L"C:\\d\\\u30BDmovie.001");
        const std::size_t plain = addChecksumTarget(targets, L"C:\\d\\movie.001");
        matchSfvLine(targets, c.listed);
        EXPECT_EQ(targets.targets[katakana].crc.listed, c.toKatakanaName);
        EXPECT_EQ(targets.targets[plain].crc.listed, c.toPlainName);
    }
}

}  // namespace
