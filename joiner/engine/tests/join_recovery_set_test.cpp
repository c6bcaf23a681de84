// Joins with a recovery set as downloads leave them: a repair that cannot be done, a typed output
// name, a crafted set describing far more than the parts, unrelated volumes in the folder, files of
// the set that are no parts, a renamed part and a stale set. The join ends whole, or plainly not,
// and loses nothing.
#include "hashes.h"
#include "join_engine.h"
#include "par2_test_sets.h"
#include "part_checksums.h"
#include "recording_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using par2_test::Bytes;
using par2_test::flipByte;

constexpr PartStatus Ok = PartStatus::Ok;
constexpr PartStatus Good = PartStatus::ChecksumOk;
constexpr PartStatus Repaired = PartStatus::Repaired;

const std::wstring Match = L"status blue timed: Files joined successfully! Checksums match.";

std::wstring rebuilt(int slices) {
    return L"status blue timed: Files joined and repaired (" + std::to_wstring(slices) +
           (slices == 1 ? L" slice rebuilt)." : L" slices rebuilt).");
}

// A folder of parts (three of 20,000 bytes unless told), the join's window and state.
class JoinWithRecoverySet : public ::testing::Test {
public:
    void SetUp() override { prepare(); }
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
    }
    bool needsPar2() {
#ifdef _WIN32
        return false;
#else
        return par2_test::par2Installed();
#endif
    }
    void prepare(const std::vector<std::string>& names = {"movie.mkv.001", "movie.mkv.002", "movie.mkv.003"},
                 std::size_t size = 20000, std::uint32_t seed = 5) {
        TearDown();
        folder = par2_test::freshFolder("join_recovery_set_");
        joinThroughRecordingWindow(window, parts, state, (folder / "movie.mkv").wstring());
        window.options.useRecycleBin = false;
        joined.clear();
        partNames = names;
        for (const std::string& name : names) {
            const Bytes bytes = par2_test::noise(size, seed++);
            joined.insert(joined.end(), bytes.begin(), bytes.end());
            par2_test::writeWhole(folder / name, bytes);
            list(name);
        }
    }
    void list(const std::string& name) {
        JoinOptions manual;
        manual.autoSort = false;
        insertPart(parts, (folder / name).wstring(), fs::file_size(folder / name), PartStatus::Ok, InsertAtEnd, manual);
    }
    // par2 create over the named files, into volumes named after base.
    bool makeSet(const std::string& base, const std::string& options, const std::vector<std::string>& names) {
        std::string command = "cd '" + folder.string() + "' && par2 create -q -q -t1 " + options + " '" + base + "'";
        for (const std::string& name : names) command += " '" + name + "'";
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Takes the part at a list position out of the list and off the disk.
    void lose(std::size_t position) {
        fs::remove(folder / partNames[position]);
        removeAt(parts, static_cast<std::uint32_t>(position));
    }
    Bytes output(const std::string& name = "movie.mkv") const { return par2_test::readWhole(folder / name); }
    std::vector<std::wstring> statusLines() const { return window.callsStartingWith(L"status"); }

    fs::path folder;
    std::vector<std::string> partNames;
    Bytes joined;
    PartList parts;
    RecordingWindow window;
    JoinState state;
};

// Too little recovery data for a missing part: the join ends red, as a mismatch does; the output is
// what the copy pass wrote (no hole in the described layout), a file of its name stays, and no
// after-join action runs, the parts' deletion least of all.
TEST_F(JoinWithRecoverySet, ARepairThatCannotBeDoneIsADamagedJoin) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    struct Case {
        const char* name;
        bool outputExists;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"a new output", false, L"status red timed: Cannot repair: 1 more recovery slice needed!"},
        {"over a file of the output's name", true,
         L"status red untimed: Cannot repair: 1 more recovery slice needed! Joined file kept as movie.mkv.partial."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare({"film.mkv.001", "film.mkv.002", "film.mkv.003"});
        // Five slices of 4096 bytes in each part, four recovery slices.
        ASSERT_TRUE(makeSet("film.mkv.par2", "-s4096 -c4", partNames));
        const Bytes first = par2_test::readWhole(folder / partNames[0]);
        const Bytes third = par2_test::readWhole(folder / partNames[2]);
        lose(1);
        const Bytes earlier = {'o', 'l', 'd'};
        if (c.outputExists) par2_test::writeWhole(folder / "movie.mkv", earlier);
        window.options.deletePartsWhenDone = true;
        window.options.openFolderWhenDone = true;
        runJoin(state);
        EXPECT_EQ(statusLines(), std::vector<std::wstring>{c.statusLine});
        EXPECT_TRUE(fs::exists(folder / partNames[0]));
        EXPECT_TRUE(fs::exists(folder / partNames[2]));
        EXPECT_TRUE(window.callsStartingWith(L"shellOpen").empty());
        Bytes copied = first;
        copied.insert(copied.end(), third.begin(), third.end());
        if (c.outputExists) {
            EXPECT_TRUE(output() == earlier);
            EXPECT_TRUE(output("movie.mkv.partial") == copied);
        } else {
            EXPECT_TRUE(output() == copied);
            EXPECT_FALSE(fs::exists(folder / "movie.mkv.partial"));
        }
    }
}

// A missing part's place comes from the set's names, never from the output's: parts film.mkv.*
// joined into movie.mkv are all there, the missing one rebuilt between the others.
TEST_F(JoinWithRecoverySet, EveryDescribedByteIsPlacedWhateverTheOutputIsCalled) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    struct Case {
        const char* name;
        const char* output;
        std::size_t missing;
    };
    const Case cases[] = {
        {"the middle part, another output name", "movie.mkv", 1},
        {"the last part, another output name", "movie.mkv", 2},
        {"the middle part, the parts' own name", "film.mkv", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare({"film.mkv.001", "film.mkv.002", "film.mkv.003"});
        ASSERT_TRUE(makeSet("film.mkv.par2", "-s4096 -c5", partNames));
        lose(c.missing);
        window.outputPath = (folder / c.output).wstring();
        window.options.deletePartsWhenDone = true;
        runJoin(state);
        EXPECT_EQ(statusLines(), std::vector<std::wstring>{rebuilt(5)});
        EXPECT_TRUE(output(c.output) == joined);
    }
}

// What the files of the fault cases below refuse once the copy pass is over: the temporary output
// reopened for the repair, the recovery volumes, or every write to the reopened output, which then
// reports success and never reaches the disk (a failing drive's cache).
enum class RepairFault { OutputNotReopened, VolumesUnreadable, RebuiltBytesLost };
RepairFault repairFault = RepairFault::OutputNotReopened;
FileHandle reopenedOutput = InvalidFile;

bool isVolume(const std::wstring& path) { return path.size() >= 5 && path.compare(path.size() - 5, 5, L".par2") == 0; }

const FileOps& filesWithRepairFault() {
    static const FileOps files = [] {
        FileOps ops;
        ops.openForReadWrite = [](const std::wstring& path) -> FileHandle {
            if (repairFault == RepairFault::OutputNotReopened) return InvalidFile;
            reopenedOutput = openFileForReadWrite(path);
            return reopenedOutput;
        };
        ops.openForReading = [](const std::wstring& path) -> FileHandle {
            return repairFault == RepairFault::VolumesUnreadable && isVolume(path) ? InvalidFile
                                                                                   : openFileForReading(path);
        };
        ops.write = [](FileHandle file, const void* bytes, std::uint32_t length) -> std::int64_t {
            if (repairFault == RepairFault::RebuiltBytesLost && file == reopenedOutput) return length;
            return writeFileBlock(file, bytes, length);
        };
        return ops;
    }();
    return files;
}

// A repair that fails on the way ends the join saying why: nothing takes the output's name, no
// temporary file stays, and the parts are as they were, the damaged one too.
TEST_F(JoinWithRecoverySet, ARepairThatFailsSaysWhyAndLeavesNoOutput) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    struct Case {
        const char* name;
        RepairFault fault;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"the output cannot be reopened", RepairFault::OutputNotReopened,
         L"status red timed: File write failed! Disk space low?"},
        {"the recovery volumes cannot be read", RepairFault::VolumesUnreadable, L"status red timed: File read failed!"},
        {"the rebuilt bytes never reach the disk", RepairFault::RebuiltBytesLost,
         L"status red timed: Repaired output does not match its checksum!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        ASSERT_TRUE(makeSet("movie.mkv.par2", "-s4096 -c3", partNames));
        flipByte(folder / partNames[1], 5000);
        const Bytes damaged = par2_test::readWhole(folder / partNames[1]);
        repairFault = c.fault;
        reopenedOutput = InvalidFile;
        state.files = &filesWithRepairFault();
        window.options.deletePartsWhenDone = true;
        EXPECT_FALSE(runJoin(state));
        EXPECT_EQ(statusLines(), std::vector<std::wstring>{c.statusLine});
        EXPECT_FALSE(fs::exists(folder / "movie.mkv"));
        EXPECT_FALSE(fs::exists(folder / "movie.mkv.partial"));
        EXPECT_TRUE(par2_test::readWhole(folder / partNames[1]) == damaged);
        const Bytes whole = par2_test::readWhole(folder / partNames[0]);
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), joined.begin()));
        EXPECT_TRUE(fs::exists(folder / partNames[2]));
    }
}

// Packets of a crafted volume: each with its MD5 and the set id of the main packet's body.
Bytes packet(const Par2Hash& setId, const char* type, const Bytes& body) {
    Bytes bytes(64);
    std::memcpy(bytes.data(), "PAR2\0PKT", 8);
    const std::uint64_t length = 64 + body.size();
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::memcpy(bytes.data() + 32, setId.data(), 16);
    std::memcpy(bytes.data() + 48, type, 16);
    bytes.insert(bytes.end(), body.begin(), body.end());
    Md5Context md5;
    md5Begin(md5);
    md5Update(md5, bytes.data() + 32, static_cast<std::uint32_t>(bytes.size() - 32));
    md5Final(md5, bytes.data() + 16);
    return bytes;
}

void putLe(Bytes& bytes, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A set describing the joined file as 1 TiB, in slices of 1 GiB, beside two parts of 1 MiB: the join
// goes on as without it, never writes to that length, and the parts' tooltips say why.
TEST_F(JoinWithRecoverySet, ASetDescribingMoreThanThePartsHoldIsNotUsed) {
    prepare({"movie.mkv.001", "movie.mkv.002"}, 1 << 20);
    constexpr std::uint64_t SliceSize = std::uint64_t{1} << 30;
    constexpr std::uint64_t Claimed = std::uint64_t{1} << 40;
    const Par2Hash fileId = {7, 7, 7};
    Bytes main;
    putLe(main, SliceSize, 8);
    putLe(main, 1, 4);
    main.insert(main.end(), fileId.begin(), fileId.end());
    Par2Hash setId;
    Md5Context md5;
    md5Begin(md5);
    md5Update(md5, main.data(), static_cast<std::uint32_t>(main.size()));
    md5Final(md5, setId.data());
    Bytes description(fileId.begin(), fileId.end());
    description.resize(48, 0);  // whole and first-16 KiB hashes: nothing matches them
    putLe(description, Claimed, 8);
    for (char ch : std::string("movie.mkv\0\0\0", 12)) description.push_back(static_cast<std::uint8_t>(ch));
    Bytes checksums(fileId.begin(), fileId.end());
    checksums.resize(static_cast<std::size_t>(16 + 20 * (Claimed / SliceSize)), 0);
    Bytes volume = packet(setId, "PAR 2.0\0Main\0\0\0\0", main);
    for (const Bytes& more :
         {packet(setId, "PAR 2.0\0FileDesc", description), packet(setId, "PAR 2.0\0IFSC\0\0\0\0", checksums)}) {
        volume.insert(volume.end(), more.begin(), more.end());
    }
    par2_test::writeWhole(folder / "movie.mkv.par2", volume);

    runJoin(state);
    EXPECT_EQ(statusLines(), std::vector<std::wstring>{L"status blue untimed: Files joined successfully!"});
    ASSERT_EQ(fs::file_size(folder / "movie.mkv"), joined.size());
    EXPECT_TRUE(output() == joined);
    EXPECT_EQ(listedStatuses(parts), (std::vector<PartStatus>{Ok, Ok}));
    for (const PartNode* node = parts.first; node; node = node->next) {
        EXPECT_NE(
            node->entry.checksumNote.find(L"describes 1099511627776 bytes, more than these parts can hold; not used"),
            std::wstring::npos)
            << node->entry.checksumNote;
    }
}

// The parts' own set among 300 volumes of another set that sort first: it is still found (by the
// base name, then its set id) and repairs a flipped byte; where it is named after nothing of the
// join, its set id and content still find it.
TEST_F(JoinWithRecoverySet, TheSetsOwnVolumesAreFoundAmongUnrelatedOnes) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    struct Case {
        const char* name;
        const char* setName;
    };
    const Case cases[] = {
        {"named after the parts", "movie.mkv.par2"},
        {"named after nothing of the join", "zz.par2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        par2_test::writeWhole(folder / "other.bin", par2_test::noise(5000, 99));
        ASSERT_TRUE(makeSet("other.par2", "-s1024 -c1 -n1", {"other.bin"}));
        fs::remove(folder / "other.bin");
        const Bytes unrelated = par2_test::readWhole(folder / "other.par2");
        for (int i = 0; i < 300; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "a%03d.par2", i);
            par2_test::writeWhole(folder / name, unrelated);
        }
        ASSERT_TRUE(makeSet(c.setName, "-s4096 -c3", partNames));
        flipByte(folder / partNames[1], 10000);
        runJoin(state);
        EXPECT_EQ(statusLines(), std::vector<std::wstring>{rebuilt(1)});
        EXPECT_TRUE(output() == joined);
        EXPECT_EQ(listedStatuses(parts), (std::vector<PartStatus>{Good, Repaired, Good}));
    }
}

// An .nfo the set also protects is not damage, present or not: checked where a repair needs its
// slices, never rebuilt into the output nor counted against it.
TEST_F(JoinWithRecoverySet, FilesOfTheSetThatAreNoPartsAreNotDamage) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    struct Case {
        const char* name;
        bool nfoThere;
        bool nfoDamaged;
        bool partDamaged;
        std::vector<PartStatus> statuses;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"intact parts, the .nfo there", true, false, false, {Good, Good, Good}, Match},
        {"intact parts, no .nfo", false, false, false, {Good, Good, Good}, Match},
        {"intact parts, a damaged .nfo", true, true, false, {Good, Good, Good}, Match},
        {"a damaged part, the .nfo there", true, false, true, {Good, Repaired, Good}, rebuilt(1)},
        {"a damaged part, no .nfo", false, false, true, {Good, Repaired, Good}, rebuilt(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        par2_test::writeWhole(folder / "movie.nfo", par2_test::noise(3000, 77));
        ASSERT_TRUE(makeSet("movie.mkv.par2", "-s4096 -c3", {partNames[0], partNames[1], partNames[2], "movie.nfo"}));
        if (!c.nfoThere) fs::remove(folder / "movie.nfo");
        if (c.nfoDamaged) flipByte(folder / "movie.nfo", 100);
        if (c.partDamaged) flipByte(folder / partNames[1], 10000);
        runJoin(state);
        EXPECT_EQ(statusLines(), std::vector<std::wstring>{c.statusLine});
        EXPECT_EQ(listedStatuses(parts), c.statuses);
        EXPECT_TRUE(output() == joined);
    }
}

// A part saved as "movie.mkv.002 (1)" is its set file by content (length and first 16 KiB): it is
// checked, and repaired in its place.
TEST_F(JoinWithRecoverySet, APartIsMatchedByContentNotOnlyByName) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    struct Case {
        const char* name;
        bool damaged;
        std::vector<PartStatus> statuses;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"intact", false, {Good, Good, Good}, Match},
        {"a flipped byte in the renamed part", true, {Good, Repaired, Good}, rebuilt(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        ASSERT_TRUE(makeSet("movie.mkv.par2", "-s4096 -c3", partNames));
        fs::rename(folder / partNames[1], folder / "movie.mkv.002 (1)");
        clear(parts);
        for (const char* name : {"movie.mkv.001", "movie.mkv.002 (1)", "movie.mkv.003"}) list(name);
        if (c.damaged) flipByte(folder / "movie.mkv.002 (1)", 17000);
        runJoin(state);
        EXPECT_EQ(statusLines(), std::vector<std::wstring>{c.statusLine});
        EXPECT_EQ(listedStatuses(parts), c.statuses);
        EXPECT_TRUE(output() == joined);
    }
}

// An older set for the same names beside the current one: the one whose files are the parts by
// content wins, whatever the names of either set's volumes.
TEST_F(JoinWithRecoverySet, TheSetThatFitsThePartsWins) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    struct Case {
        const char* name;
        const char* stale;
        const char* current;
    };
    const Case cases[] = {
        {"both named after nothing of the join, the stale one first", "a.par2", "b.par2"},
        {"both named after the parts, the stale one first", "movie.mkv.a.par2", "movie.mkv.b.par2"},
        {"only the stale one named after the parts", "movie.mkv.par2", "current.par2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare({"movie.mkv.001", "movie.mkv.002", "movie.mkv.003"}, 20000, 60);
        const Bytes current = joined;
        std::uint32_t seed = 50;
        for (const std::string& name : partNames) par2_test::writeWhole(folder / name, par2_test::noise(20000, seed++));
        ASSERT_TRUE(makeSet(c.stale, "-s4096 -c3", partNames));
        seed = 60;
        for (const std::string& name : partNames) par2_test::writeWhole(folder / name, par2_test::noise(20000, seed++));
        ASSERT_TRUE(makeSet(c.current, "-s4096 -c3", partNames));
        runJoin(state);
        EXPECT_EQ(statusLines(), std::vector<std::wstring>{Match});
        EXPECT_EQ(listedStatuses(parts), (std::vector<PartStatus>{Good, Good, Good}));
        EXPECT_TRUE(output() == current);
    }
}

// After a repair the CRC-32 and MD5 boxes show the output as written, not the damaged bytes the copy
// pass saw.
TEST_F(JoinWithRecoverySet, ARepairedOutputShowsItsOwnHashes) {
    if (!needsPar2()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
    ASSERT_TRUE(makeSet("movie.mkv.par2", "-s4096 -c3", partNames));
    flipByte(folder / partNames[2], 3);
    window.options.hashDisabled = false;
    window.options.computeCrc32 = true;
    window.options.computeMd5 = true;
    runJoin(state);
    EXPECT_EQ(statusLines(), std::vector<std::wstring>{rebuilt(1)});
    Crc32State crc = crc32Begin();
    crc32Update(crc, joined.data(), static_cast<std::uint32_t>(joined.size()));
    Md5Context md5;
    md5Begin(md5);
    md5Update(md5, joined.data(), static_cast<std::uint32_t>(joined.size()));
    const std::string crcText = crc32Text(crc), md5Text = md5FinalText(md5);
    EXPECT_EQ(window.crcText, std::wstring(crcText.begin(), crcText.end()));
    EXPECT_EQ(window.md5Text, std::wstring(md5Text.begin(), md5Text.end()));
}

}  // namespace
