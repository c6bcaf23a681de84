// The arithmetic against recovery sets made by the system's par2 program: files are damaged,
// truncated or removed, their lost slices rebuilt from the set's recovery slices and the files
// that hold them, and the result compared with the original byte for byte. Native only: the
// Windows build has no par2 to make the sets.
#include "par2_test_sets.h"
#include "slice_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace par2_test;

enum class Damage { FlipByte, Truncate, Remove, FlipEverySliceOfOneFile };

struct SetCase {
    const char* name;
    std::vector<std::size_t> fileLengths;  // one file: the set describes a joined file; more: the parts
    std::string options;                   // for par2 create
    Damage damage;
    std::size_t damagedFile;
    std::uint64_t damageAt;  // the byte flipped, or where the file is cut
    bool recoverable;
    std::size_t moreNeeded;
};

const SetCase setCases[] = {
    {"joined file, default options, a flipped byte", {200003}, "", Damage::FlipByte, 0, 100000, true, 0},
    {"joined file, -s/-r, truncated", {300000}, "-s8192 -r20", Damage::Truncate, 0, 260000, true, 0},
    {"parts, -s/-c, one part missing", {40000, 40000, 40000, 23456}, "-s4096 -c12", Damage::Remove, 2, 0, true, 0},
    {"parts, default options, a flipped byte in the last part",
     {70000, 70000, 33333},
     "",
     Damage::FlipByte,
     2,
     33332,
     true,
     0},
    {"parts, recovery slices from exponent 7", {50000, 50000}, "-s2048 -f7 -c6", Damage::Truncate, 1, 40000, true, 0},
    {"parts, one recovery slice short", {40000, 40000, 40000}, "-s4096 -c9", Damage::Remove, 1, 0, false, 1},
    {"joined file, every slice damaged, fourteen short",
     {65536},
     "-s4096 -c2",
     Damage::FlipEverySliceOfOneFile,
     0,
     0,
     false,
     14},
};

TEST(Par2Rebuild, RebuildsWhatThePar2ProgramProtects) {
#ifdef _WIN32
    GTEST_SKIP() << "par2 makes the sets in the native build only";
#else
    if (!par2Installed()) GTEST_SKIP() << "par2 is not installed (tools/install-deps)";
    std::uint32_t seed = 11;
    for (const SetCase& c : setCases) {
        const fs::path folder = freshFolder("par2_rebuild_");
        std::vector<std::string> names;
        std::vector<Bytes> originals;
        for (std::size_t f = 0; f < c.fileLengths.size(); ++f) {
            names.push_back(partName(f));
            originals.push_back(noise(c.fileLengths[f], seed++));
            writeWhole(folder / names.back(), originals.back());
        }
        ASSERT_TRUE(makeSet(folder, c.options, names)) << c.name;
        const Par2Set set = readTestSet(folder);
        ASSERT_GT(set.sliceSize, 0u) << c.name;
        ASSERT_EQ(set.files.size(), names.size()) << c.name;

        // The damage, on disk.
        const fs::path damagedPath = folder / names[c.damagedFile];
        Bytes damaged = originals[c.damagedFile];
        switch (c.damage) {
        case Damage::FlipByte: damaged[c.damageAt] ^= 0x40; break;
        case Damage::Truncate: damaged.resize(c.damageAt); break;
        case Damage::Remove: damaged.clear(); break;
        case Damage::FlipEverySliceOfOneFile:
            for (std::size_t at = 0; at < damaged.size(); at += set.sliceSize) damaged[at] ^= 1;
            break;
        }
        if (c.damage == Damage::Remove) {
            fs::remove(damagedPath);
        } else {
            writeWhole(damagedPath, damaged);
        }

        // Input slices in the set's order, each a file and a place in it; a slice is missing where
        // its bytes on disk differ from the original's.
        struct Slice {
            std::size_t file;
            std::uint64_t offset;
        };
        std::vector<Slice> slices;
        std::vector<Bytes> onDisk;
        std::vector<std::uint32_t> missing;
        for (std::size_t f = 0; f < set.files.size(); ++f) {
            const std::string& name = set.files[f].name;
            const std::uint64_t length = set.files[f].length;
            const std::size_t file =
                static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
            ASSERT_LT(file, names.size()) << c.name << ": " << name;
            onDisk.resize(names.size());
            onDisk[file] = fs::exists(folder / name) ? readWhole(folder / name) : Bytes();
            for (std::uint64_t offset = 0; offset < length; offset += set.sliceSize) {
                const std::uint64_t end = std::min<std::uint64_t>(offset + set.sliceSize, length);
                const Bytes& original = originals[file];
                const Bytes& disk = onDisk[file];
                if (disk.size() < end ||
                    !std::equal(original.begin() + offset, original.begin() + end, disk.begin() + offset)) {
                    missing.push_back(static_cast<std::uint32_t>(slices.size()));
                }
                slices.push_back({file, offset});
            }
        }
        ASSERT_FALSE(missing.empty()) << c.name;

        std::vector<std::uint16_t> exponents;
        std::vector<Bytes> recoveryBytes;
        for (const Par2RecoverySlice& slice : set.recovery) {
            exponents.push_back(static_cast<std::uint16_t>(slice.exponent));
            const Bytes volume = readWhole(set.volumes[slice.volume]);
            recoveryBytes.emplace_back(volume.begin() + static_cast<std::ptrdiff_t>(slice.offset),
                                       volume.begin() + static_cast<std::ptrdiff_t>(slice.offset + set.sliceSize));
        }
        std::vector<Bytes> repaired = onDisk;
        for (std::size_t f = 0; f < names.size(); ++f) repaired[f].resize(originals[f].size());

        SliceRebuild rebuild;
        rebuild.sliceSize = set.sliceSize;
        rebuild.inputCount = slices.size();
        rebuild.missing = missing;
        rebuild.exponents = exponents;
        rebuild.threads = 2;
        rebuild.readInput = [&](std::uint32_t input, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
            const Slice& slice = slices[input];
            const Bytes& disk = onDisk[slice.file];
            std::memset(bytes, 0, length);
            const std::uint64_t from = slice.offset + offset;
            if (from < disk.size()) {
                std::memcpy(bytes, disk.data() + from,
                            static_cast<std::size_t>(std::min<std::uint64_t>(length, disk.size() - from)));
            }
            return true;
        };
        rebuild.readRecovery = [&](std::size_t r, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
            std::memcpy(bytes, recoveryBytes[r].data() + offset, length);
            return true;
        };
        rebuild.writeRebuilt = [&](std::size_t j, std::uint64_t offset, const std::uint8_t* bytes,
                                   std::uint32_t length) {
            const Slice& slice = slices[missing[j]];
            Bytes& file = repaired[slice.file];
            const std::uint64_t from = slice.offset + offset;
            if (from < file.size()) {
                std::memcpy(file.data() + from, bytes,
                            static_cast<std::size_t>(std::min<std::uint64_t>(length, file.size() - from)));
            }
            return true;
        };
        const RebuildResult result = rebuildSlices(rebuild);
        if (c.recoverable) {
            EXPECT_EQ(result.end, RebuildEnd::Done) << c.name;
            for (std::size_t f = 0; f < names.size(); ++f)
                EXPECT_TRUE(repaired[f] == originals[f]) << c.name << ": " << names[f];
        } else {
            EXPECT_EQ(result.end, RebuildEnd::TooFew) << c.name;
            EXPECT_EQ(result.moreNeeded, c.moreNeeded) << c.name;
        }
        fs::remove_all(folder);
    }
#endif
}

}  // namespace
