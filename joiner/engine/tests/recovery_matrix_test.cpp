// The solve for missing slices at sizes where its row operations are shared out between threads:
// which recovery slices it takes past dependent ones, that the inverse undoes the matrix, and that
// it shows its progress and stops between rows.
#include "counted_threads.h"
#include "gf16.h"
#include "recovery_matrix.h"
#include "thread_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

namespace {

// 65535 = 3 * 21845: c^21845 is a cube root of 1 for every input constant c, the same one for all
// constants whose logs agree modulo 3. For missing slices of one such class the row of exponent
// e + 21845 is that root times the row of e; with both classes missing, the rows of e, e + 21845 and
// e + 43690 lie in a plane.
constexpr std::uint16_t ThirdOfOrder = 21845;

// Input slices below count whose constants' logs are `residue` modulo 3 (any: residue 3).
std::vector<std::uint32_t> missingOfClass(std::size_t count, std::size_t wanted, std::uint16_t residue) {
    const std::vector<std::uint16_t> logs = gf16InputConstantLogs(count);
    std::vector<std::uint32_t> missing;
    for (std::uint32_t i = 0; i < logs.size() && missing.size() < wanted; i += 3) {
        if (residue == 3 || logs[i] % 3 == residue) missing.push_back(i);
    }
    return missing;
}

std::vector<std::uint16_t> exponentRange(std::uint16_t from, std::uint16_t to) {
    std::vector<std::uint16_t> exponents;
    for (std::uint32_t e = from; e < to; ++e) exponents.push_back(static_cast<std::uint16_t>(e));
    return exponents;
}

std::vector<std::size_t> positionsExcept(std::size_t count, const std::vector<std::size_t>& left) {
    std::vector<std::size_t> positions;
    for (std::size_t p = 0; p < count; ++p) {
        bool skipped = false;
        for (std::size_t l : left) skipped = skipped || l == p;
        if (!skipped) positions.push_back(p);
    }
    return positions;
}

// Whether inverse * (A * x) == x for random x, A the rows of the used exponents.
bool undoesTheMatrix(std::size_t inputCount, const std::vector<std::uint32_t>& missing,
                     const std::vector<std::uint16_t>& exponents, const RecoveryMatrix& matrix) {
    const std::size_t k = missing.size();
    const std::vector<std::uint16_t> logs = gf16InputConstantLogs(inputCount);
    std::mt19937 random(7);
    for (int trial = 0; trial < 2; ++trial) {
        std::vector<std::uint16_t> x(k), sums(k, 0);
        for (std::uint16_t& v : x) v = static_cast<std::uint16_t>(random());
        for (std::size_t r = 0; r < k; ++r) {
            for (std::size_t j = 0; j < k; ++j) {
                sums[r] ^= gf16Multiply(recoveryFactor(logs[missing[j]], exponents[matrix.used[r]]), x[j]);
            }
        }
        for (std::size_t j = 0; j < k; ++j) {
            std::uint16_t back = 0;
            for (std::size_t r = 0; r < k; ++r) back ^= gf16Multiply(matrix.inverse[j * k + r], sums[r]);
            if (back != x[j]) return false;
        }
    }
    return true;
}

// A crew of `threads` members, whatever an earlier test in this process left of the starts that fail.
void startWholeCrew(ThreadCrew& crew, unsigned threads) {
    startsBeforeFailure = -1;
    startCrew(crew, threads, countedThreadStart);
}

struct SolveCase {
    const char* name;
    std::vector<std::uint32_t> missing;
    std::vector<std::uint16_t> exponents;
    SolveEnd end;
    std::vector<std::size_t> used;
};

std::vector<SolveCase> solveCases() {
    constexpr std::size_t K = 256;
    const std::vector<std::uint32_t> anyClass = missingOfClass(2000, K, 3);
    const std::vector<std::uint32_t> oneClass = missingOfClass(2000, K, 1);
    std::vector<SolveCase> cases;
    cases.push_back({"every row adds", anyClass, exponentRange(0, 300), SolveEnd::Solved, positionsExcept(K, {})});

    // Repeats met once the rows are shared out: the same exponent, and 65535, whose row is 0's.
    std::vector<std::uint16_t> repeats = exponentRange(0, 200);
    repeats.insert(repeats.end(), {150, 0, 65535});
    const std::vector<std::uint16_t> after = exponentRange(200, 260);
    repeats.insert(repeats.end(), after.begin(), after.end());
    cases.push_back({"repeated exponents are passed over", anyClass, repeats, SolveEnd::Solved,
                     positionsExcept(K + 3, {200, 201, 202})});

    std::vector<std::uint16_t> pair = exponentRange(0, 200);
    pair.push_back(5 + ThirdOfOrder);
    pair.insert(pair.end(), after.begin(), after.end());
    cases.push_back({"a row that is another one times a root of 1", oneClass, pair, SolveEnd::Solved,
                     positionsExcept(K + 1, {200})});

    // Neither of the three rows is a multiple of another, yet the third adds nothing to two.
    std::vector<std::uint16_t> plane = exponentRange(0, 200);
    plane.insert(plane.end(), {7 + ThirdOfOrder, 7 + 2 * ThirdOfOrder});
    plane.insert(plane.end(), after.begin(), after.end());
    std::vector<std::size_t> planeUsed = positionsExcept(K + 1, {201});
    cases.push_back({"three rows in a plane", anyClass, plane, SolveEnd::Solved, planeUsed});

    // Repeats and multiples cannot make up for the row that is not there.
    std::vector<std::uint16_t> tooFew = exponentRange(0, 251);
    tooFew.insert(tooFew.end(), {3, 3 + ThirdOfOrder, 4, 250, 251, 252, 253, 254});
    std::vector<std::size_t> tooFewUsed = positionsExcept(251, {});
    for (std::size_t p = 255; p < 259; ++p) tooFewUsed.push_back(p);
    cases.push_back({"one independent row short", oneClass, tooFew, SolveEnd::TooFew, tooFewUsed});
    return cases;
}

TEST(RecoveryMatrix, TakesIndependentRowsAndInvertsThemOnSharedThreads) {
    for (const SolveCase& c : solveCases()) {
        ThreadCrew crew;
        startWholeCrew(crew, 4);
        ASSERT_EQ(crew.members, 4u) << c.name;
        RecoveryMatrix matrix;
        SolveControl control;
        control.crew = &crew;
        EXPECT_EQ(solveRecoveryMatrix(2000, c.missing, c.exponents, matrix, control), c.end) << c.name;
        // The later rows were worked on by the crew, not by the caller alone.
        EXPECT_GT(crew.round, 0u) << c.name;
        endCrew(crew);
        EXPECT_EQ(runningThreads.load(), 0) << c.name;
        EXPECT_EQ(matrix.used, c.used) << c.name;
        if (c.end == SolveEnd::Solved) {
            EXPECT_TRUE(undoesTheMatrix(2000, c.missing, c.exponents, matrix)) << c.name;
        }
    }
}

// The same rows found and the same inverse made by the caller alone as by a crew of any size.
TEST(RecoveryMatrix, SameInverseWhateverTheCrew) {
    const std::vector<std::uint32_t> missing = missingOfClass(3000, 300, 3);
    const std::vector<std::uint16_t> exponents = exponentRange(40, 360);
    RecoveryMatrix alone;
    ASSERT_EQ(solveRecoveryMatrix(3000, missing, exponents, alone), SolveEnd::Solved);
    for (unsigned threads : {2u, 3u, 7u}) {
        ThreadCrew crew;
        startWholeCrew(crew, threads);
        RecoveryMatrix shared;
        SolveControl control;
        control.crew = &crew;
        EXPECT_EQ(solveRecoveryMatrix(3000, missing, exponents, shared, control), SolveEnd::Solved) << threads;
        endCrew(crew);
        EXPECT_EQ(shared.used, alone.used) << threads;
        EXPECT_TRUE(shared.inverse == alone.inverse) << threads;
    }
}

// Progress rises, row by row, to 1000 on a solve that ends solved, and never gets there on one that
// ends short; a stop asked for during the solve ends it before the next row.
TEST(RecoveryMatrix, ShowsProgressAndStopsBetweenRows) {
    struct Case {
        const char* name;
        std::size_t exponents;
        std::uint32_t stopAt;  // permille at which stop is asked for; 0: never
        SolveEnd end;
    };
    const Case cases[] = {
        {"solved", 300, 0, SolveEnd::Solved},
        {"too few", 255, 0, SolveEnd::TooFew},
        {"stopped a third of the way", 300, 333, SolveEnd::Stopped},
    };
    const std::vector<std::uint32_t> missing = missingOfClass(2000, 256, 3);
    for (const Case& c : cases) {
        ThreadCrew crew;
        startWholeCrew(crew, 3);
        std::atomic<bool> stop{false};
        std::vector<std::uint32_t> seen;
        RecoveryMatrix matrix;
        SolveControl control;
        control.crew = &crew;
        control.stopRequested = &stop;
        control.progress = [&](std::uint32_t permille) {
            EXPECT_FALSE(stop.load()) << c.name << ": progress after the stop";
            seen.push_back(permille);
            if (c.stopAt != 0 && permille >= c.stopAt) stop = true;
        };
        EXPECT_EQ(solveRecoveryMatrix(2000, missing, exponentRange(0, static_cast<std::uint16_t>(c.exponents)), matrix,
                                      control),
                  c.end)
            << c.name;
        endCrew(crew);
        EXPECT_EQ(runningThreads.load(), 0) << c.name;
        ASSERT_GT(seen.size(), 20u) << c.name;
        for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << c.name;
        if (c.end == SolveEnd::Solved) {
            EXPECT_EQ(seen.back(), 1000u) << c.name;
        } else {
            EXPECT_LT(seen.back(), 1000u) << c.name;
        }
        if (c.stopAt != 0) {
            EXPECT_LT(seen.back(), c.stopAt + 50) << c.name;
        }
    }
}

}  // namespace
