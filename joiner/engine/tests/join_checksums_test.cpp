// Joins with .sfv, .md5, SHA-256 and SHA-1 files next to the parts: each listed part checked in the copy pass,
// the output too, and what the window is told.
#include "digest_texts.h"
#include "hashes.h"
#include "join_engine.h"
#include "part_checksums.h"
#include "recording_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Three parts; the second spans several copy blocks, so a part's hash is fed block by block.
const std::string partA = "1234";
const std::string partB(3 * 65536 + 17, 'b');
const std::string partC = "9";
const std::string joined = partA + partB + partC;
const std::string wrong = "0badf00d";
const std::string wrongMd5 = "00000000000000000000000000000000";
const std::string wrongSha256(64, '0');
const std::string wrongSha1(40, 'f');

class JoinChecksums : public ::testing::Test {
public:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("join_checksums_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        joinThroughRecordingWindow(window, parts, state, path("joined.bin"));
        for (const auto& [name, content] : {std::pair{"x.001", partA}, {"x.002", partB}, {"x.003", partC}}) {
            write(name, content);
            JoinOptions manual;
            manual.autoSort = false;
            insertPart(parts, path(name), content.size(), PartStatus::Ok, InsertAtEnd, manual);
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    std::wstring path(const std::string& name) const { return (folder / name).wstring(); }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<PartStatus> statuses() const { return listedStatuses(parts); }

    fs::path folder;
    PartList parts;
    RecordingWindow window;
    JoinState state;
};

constexpr PartStatus Ok = PartStatus::Ok;
constexpr PartStatus Good = PartStatus::ChecksumOk;
constexpr PartStatus Bad = PartStatus::ChecksumBad;

TEST_F(JoinChecksums, ListedPartsAndOutputGetTheirVerdict) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // checksum files by name
        std::function<void(JoinOptions&)> options;
        std::vector<PartStatus> statuses;
        std::wstring statusLine;
        std::wstring crcBox;  // what the CRC box shows; empty: not set
    };
    const auto none = [](JoinOptions&) {};
    const auto md5On = [](JoinOptions& o) {
        o.hashDisabled = false;
        o.computeMd5 = true;
    };
    const std::wstring match = L"status blue timed: Files joined successfully! Checksums match.";
    const std::vector<Case> cases = {
        {"every part matches",
         {{"x.sfv",
           "; x\r\nx.001 " + crcOf(partA) + "\r\nX.002 " + crcOf(partB) + "\r\nx.003 " + crcOf(partC) + "\r\n"}},
         none,
         {Good, Good, Good},
         match,
         L""},
        {"the second part is damaged",
         {{"x.sfv", "x.001 " + crcOf(partA) + "\nx.002 " + wrong + "\nx.003 " + crcOf(partC)}},
         none,
         {Good, Bad, Good},
         L"status red timed: Files joined, but x.002 does not match its checksum!",
         L""},
        {"parts not listed keep ok", {{"x.sfv", "x.003 " + crcOf(partC)}}, none, {Ok, Ok, Good}, match, L""},
        {"the first of two bad parts is named",
         {{"x.sfv", "x.003 " + wrong + "\nx.002 " + wrong}},
         none,
         {Ok, Bad, Bad},
         L"status red timed: Files joined, but x.002 does not match its checksum!",
         L""},
        {"the output listed in an sfv, CRC box off",
         {{"joined.sfv", "joined.bin " + crcOf(joined)}},
         none,
         {Ok, Ok, Ok},
         match,
         L""},
        {"the output's CRC is wrong",
         {{"joined.sfv", "joined.bin " + wrong}},
         none,
         {Ok, Ok, Ok},
         L"status red timed: Files joined, but joined.bin does not match its checksum!",
         L""},
        {"the output listed in an md5, MD5 on",
         {{"all.md5", md5Of(joined) + " *joined.bin"}},
         md5On,
         {Ok, Ok, Ok},
         match,
         L""},
        {"the output's MD5 is wrong",
         {{"all.md5", "MD5 (joined.bin) = " + wrongMd5}},
         md5On,
         {Ok, Ok, Ok},
         L"status red timed: Files joined, but joined.bin does not match its checksum!",
         L""},
        // The hash boxes choose only what is shown: every checksum file is read.
        {"an md5 is read with MD5 off",
         {{"all.md5", wrongMd5 + "  joined.bin\n" + wrongMd5 + "  x.001"}},
         none,
         {Bad, Ok, Ok},
         L"status red timed: Files joined, but x.001 does not match its checksum!",
         L""},
        {"the output's MD5 checked with MD5 off",
         {{"all.md5", md5Of(joined) + "  joined.bin"}},
         none,
         {Ok, Ok, Ok},
         match,
         L""},
        {"the output's wrong MD5 found with hashing disabled",
         {{"all.md5", wrongMd5 + "  joined.bin"}},
         [](JoinOptions& o) {
             o.hashDisabled = true;
             o.computeMd5 = true;
         },
         {Ok, Ok, Ok},
         L"status red timed: Files joined, but joined.bin does not match its checksum!",
         L""},
        {"part MD5s with MD5 on, a bad part is named before the output",
         {{"all.md5", md5Of(partA) + "  x.001\n" + wrongMd5 + "  x.002\n" + wrongMd5 + "  joined.bin"}},
         md5On,
         {Good, Bad, Ok},
         L"status red timed: Files joined, but x.002 does not match its checksum!",
         L""},
        {"sfv and md5 together, CRC box on",
         {{"a.sfv", "x.002 " + crcOf(partB)}, {"b.md5", md5Of(partB) + "  x.002"}},
         [](JoinOptions& o) {
             o.hashDisabled = false;
             o.computeCrc32 = true;
             o.computeMd5 = true;
         },
         {Ok, Good, Ok},
         match,
         wide(crcOf(joined))},
        {"SHA256SUMS of every part and the output",
         {{"SHA256SUMS", sha256Of(partA) + "  x.001\n" + sha256Of(partB) + "  x.002\n" + sha256Of(partC) + "  x.003\n" +
                             sha256Of(joined) + "  joined.bin\n"}},
         none,
         {Good, Good, Good},
         match,
         L""},
        {"a tagged SHA-256 list, the third part damaged",
         {{"x.sha256", "SHA256 (x.001) = " + sha256Of(partA) + "\nSHA256 (x.003) = " + wrongSha256}},
         none,
         {Good, Ok, Bad},
         L"status red timed: Files joined, but x.003 does not match its checksum!",
         L""},
        {"the output's SHA-256 is wrong",
         {{"joined.sha256", wrongSha256 + " *joined.bin"}},
         none,
         {Ok, Ok, Ok},
         L"status red timed: Files joined, but joined.bin does not match its checksum!",
         L""},
        {"SHA1SUMS of a part and the output",
         {{"SHA1SUMS", sha1Of(partB) + "  x.002\nSHA1 (joined.bin) = " + sha1Of(joined)}},
         none,
         {Ok, Good, Ok},
         match,
         L""},
        {"the output's SHA-1 is wrong, parts match",
         {{"j.sha1", sha1Of(partA) + "  x.001\n" + wrongSha1 + "  joined.bin"}},
         none,
         {Good, Ok, Ok},
         L"status red timed: Files joined, but joined.bin does not match its checksum!",
         L""},
        {"every kind for one part, one of them wrong",
         {{"a.sfv", "x.002 " + crcOf(partB)},
          {"b.sha256", sha256Of(partB) + "  x.002"},
          {"c.sha1", wrongSha1 + "  x.002"}},
         none,
         {Ok, Bad, Ok},
         L"status red timed: Files joined, but x.002 does not match its checksum!",
         L""},
        {"no checksum file", {}, none, {Ok, Ok, Ok}, L"status blue untimed: Files joined successfully!", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const auto& [name, content] : c.files) write(name, content);
        c.options(window.options);
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(read("joined.bin"), joined);
        EXPECT_EQ(statuses(), c.statuses);
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        EXPECT_EQ(window.crcText, c.crcBox);
        // The results reach the entries on the window's thread, and only when something was listed.
        EXPECT_EQ(window.called(L"onWindowThread"), c.statusLine != L"status blue untimed: Files joined successfully!");
    }
}

TEST_F(JoinChecksums, TooltipLinesNameTheFileAndBothValues) {
    write("x.sfv", "x.001 " + wrong + "\nx.002 " + crcOf(partB));
    write("x.md5", md5Of(partB) + "  x.002");
    window.options.hashDisabled = false;
    window.options.computeMd5 = true;
    runJoin(state);
    EXPECT_EQ(entryAt(parts, 0)->checksumNote,
              L"\r\nx.sfv:\t CRC-32 expected 0badf00d, computed " + wide(crcOf(partA)));
    const std::wstring crcB = wide(crcOf(partB)), md5B = wide(md5Of(partB));
    EXPECT_EQ(entryAt(parts, 1)->checksumNote, L"\r\nx.sfv:\t CRC-32 expected " + crcB + L", computed " + crcB +
                                                   L"\r\nx.md5:\t MD5 expected " + md5B + L", computed " + md5B);
    EXPECT_EQ(entryAt(parts, 2)->checksumNote, L"");
    EXPECT_STREQ(partStatusColumnText(entryAt(parts, 0)->status), L"checksum bad");
    EXPECT_STREQ(partStatusColumnText(entryAt(parts, 1)->status), L"checksum ok");
}

TEST_F(JoinChecksums, TooltipLinesForShaDigestsFollowCrcAndMd5) {
    write("x.sfv", "x.002 " + crcOf(partB));
    write("SHA256SUMS", sha256Of(partB) + "  x.002");
    write("SHA1SUMS", wrongSha1 + "  x.002");
    runJoin(state);
    const std::wstring crcB = wide(crcOf(partB)), sha256B = wide(sha256Of(partB));
    EXPECT_EQ(entryAt(parts, 1)->checksumNote, L"\r\nx.sfv:\t CRC-32 expected " + crcB + L", computed " + crcB +
                                                   L"\r\nSHA256SUMS:\t SHA-256 expected " + sha256B + L", computed " +
                                                   sha256B + L"\r\nSHA1SUMS:\t SHA-1 expected " + wide(wrongSha1) +
                                                   L", computed " + wide(sha1Of(partB)));
    EXPECT_STREQ(partStatusColumnText(entryAt(parts, 1)->status), L"checksum bad");
}

TEST_F(JoinChecksums, ADamagedPartKeepsPartsListAndWindow) {
    write("x.sfv", "x.001 " + wrong);
    window.options.clearListAfterJoin = true;
    window.options.deletePartsWhenDone = true;
    window.options.useRecycleBin = false;
    window.options.exitWhenDone = true;
    window.options.openOutputWhenDone = true;
    window.options.openFolderWhenDone = true;
    EXPECT_FALSE(runJoin(state));
    EXPECT_EQ(statuses(), (std::vector<PartStatus>{Bad, Ok, Ok}));
    // No after-join action of any kind follows a mismatch.
    EXPECT_FALSE(window.called(L"removeAll"));
    EXPECT_TRUE(window.callsStartingWith(L"shellOpen").empty());
    EXPECT_TRUE(fs::exists(folder / "x.001"));
    EXPECT_TRUE(fs::exists(folder / "x.002"));
    EXPECT_EQ(read("joined.bin"), joined);

    // When all match, the after-join actions run as without checksum files.
    write("x.sfv", "x.001 " + crcOf(partA));
    window.calls.clear();
    EXPECT_TRUE(runJoin(state));
    EXPECT_TRUE(window.called(L"removeAll"));
    EXPECT_EQ(window.callsStartingWith(L"shellOpen").size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "x.001"));
}

// A join that does not match its checksums never replaces a file the user had under the output's
// name: the result stays under its temporary name, and the status line says where. Without such a
// file the result takes the name, and the status line names the bad file.
TEST_F(JoinChecksums, ADamagedNewOutputNeverReplacesAFileOfItsName) {
    struct Case {
        const char* name;
        std::string sfvName, sfv;
        bool earlierFile;
        std::wstring statusLine;
        std::vector<PartStatus> statuses;
    };
    const Case cases[] = {
        {"a bad part, over an earlier file",
         "x.sfv",
         "x.002 " + wrong,
         true,
         L"status red untimed: x.002 does not match its checksum! Joined file kept as joined.bin.partial.",
         {Ok, Bad, Ok}},
        {"the output's CRC is wrong, over an earlier file",
         "joined.sfv",
         "joined.bin " + wrong,
         true,
         L"status red untimed: joined.bin does not match its checksum! Joined file kept as joined.bin.partial.",
         {Ok, Ok, Ok}},
        {"a bad part, no earlier file",
         "x.sfv",
         "x.002 " + wrong,
         false,
         L"status red timed: Files joined, but x.002 does not match its checksum!",
         {Ok, Bad, Ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        write(c.sfvName, c.sfv);
        if (c.earlierFile) write("joined.bin", "earlier");
        window.options.openOutputWhenDone = true;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        EXPECT_EQ(statuses(), c.statuses);
        EXPECT_EQ(read("joined.bin"), c.earlierFile ? "earlier" : joined);
        EXPECT_EQ(fs::exists(folder / "joined.bin.partial"), c.earlierFile);
        if (c.earlierFile) {
            EXPECT_EQ(read("joined.bin.partial"), joined);
        }
        // A mismatch opens nothing and deletes nothing.
        EXPECT_TRUE(window.callsStartingWith(L"shellOpen").empty());
        EXPECT_TRUE(fs::exists(folder / "x.001") && fs::exists(folder / "x.002") && fs::exists(folder / "x.003"));
    }
}

// Appending, a part that does not match cuts the first part back to what it was: the user replaces
// the part and joins the list again, and the first part's own checksum still holds.
TEST_F(JoinChecksums, AppendModeChecksTheFirstPartsOwnContentAndRestoresItOnAMismatch) {
    struct Case {
        const char* name;
        std::string sfv;
        std::vector<PartStatus> statuses;
        std::wstring statusLine;
        std::string firstAfter;
    };
    const std::string good = "x.001 " + crcOf(partA) + "\nx.002 " + crcOf(partB);
    const std::vector<Case> cases = {
        {"a later part damaged",
         good + "\nx.003 " + wrong,
         {Good, Good, Bad},
         L"status red timed: x.003 does not match its checksum! First file restored.",
         partA},
        {"the first part itself damaged",
         "x.001 " + wrong + "\nx.003 " + crcOf(partC),
         {Bad, Ok, Good},
         L"status red timed: x.001 does not match its checksum! First file restored.",
         partA},
        {"every part matches",
         good + "\nx.003 " + crcOf(partC),
         {Good, Good, Good},
         L"status blue timed: Files joined successfully! Checksums match.",
         joined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        write("x.sfv", c.sfv);
        window.options.appendToFirst = true;
        window.options.hashDisabled = false;
        window.options.computeCrc32 = true;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        runJoin(state);
        EXPECT_TRUE(read("x.001") == c.firstAfter);
        EXPECT_EQ(statuses(), c.statuses);
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        // The CRC box describes the file under the output's name only when the join stands.
        EXPECT_EQ(window.crcText, c.firstAfter == joined ? wide(crcOf(joined)) : L"");
        EXPECT_EQ(fs::exists(folder / "x.002"), c.firstAfter != joined);
    }
}

// Appending, the joined first part is checked as a new output of the same parts would be: under
// the name that output would have (the first part's name without its number), whatever the hash
// boxes show. A mismatch cuts the first part back and deletes no part.
TEST_F(JoinChecksums, AppendModeChecksTheJoinedFirstPartAsANewOutput) {
    struct Case {
        const char* name;
        std::string file, content;
        bool crcBox;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"its CRC-32 right", "x.sfv", "x " + crcOf(joined), false, true},
        {"its CRC-32 wrong", "x.sfv", "x " + wrong, false, false},
        {"its CRC-32 wrong, the CRC box on", "x.sfv", "x " + wrong, true, false},
        {"its MD5 right, the MD5 box off", "x.md5", md5Of(joined) + "  x", false, true},
        {"its MD5 wrong, the MD5 box off", "x.md5", md5Of(partB) + "  x", false, false},
        // The SHA digests come from no hash box: the first part's own bytes are read again for them.
        {"its SHA-256 right", "SHA256SUMS", sha256Of(joined) + "  x", false, true},
        {"its SHA-256 wrong", "SHA256SUMS", sha256Of(partB + partC) + "  x", false, false},
        {"its SHA-1 wrong", "x.sha1", "SHA1 (x) = " + wrongSha1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        write(c.file, c.content);
        window.options.appendToFirst = true;
        window.options.hashDisabled = !c.crcBox;
        window.options.computeCrc32 = c.crcBox;
        window.options.deletePartsWhenDone = true;
        window.options.useRecycleBin = false;
        window.options.openOutputWhenDone = true;
        runJoin(state);
        EXPECT_EQ(read("x.001"), c.matches ? joined : partA);
        EXPECT_EQ(
            window.callsStartingWith(L"status"),
            std::vector<std::wstring>{c.matches ? L"status blue timed: Files joined successfully! Checksums match."
                                                : L"status red timed: x does not match its checksum! First file "
                                                  L"restored."});
        EXPECT_EQ(fs::exists(folder / "x.002") && fs::exists(folder / "x.003"), !c.matches);
        EXPECT_EQ(window.callsStartingWith(L"shellOpen").size(), c.matches ? 1u : 0u);
        EXPECT_EQ(window.md5Text, L"");
    }
}

TEST_F(JoinChecksums, AppendModeChecksTheFirstPartsOwnShaDigests) {
    write("SHA256SUMS", sha256Of(partA) + "  x.001\n" + sha256Of(partC) + "  x.003");
    write("SHA1SUMS", "SHA1 (x.001) = " + sha1Of(partA) + "\nSHA1 (x.002) = " + wrongSha1);
    window.options.appendToFirst = true;
    runJoin(state);
    // A part that does not match cuts the first part back to its own content.
    EXPECT_EQ(read("x.001"), partA);
    EXPECT_EQ(statuses(), (std::vector<PartStatus>{Good, Bad, Good}));
}

TEST_F(JoinChecksums, ANewJoinForgetsEarlierResults) {
    write("x.sfv", "x.001 " + wrong + "\nx.002 " + crcOf(partB));
    runJoin(state);
    ASSERT_EQ(statuses(), (std::vector<PartStatus>{Bad, Good, Ok}));
    fs::remove(folder / "x.sfv");
    window.calls.clear();
    runJoin(state);
    EXPECT_EQ(statuses(), (std::vector<PartStatus>{Ok, Ok, Ok}));
    EXPECT_EQ(entryAt(parts, 0)->checksumNote, L"");
    EXPECT_EQ(window.callsStartingWith(L"status"),
              std::vector<std::wstring>{L"status blue untimed: Files joined successfully!"});
}

TEST_F(JoinChecksums, AStoppedJoinShowsNoVerdict) {
    write("x.sfv", "x.001 " + wrong);
    window.onProgress = [&](std::uint32_t) { state.stopRequested = true; };
    runJoin(state);
    EXPECT_EQ(statuses(), (std::vector<PartStatus>{Ok, Ok, Ok}));
    EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{});
    EXPECT_TRUE(window.called(L"resetStatus"));
}

}  // namespace
