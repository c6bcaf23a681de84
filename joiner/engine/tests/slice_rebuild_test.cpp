// Rebuilding missing slices from recovery slices made here word by word: whatever slices are
// missing, however the work is split into stretches and threads, the rebuilt bytes are the lost ones.
#include "counted_threads.h"
#include "gf16.h"
#include "recovery_matrix.h"
#include "slice_rebuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Slices = std::vector<std::vector<std::uint8_t>>;

Slices randomSlices(std::size_t count, std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Slices slices(count, std::vector<std::uint8_t>(size));
    for (auto& slice : slices) {
        for (std::uint8_t& b : slice) b = static_cast<std::uint8_t>(random());
    }
    return slices;
}

// Recovery slice e: the sum of c_i^e * slice_i, the powers taken by repeated products.
std::vector<std::uint8_t> recoverySlice(const Slices& inputs, std::uint16_t exponent) {
    const std::vector<std::uint16_t> logs = gf16InputConstantLogs(inputs.size());
    std::vector<std::uint8_t> sum(inputs[0].size(), 0);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::uint16_t factor = 1;
        for (std::uint16_t e = 0; e < exponent; ++e) factor = gf16Multiply(factor, gf16Exp(logs[i]));
        for (std::size_t w = 0; w + 1 < sum.size(); w += 2) {
            const std::uint16_t product =
                gf16Multiply(factor, static_cast<std::uint16_t>(inputs[i][w] | inputs[i][w + 1] << 8));
            sum[w] ^= static_cast<std::uint8_t>(product);
            sum[w + 1] ^= static_cast<std::uint8_t>(product >> 8);
        }
    }
    return sum;
}

struct RebuildCase {
    const char* name;
    std::size_t inputs;
    std::uint64_t sliceSize;
    std::vector<std::uint32_t> missing;
    std::vector<std::uint16_t> exponents;
    unsigned threads;
    std::uint64_t memoryLimit;
    RebuildEnd end;
    std::size_t moreNeeded;
};

const RebuildCase rebuildCases[] = {
    {"one slice from one recovery slice", 5, 64, {2}, {0}, 1, 64u << 20, RebuildEnd::Done, 0},
    {"three of twenty, helpers", 20, 1000, {0, 7, 19}, {0, 1, 2, 3, 4}, 3, 64u << 20, RebuildEnd::Done, 0},
    {"every slice missing", 4, 132, {0, 1, 2, 3}, {9, 1, 5, 2}, 2, 64u << 20, RebuildEnd::Done, 0},
    {"memory for 64 bytes a stretch", 10, 4100, {3, 4}, {5, 9}, 2, 64 * 11, RebuildEnd::Done, 0},
    {"a repeated exponent is passed over", 6, 256, {1, 2}, {3, 3, 8}, 1, 64u << 20, RebuildEnd::Done, 0},
    {"one recovery slice short", 6, 256, {1, 2, 3}, {0, 1}, 1, 64u << 20, RebuildEnd::TooFew, 1},
    {"none at all", 6, 256, {1, 2, 3}, {}, 1, 64u << 20, RebuildEnd::TooFew, 3},
    {"a repeat counts once", 6, 256, {1, 2}, {4, 4}, 1, 64u << 20, RebuildEnd::TooFew, 1},
    {"no memory for one stretch", 6, 256, {1}, {0}, 1, 100, RebuildEnd::NoMemory, 0},
    // Helpers share long slices out by bytes, and short ones, when enough are missing, by whole
    // sums and slices; the last group of slices rebuilt together is short.
    {"one long slice, helpers take bytes", 5, 40000, {3}, {7}, 3, 64u << 20, RebuildEnd::Done, 0},
    {"long slices, helpers take bytes", 8, 100000, {0, 2, 5, 7}, {1, 2, 3, 4}, 2, 64u << 20, RebuildEnd::Done, 0},
    {"twenty short slices, helpers take whole ones",
     60,
     1000,
     {0, 1, 2, 3, 5, 8, 13, 21, 22, 23, 30, 31, 40, 41, 42, 50, 51, 57, 58, 59},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
     3,
     64u << 20,
     RebuildEnd::Done,
     0},
    {"short slices in stretches, helpers take whole ones",
     30,
     3000,
     {4, 9, 14, 19, 24, 29},
     {2, 4, 6, 8, 10, 12},
     4,
     64 * 1 * (6 + 8 + 4),
     RebuildEnd::Done,
     0},
};

TEST(SliceRebuild, RebuildsTheLostBytes) {
    std::uint32_t seed = 1;
    for (const RebuildCase& c : rebuildCases) {
        const Slices inputs = randomSlices(c.inputs, static_cast<std::size_t>(c.sliceSize), seed++);
        Slices recovery;
        for (std::uint16_t e : c.exponents) recovery.push_back(recoverySlice(inputs, e));
        Slices rebuilt(c.missing.size(), std::vector<std::uint8_t>(static_cast<std::size_t>(c.sliceSize), 0xEE));
        std::vector<bool> missing(c.inputs, false);
        for (std::uint32_t m : c.missing) missing[m] = true;
        bool missingRead = false;

        SliceRebuild rebuild;
        rebuild.sliceSize = c.sliceSize;
        rebuild.inputCount = c.inputs;
        rebuild.missing = c.missing;
        rebuild.exponents = c.exponents;
        rebuild.threads = c.threads;
        rebuild.memoryLimit = c.memoryLimit;
        rebuild.startThread = countedThreadStart;
        rebuild.readInput = [&](std::uint32_t input, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
            if (missing[input]) missingRead = true;
            std::memcpy(bytes, inputs[input].data() + offset, length);
            return true;
        };
        rebuild.readRecovery = [&](std::size_t r, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length) {
            std::memcpy(bytes, recovery[r].data() + offset, length);
            return true;
        };
        rebuild.writeRebuilt = [&](std::size_t j, std::uint64_t offset, const std::uint8_t* bytes,
                                   std::uint32_t length) {
            EXPECT_LE(offset + length, c.sliceSize) << c.name;
            std::memcpy(rebuilt[j].data() + offset, bytes, length);
            return true;
        };
        const RebuildResult result = rebuildSlices(rebuild);
        EXPECT_EQ(result.end, c.end) << c.name;
        EXPECT_EQ(result.moreNeeded, c.moreNeeded) << c.name;
        EXPECT_FALSE(missingRead) << c.name;
        EXPECT_EQ(runningThreads.load(), 0) << c.name;
        if (c.end != RebuildEnd::Done) continue;
        for (std::size_t j = 0; j < c.missing.size(); ++j) {
            EXPECT_EQ(rebuilt[j], inputs[c.missing[j]]) << c.name << ", slice " << c.missing[j];
        }
    }
}

// A stop, a failed read and a failed write each end the rebuild with their own end, and every
// helper has ended when it returns.
TEST(SliceRebuild, EndsEarlyOnStopAndFailures) {
    struct Case {
        const char* name;
        bool stop, readFails, recoveryFails, writeFails;
        RebuildEnd end;
    };
    const Case cases[] = {
        {"stop", true, false, false, false, RebuildEnd::Stopped},
        {"input read fails", false, true, false, false, RebuildEnd::ReadFailed},
        {"recovery read fails", false, false, true, false, RebuildEnd::ReadFailed},
        {"write fails", false, false, false, true, RebuildEnd::WriteFailed},
    };
    for (const Case& c : cases) {
        std::atomic<bool> stop{c.stop};
        SliceRebuild rebuild;
        rebuild.sliceSize = 128;
        rebuild.inputCount = 3;
        rebuild.missing = {1};
        rebuild.exponents = {0};
        rebuild.threads = 2;
        rebuild.startThread = countedThreadStart;
        rebuild.stopRequested = &stop;
        rebuild.readInput = [&](std::uint32_t, std::uint64_t, std::uint8_t* bytes, std::uint32_t length) {
            std::memset(bytes, 1, length);
            return !c.readFails;
        };
        rebuild.readRecovery = [&](std::size_t, std::uint64_t, std::uint8_t* bytes, std::uint32_t length) {
            std::memset(bytes, 2, length);
            return !c.recoveryFails;
        };
        rebuild.writeRebuilt = [&](std::size_t, std::uint64_t, const std::uint8_t*, std::uint32_t) {
            return !c.writeFails;
        };
        EXPECT_EQ(rebuildSlices(rebuild).end, c.end) << c.name;
        EXPECT_EQ(runningThreads.load(), 0) << c.name;
    }
}

// Too many missing slices for the matrix to fit in memory: refused before any row is worked on
// (a stop asked for from the start would otherwise end it first).
TEST(SliceRebuild, RefusesMoreMissingSlicesThanTheMatrixHolds) {
    std::atomic<bool> stop{true};
    SliceRebuild rebuild;
    rebuild.sliceSize = 64;
    rebuild.inputCount = Gf16MaxInputSlices;
    for (std::uint32_t input = 0; input <= MaxRebuiltSlices; ++input) {
        rebuild.missing.push_back(input);
        rebuild.exponents.push_back(static_cast<std::uint16_t>(input));
    }
    rebuild.startThread = countedThreadStart;
    rebuild.stopRequested = &stop;
    rebuild.readInput = [](std::uint32_t, std::uint64_t, std::uint8_t*, std::uint32_t) { return true; };
    rebuild.readRecovery = [](std::size_t, std::uint64_t, std::uint8_t*, std::uint32_t) { return true; };
    rebuild.writeRebuilt = [](std::size_t, std::uint64_t, const std::uint8_t*, std::uint32_t) { return true; };
    EXPECT_EQ(rebuildSlices(rebuild).end, RebuildEnd::NoMemory);
    EXPECT_EQ(runningThreads.load(), 0);
}

}  // namespace
