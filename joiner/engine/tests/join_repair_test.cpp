// The join's repair stage on sets made by the system's par2 program: the output as the copy pass
// leaves it (the parts on disk one after another) is repaired into the original bytes, whether a
// byte was flipped, a part cut short or a part missing, for sets of the parts and of the joined
// file; the parts on disk stay as they were; too little recovery data says how much more is needed.
#include "join_repair.h"
#include "par2_test_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace par2_test;

TEST(JoinRepair, StatusTexts) {
    EXPECT_EQ(moreRecoveryNeededText(1), L"Cannot repair: 1 more recovery slice needed!");
    EXPECT_EQ(moreRecoveryNeededText(3), L"Cannot repair: 3 more recovery slices needed!");
}

// Where the output's regions come from: the output itself, the listed parts, and set files the list
// lacks placed among the parts by their numbers.
TEST(JoinRepair, RegionsOfAJoin) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::uint64_t>> setFiles;  // name, length, in the set's order
        std::vector<std::wstring> listed;
        std::vector<std::uint64_t> copied;
        bool found;
        // Per region in output order: set file, output start, source (empty: missing), copied at.
        std::vector<std::tuple<std::size_t, std::uint64_t, std::wstring, std::uint64_t>> regions;
    };
    const std::wstring folder = L"/in/";
    const Case cases[] = {
        {"the set describes the output",
         {{"other.txt", 5}, {"MOVIE.MKV", 300}},
         {L"movie.mkv.001", L"movie.mkv.002"},
         {100, 150},
         true,
         {{1, 0, L"/out/movie.mkv.partial", 0}}},
        {"the set describes the parts",
         {{"movie.mkv.002", 100}, {"movie.mkv.001", 100}, {"movie.mkv.003", 40}},
         {L"movie.mkv.001", L"movie.mkv.002", L"movie.mkv.003"},
         {100, 90, 40},
         true,
         {{1, 0, folder + L"movie.mkv.001", 0},
          {0, 100, folder + L"movie.mkv.002", 100},
          {2, 200, folder + L"movie.mkv.003", 190}}},
        {"a part missing from the list takes its place by number",
         {{"movie.mkv.001", 100},
          {"movie.mkv.002", 100},
          {"movie.mkv.003", 100},
          {"movie.mkv.004", 7},
          {"readme.txt", 3}},
         {L"movie.mkv.001", L"movie.mkv.002", L"movie.mkv.004"},
         {100, 100, 7},
         true,
         {{0, 0, folder + L"movie.mkv.001", 0},
          {1, 100, folder + L"movie.mkv.002", 100},
          {2, 200, L"", 0},
          {3, 300, folder + L"movie.mkv.004", 200}}},
        {"a listed part the set does not describe",
         {{"movie.mkv.001", 100}},
         {L"movie.mkv.001", L"movie.mkv.002"},
         {100, 100},
         false,
         {}},
        {"a set of other files", {{"readme.txt", 3}}, {L"movie.mkv.001", L"movie.mkv.002"}, {100, 100}, false, {}},
        {"parts named otherwise than the output are placed by their own numbers",
         {{"film.mkv.001", 100}, {"film.mkv.002", 100}, {"film.mkv.003", 50}},
         {L"film.mkv.001", L"film.mkv.003"},
         {100, 50},
         true,
         {{0, 0, folder + L"film.mkv.001", 0}, {1, 100, L"", 0}, {2, 200, folder + L"film.mkv.003", 100}}},
        {"a file of the set that is no part is not placed",
         {{"movie.nfo", 10}, {"movie.mkv.001", 100}, {"movie.mkv.002", 100}},
         {L"movie.mkv.001", L"movie.mkv.002"},
         {100, 100},
         true,
         {{1, 0, folder + L"movie.mkv.001", 0}, {2, 100, folder + L"movie.mkv.002", 100}}},
    };
    for (const Case& c : cases) {
        Par2Set set;
        set.sliceSize = 64;
        for (const auto& [name, length] : c.setFiles) {
            Par2File file;
            file.described = true;
            file.name = name;
            file.length = length;
            set.files.push_back(file);
        }
        PartList parts;
        JoinOptions manual;
        manual.autoSort = false;
        for (const std::wstring& name : c.listed)
            insertPart(parts, folder + name, 100, PartStatus::Ok, InsertAtEnd, manual);
        std::vector<std::wstring> paths;
        for (const PartNode* node = parts.first; node; node = node->next) paths.push_back(node->entry.path);
        Par2Checks checks;
        checks.set = set;
        matchPar2Files(checks, paths, L"/out/movie.mkv", false, {});
        std::vector<RepairRegion> regions;
        EXPECT_EQ(joinRepairRegions(checks, parts, L"/out/movie.mkv.partial", 300, c.copied, regions), c.found)
            << c.name;
        if (!c.found) continue;
        ASSERT_EQ(regions.size(), c.regions.size()) << c.name;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const auto& [file, start, source, copiedAt] = c.regions[i];
            EXPECT_EQ(regions[i].file, file) << c.name << " " << i;
            EXPECT_EQ(regions[i].outputStart, start) << c.name << " " << i;
            EXPECT_EQ(regions[i].source, source) << c.name << " " << i;
            EXPECT_EQ(regions[i].copiedAt, copiedAt) << c.name << " " << i;
        }
    }
}

enum class Damage { FlipByte, Truncate, Remove };

struct RepairCase {
    const char* name;
    bool setOfParts;  // else the set describes the joined file
    std::vector<std::size_t> partLengths;
    std::string options;
    Damage damage;
    std::size_t part;
    std::size_t at;
    RepairEnd end;
    bool inPlace;
    std::size_t moreNeeded;
};

const RepairCase repairCases[] = {
    {"parts, a flipped byte",
     true,
     {30000, 30000, 30000},
     "-s4096 -c4",
     Damage::FlipByte,
     1,
     12345,
     RepairEnd::Repaired,
     true,
     0},
    {"parts, a part missing",
     true,
     {30000, 30000, 30000, 7777},
     "-s4096 -c10",
     Damage::Remove,
     2,
     0,
     RepairEnd::Repaired,
     false,
     0},
    {"parts, a part cut short",
     true,
     {30000, 30000, 30000},
     "-r20",
     Damage::Truncate,
     0,
     29000,
     RepairEnd::Repaired,
     false,
     0},
    {"parts, one recovery slice short",
     true,
     {30000, 30000, 30000},
     "-s4096 -c7",
     Damage::Remove,
     1,
     0,
     RepairEnd::TooFew,
     false,
     1},
    {"joined file, a flipped byte in the last part",
     false,
     {40000, 40000, 1234},
     "",
     Damage::FlipByte,
     2,
     1000,
     RepairEnd::Repaired,
     true,
     0},
    {"joined file, two slices short",
     false,
     {40000, 40000},
     "-s4096 -c1",
     Damage::Truncate,
     1,
     30000,
     RepairEnd::TooFew,
     false,
     2},
};

TEST(JoinRepair, RepairsTheOutputFromTheSet) {
#ifdef _WIN32
    GTEST_SKIP() << "par2 makes the sets in the native build only";
#else
    if (!par2Installed()) GTEST_SKIP() << "par2 is not installed (tools/install-deps)";
    std::uint32_t seed = 40;
    for (const RepairCase& c : repairCases) {
        const fs::path folder = freshFolder("join_repair_");
        std::vector<Bytes> originals;
        Bytes joined;
        std::vector<std::string> names;
        for (std::size_t p = 0; p < c.partLengths.size(); ++p) {
            originals.push_back(noise(c.partLengths[p], seed++));
            joined.insert(joined.end(), originals.back().begin(), originals.back().end());
            names.push_back(partName(p));
            writeWhole(folder / names.back(), originals.back());
        }
        if (c.setOfParts) {
            ASSERT_TRUE(makeSet(folder, c.options, names)) << c.name;
        } else {
            writeWhole(folder / "movie.mkv", joined);
            ASSERT_TRUE(makeSet(folder, c.options, {"movie.mkv"})) << c.name;
            fs::remove(folder / "movie.mkv");
        }
        const Par2Set set = readTestSet(folder);
        ASSERT_TRUE(set.found) << c.name;

        Bytes damaged = originals[c.part];
        if (c.damage == Damage::FlipByte) damaged[c.at] ^= 0x08;
        if (c.damage == Damage::Truncate) damaged.resize(c.at);
        if (c.damage == Damage::Remove) {
            fs::remove(folder / names[c.part]);
        } else {
            writeWhole(folder / names[c.part], damaged);
        }

        // The output as the copy pass writes it: the parts there, one after another.
        Bytes copied;
        std::vector<std::uint64_t> copiedAt, onDisk;
        for (std::size_t p = 0; p < names.size(); ++p) {
            const Bytes part = fs::exists(folder / names[p]) ? readWhole(folder / names[p]) : Bytes();
            copiedAt.push_back(copied.size());
            onDisk.push_back(part.size());
            copied.insert(copied.end(), part.begin(), part.end());
        }
        const fs::path outputPath = folder / "movie.mkv.partial";
        writeWhole(outputPath, copied);

        RepairJob job;
        job.set = &set;
        job.outputPath = outputPath.wstring();
        job.threads = 2;
        std::uint64_t firstSlice = 0, described = 0;
        for (std::size_t f = 0; f < set.files.size(); ++f) {
            const Par2File& file = set.files[f];
            const std::size_t count = static_cast<std::size_t>((file.length + set.sliceSize - 1) / set.sliceSize);
            RepairRegion region;
            region.file = f;
            if (c.setOfParts) {
                const std::size_t p =
                    static_cast<std::size_t>(std::find(names.begin(), names.end(), file.name) - names.begin());
                ASSERT_LT(p, names.size()) << c.name;
                region.outputStart = 0;
                for (std::size_t q = 0; q < p; ++q) region.outputStart += c.partLengths[q];
                region.source =
                    onDisk[p] == 0 && p == c.part && c.damage == Damage::Remove ? L"" : (folder / names[p]).wstring();
                region.sourceLength = onDisk[p];
                region.copiedAt = copiedAt[p];
            } else {
                region.source = job.outputPath;
                region.sourceLength = copied.size();
            }
            job.regions.push_back(region);
            // Damaged slices, as the copy pass finds them: where the bytes there differ.
            for (std::size_t s = 0; s < count; ++s) {
                const std::uint64_t from = s * set.sliceSize,
                                    to = std::min<std::uint64_t>(from + set.sliceSize, file.length);
                const Bytes& truth = c.setOfParts
                                         ? originals[static_cast<std::size_t>(
                                               std::find(names.begin(), names.end(), file.name) - names.begin())]
                                         : joined;
                const std::uint64_t base = c.setOfParts ? region.copiedAt : 0;
                bool good = region.sourceLength >= to;
                for (std::uint64_t i = from; good && i < to; ++i) good = copied[base + i] == truth[i];
                if (!good) job.damaged.push_back(static_cast<std::uint32_t>(firstSlice + s));
            }
            firstSlice += count;
            described += file.length;
        }
        std::sort(job.regions.begin(), job.regions.end(),
                  [](const RepairRegion& a, const RepairRegion& b) { return a.outputStart < b.outputStart; });
        ASSERT_FALSE(job.damaged.empty()) << c.name;
        EXPECT_EQ(outputInDescribedLayout(job), c.inPlace) << c.name;

        job.output = job.files->openForReadWrite(job.outputPath);
        ASSERT_NE(job.output, InvalidFile) << c.name;
        const RepairOutcome outcome = repairOutput(job);
        job.files->close(job.output);
        EXPECT_EQ(outcome.end, c.end) << c.name;
        if (c.end == RepairEnd::Repaired) {
            EXPECT_EQ(outcome.rebuilt, job.damaged.size()) << c.name;
            EXPECT_TRUE(readWhole(outputPath) == joined) << c.name;
        } else {
            EXPECT_EQ(outcome.moreNeeded, c.moreNeeded) << c.name;
        }
        // The parts stay exactly as they were.
        for (std::size_t p = 0; p < names.size(); ++p) {
            if (p == c.part && c.damage == Damage::Remove) {
                EXPECT_FALSE(fs::exists(folder / names[p])) << c.name;
            } else {
                EXPECT_TRUE(readWhole(folder / names[p]) == (p == c.part ? damaged : originals[p]))
                    << c.name << " " << p;
            }
        }
        fs::remove_all(folder);
    }
#endif
}

}  // namespace
