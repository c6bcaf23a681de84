// Joins with a recovery set made by the par2 program next to the parts, describing the parts or the
// joined file: every slice checked in the copy pass, damaged parts named with their damaged slices,
// and the damaged input slices recorded for repair.
#include "join_engine.h"
#include "par2_test_sets.h"
#include "part_checksums.h"
#include "joined_set_fixture.h"
#include "recording_window.h"
#include "recovery_set_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

namespace fs = std::filesystem;
using par2_test::flipByte;

constexpr PartStatus Ok = PartStatus::Ok;
constexpr PartStatus Good = PartStatus::ChecksumOk;
constexpr PartStatus Bad = PartStatus::ChecksumBad;
constexpr PartStatus Repaired = PartStatus::Repaired;

// Three parts of 40000, 50001 and 7 bytes unless told otherwise; slices of 4096 bytes give 10, 13 and 1 slices.
class JoinPar2 : public ::testing::Test {
public:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the par2 program that makes these sets runs only natively";
#else
        if (!par2_test::par2Installed()) GTEST_SKIP() << "no par2 program (tools/install-deps)";
#endif
    }
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
    }
    void prepare(const std::vector<std::size_t>& sizes = {40000, 50001, 7}) {
        TearDown();
        folder = par2_test::freshFolder("join_par2_");
        joinThroughRecordingWindow(window, parts, state, (folder / "movie.mkv").wstring());
        std::mt19937 random(11);
        joined.clear();
        for (std::size_t part = 0; part < sizes.size(); ++part) {
            std::string bytes(sizes[part], '\0');
            for (char& c : bytes) c = static_cast<char>(random());
            joined += bytes;
            const std::string name = "movie.mkv.00" + std::to_string(part + 1);
            std::ofstream(folder / name, std::ios::binary) << bytes;
            JoinOptions manual;
            manual.autoSort = false;
            insertPart(parts, (folder / name).wstring(), bytes.size(), PartStatus::Ok, InsertAtEnd, manual);
        }
        std::ofstream(folder / "movie.mkv.whole", std::ios::binary) << joined;
    }
    bool par2(const std::string& arguments) {
        const std::string command =
            "cd '" + folder.string() + "' && par2 create -q -q " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<PartStatus> statuses() const { return listedStatuses(parts); }

    fs::path folder;
    std::string joined;
    PartList parts;
    RecordingWindow window;
    JoinState state;
};

TEST_F(JoinPar2, EverySliceCheckedInTheCopyPass) {
    const std::string parts3 = "movie.mkv.001 movie.mkv.002 movie.mkv.003";
    const std::wstring match = L"status blue timed: Files joined successfully! Checksums match.";
    struct Case {
        const char* name;
        std::string create;  // par2 create's arguments
        std::function<void(const fs::path&)> damage;
        std::vector<PartStatus> statuses;
        std::wstring statusLine;
    };
    const auto none = [](const fs::path&) {};
    const std::vector<Case> cases = {
        {"the parts, default slices", "parts.par2 " + parts3, none, {Good, Good, Good}, match},
        {"the parts, 4096-byte slices and 10 % recovery",
         "-s4096 -r10 parts.par2 " + parts3,
         none,
         {Good, Good, Good},
         match},
        {"a flipped byte in the second part",
         "-s4096 -c3 parts.par2 " + parts3,
         [](const fs::path& f) { flipByte(f / "movie.mkv.002", 20000); },
         {Good, Repaired, Good},
         L"status blue timed: Files joined and repaired (1 slice rebuilt)."},
        {"the first part cut to 10000 bytes: the slice it ends in and the 7 after it",
         "-s4096 -c3 parts.par2 " + parts3,
         [](const fs::path& f) { fs::resize_file(f / "movie.mkv.001", 10000); },
         {Bad, Good, Good},
         L"status red timed: Cannot repair: 5 more recovery slices needed!"},
        {"the last part one byte longer",
         "-s4096 -c3 parts.par2 " + parts3,
         [](const fs::path& f) { std::ofstream(f / "movie.mkv.003", std::ios::app | std::ios::binary) << 'x'; },
         {Good, Good, Repaired},
         L"status blue timed: Files joined and repaired (1 slice rebuilt)."},
        {"the joined file described", "-s4096 -c2 movie.mkv.par2 movie.mkv", none, {Ok, Ok, Ok}, match},
        {"the joined file described, a part damaged",
         "-s4096 -c2 movie.mkv.par2 movie.mkv",
         [](const fs::path& f) {
             flipByte(f / "movie.mkv.001", 5);
             flipByte(f / "movie.mkv.003", 6);
         },
         {Ok, Ok, Ok},
         L"status blue timed: Files joined and repaired (2 slices rebuilt)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        // The joined file's set is made from a copy under the output's name, which the join replaces.
        const bool whole = c.create.find("movie.mkv.par2") != std::string::npos;
        if (whole) fs::copy_file(folder / "movie.mkv.whole", folder / "movie.mkv");
        ASSERT_TRUE(par2(c.create));
        if (whole) fs::remove(folder / "movie.mkv");
        c.damage(folder);
        runJoin(state);
        EXPECT_EQ(statuses(), c.statuses);
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        // A repaired output is the original; one that cannot be repaired stands as a mismatch does.
        if (c.statusLine.find(L"repaired") != std::wstring::npos) {
            EXPECT_TRUE(read("movie.mkv") == joined);
        }
        EXPECT_FALSE(fs::exists(folder / "movie.mkv.partial"));
    }
}

}  // namespace

namespace {

// A part missing from the list (a gap in the numbers) is rebuilt in its place when the set
// describes it and holds enough recovery slices; one recovery slice short, the join says so.
TEST_F(JoinPar2, APartMissingFromTheListIsRebuiltInItsPlace) {
    struct Case {
        const char* name;
        const char* create;
        std::wstring statusLine;
    };
    // The second part has 13 slices of 4096 bytes.
    const Case cases[] = {
        {"thirteen recovery slices", "-s4096 -c13 parts.par2 movie.mkv.001 movie.mkv.002 movie.mkv.003",
         L"status blue timed: Files joined and repaired (13 slices rebuilt)."},
        {"twelve recovery slices", "-s4096 -c12 parts.par2 movie.mkv.001 movie.mkv.002 movie.mkv.003",
         L"status red timed: Cannot repair: 1 more recovery slice needed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        ASSERT_TRUE(par2(c.create));
        fs::remove(folder / "movie.mkv.002");
        removeAt(parts, 1);
        runJoin(state);
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        if (c.statusLine.find(L"repaired") != std::wstring::npos) {
            EXPECT_TRUE(read("movie.mkv") == joined);
        }
        EXPECT_FALSE(fs::exists(folder / "movie.mkv.partial"));
    }
}

// The second part's 196 slices of 256 bytes rebuilt: after the copy, the progress bar and the taskbar
// button follow the solve from near 0 up to 1000 again; Stop pressed during the solve ends the join
// there, with nothing under the output's name and the parts as they were.
TEST_F(JoinPar2, TheSolveShowsItsProgressAndStops) {
    struct Case {
        const char* name;
        bool stopInSolve;
    };
    const Case cases[] = {{"solved", false}, {"stopped while solving", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        ASSERT_TRUE(par2("-t1 -s256 -c200 parts.par2 movie.mkv.001 movie.mkv.002 movie.mkv.003"));
        fs::remove(folder / "movie.mkv.002");
        removeAt(parts, 1);
        std::size_t solveStart = 0;
        window.onProgress = [&](std::uint32_t permille) {
            const std::size_t shown = window.progress.size();
            if (solveStart == 0 && shown >= 2 && permille < window.progress[shown - 2]) solveStart = shown - 1;
            if (c.stopInSolve && solveStart != 0 && permille >= 300) state.stopRequested = true;
        };
        runJoin(state);
        ASSERT_NE(solveStart, 0u) << "no progress after the copy's: " << ::testing::PrintToString(window.progress)
                                  << " " << ::testing::PrintToString(window.calls);
        const std::vector<std::uint32_t> solve(window.progress.begin() + static_cast<std::ptrdiff_t>(solveStart),
                                               window.progress.end());
        EXPECT_EQ(window.progress[solveStart - 1], 1000u);
        EXPECT_LT(solve.front(), 100u);
        EXPECT_GT(solve.size(), 20u);
        EXPECT_TRUE(std::is_sorted(solve.begin(), solve.end()));
        ASSERT_GE(window.taskbarValues.size(), solve.size());
        EXPECT_TRUE(std::equal(solve.begin(), solve.end(),
                               window.taskbarValues.end() - static_cast<std::ptrdiff_t>(solve.size())));
        if (c.stopInSolve) {
            EXPECT_LT(solve.back(), 1000u);
            EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{});
            EXPECT_TRUE(window.called(L"resetStatus"));
            EXPECT_FALSE(fs::exists(folder / "movie.mkv"));
        } else {
            EXPECT_EQ(solve.back(), 1000u);
            EXPECT_EQ(window.callsStartingWith(L"status"),
                      std::vector<std::wstring>{L"status blue timed: Files joined and repaired (196 slices rebuilt)."});
            EXPECT_TRUE(read("movie.mkv") == joined);
        }
        EXPECT_FALSE(fs::exists(folder / "movie.mkv.partial"));
        EXPECT_FALSE(fs::exists(folder / "movie.mkv.002"));
        EXPECT_EQ(read("movie.mkv.001"), joined.substr(0, 40000));
    }
}

}  // namespace

namespace {

// A set of the joined file with a middle part missing or cut short: every slice after the gap has
// moved, and is found where it now lies; only the slices that held lost bytes are rebuilt.
TEST_F(JoinPar2, SlicesMovedByAGapAreFoundAndOnlyTheLostRebuilt) {
    // Four parts; the joined file's 35 slices of 4096 bytes. movie.mkv.002 holds [40000, 90001), which
    // slices 9 to 21 touch; slices 22 to 34 lie in .003 and .004, some across their boundary.
    struct Case {
        const char* name;
        std::function<void(const fs::path&, PartList&)> damage;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"the middle part missing",
         [](const fs::path& f, PartList& list) {
             fs::remove(f / "movie.mkv.002");
             removeAt(list, 1);
         },
         L"status blue timed: Files joined and repaired (13 slices rebuilt)."},
        // [70000, 90001) lost: slices 17 to 21.
        {"the middle part cut short", [](const fs::path& f, PartList&) { fs::resize_file(f / "movie.mkv.002", 30000); },
         L"status blue timed: Files joined and repaired (5 slices rebuilt)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare({40000, 50001, 30000, 20011});
        fs::copy_file(folder / "movie.mkv.whole", folder / "movie.mkv");
        ASSERT_TRUE(par2("-s4096 -c13 -n1 movie.mkv.par2 movie.mkv"));
        fs::remove(folder / "movie.mkv");
        c.damage(folder, parts);
        runJoin(state);
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        EXPECT_TRUE(read("movie.mkv") == joined);
        EXPECT_FALSE(fs::exists(folder / "movie.mkv.partial"));
    }
}

// The small set made once by par2 and kept in the source, so that these cases run under Wine too:
// five parts p.avi.001 to .005, 24 slices of 200 bytes, three recovery slices.
class JoinCommittedSet : public ::testing::Test {
public:
    void SetUp() override {
        folder = par2_test::freshFolder("join_committed_set_");
        joinThroughRecordingWindow(window, parts, state, (folder / "p.avi").wstring());
        for (int number = 1; number <= 5; ++number) {
            const std::string bytes = recovery_fixture::part(number);
            joined += bytes;
            const fs::path path = folder / ("p.avi.00" + std::to_string(number));
            std::ofstream(path, std::ios::binary) << bytes;
            JoinOptions manual;
            manual.autoSort = false;
            insertPart(parts, path.wstring(), bytes.size(), PartStatus::Ok, InsertAtEnd, manual);
        }
        std::ofstream(folder / "p.avi.par2", std::ios::binary)
            .write(reinterpret_cast<const char*>(recovery_fixture::indexVolume), sizeof recovery_fixture::indexVolume);
        std::ofstream(folder / "p.avi.vol0+3.par2", std::ios::binary)
            .write(reinterpret_cast<const char*>(recovery_fixture::recoveryVolume),
                   sizeof recovery_fixture::recoveryVolume);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::vector<PartStatus> statuses() const { return listedStatuses(parts); }

    fs::path folder;
    std::string joined;
    PartList parts;
    RecordingWindow window;
    JoinState state;
};

TEST_F(JoinCommittedSet, DamagedSlicesAreRebuiltWhileRecoverySlicesLast) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::uint64_t>> flips;  // part number, byte
        std::vector<PartStatus> statuses;
        std::wstring statusLine;
    };
    const Case cases[] = {
        {"nothing damaged",
         {},
         {Good, Good, Good, Good, Good},
         L"status blue timed: Files joined successfully! Checksums match."},
        {"one slice of the third part",
         {{3, 500}},
         {Good, Good, Repaired, Good, Good},
         L"status blue timed: Files joined and repaired (1 slice rebuilt)."},
        {"the first slice and the short last one",
         {{1, 5}, {5, 650}},
         {Repaired, Good, Good, Good, Repaired},
         L"status blue timed: Files joined and repaired (2 slices rebuilt)."},
        {"three slices, as many as the recovery slices",
         {{2, 0}, {2, 999}, {4, 400}},
         {Good, Repaired, Good, Repaired, Good},
         L"status blue timed: Files joined and repaired (3 slices rebuilt)."},
        {"four slices",
         {{1, 0}, {1, 300}, {1, 600}, {2, 10}},
         {Bad, Bad, Good, Good, Good},
         L"status red timed: Cannot repair: 1 more recovery slice needed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [number, at] : c.flips) flipByte(folder / ("p.avi.00" + std::to_string(number)), at);
        window.calls.clear();
        runJoin(state);
        EXPECT_EQ(statuses(), c.statuses);
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        if (c.statusLine.find(L"red") == std::wstring::npos) {
            std::ifstream in(folder / "p.avi", std::ios::binary);
            EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == joined);
        }
        EXPECT_FALSE(fs::exists(folder / "p.avi.partial"));
        // The parts go back as they were for the next case, and the output goes.
        for (const auto& [number, at] : c.flips) flipByte(folder / ("p.avi.00" + std::to_string(number)), at);
        fs::remove(folder / "p.avi");
        for (PartNode* node = parts.first; node; node = node->next) node->entry.status = PartStatus::Ok;
    }
}

// The joined file's set kept in the source (24 slices of 200 bytes over p.avi, five recovery
// slices): the slices a gap moved are found where they lie, here and under Wine.
TEST_F(JoinCommittedSet, SlicesMovedByAGapInTheJoinedFileAreFound) {
    fs::remove(folder / "p.avi.par2");
    fs::remove(folder / "p.avi.vol0+3.par2");
    std::ofstream(folder / "p.avi.par2", std::ios::binary)
        .write(reinterpret_cast<const char*>(recovery_fixture::joinedIndexVolume),
               sizeof recovery_fixture::joinedIndexVolume);
    std::ofstream(folder / "p.avi.vol0+5.par2", std::ios::binary)
        .write(reinterpret_cast<const char*>(recovery_fixture::joinedRecoveryVolume),
               sizeof recovery_fixture::joinedRecoveryVolume);
    struct Case {
        const char* name;
        int part;
        std::size_t kept;  // bytes of that part left; 0: missing from the list
        std::wstring statusLine;
    };
    // Of p.avi.003, [2650, 3000) is lost: slices 13 and 14; p.avi.002 held slices 5 to 9.
    const Case cases[] = {
        {"the third part cut to 650 bytes", 3, 650,
         L"status blue timed: Files joined and repaired (2 slices rebuilt)."},
        {"the second part missing", 2, 0, L"status blue timed: Files joined and repaired (5 slices rebuilt)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path damaged = folder / ("p.avi.00" + std::to_string(c.part));
        if (c.kept > 0) {
            fs::resize_file(damaged, c.kept);
        } else {
            fs::remove(damaged);
            removeAt(parts, c.part - 1);
        }
        window.calls.clear();
        runJoin(state);
        EXPECT_EQ(window.callsStartingWith(L"status"), std::vector<std::wstring>{c.statusLine});
        {
            std::ifstream in(folder / "p.avi", std::ios::binary);
            EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == joined);
        }
        EXPECT_FALSE(fs::exists(folder / "p.avi.partial"));
        // The part goes back as it was for the next case, and the output goes.
        std::ofstream(damaged, std::ios::binary) << recovery_fixture::part(c.part);
        fs::remove(folder / "p.avi");
    }
}

}  // namespace
