#pragma once
// Which recovery slices rebuild a set's missing input slices, and the factors that do it. Recovery
// slice e holds, word by word, the sum over input slices i of c_i^e * slice_i. Taking the present
// slices' share from each recovery slice used leaves k sums of the k missing slices alone; the
// inverse of their k x k matrix turns those sums back into the missing slices.
#include "thread_crew.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct RecoveryMatrix {
    std::vector<std::size_t> used;       // which of the offered recovery slices, k of them
    std::vector<std::uint16_t> inverse;  // k x k by rows: missing j = sum over r of inverse[j*k + r] * sums_r
};

enum class SolveEnd { Solved, TooFew, Stopped, NoMemory };

// Solving holds about three k x k tables of 16-bit factors and takes about 5/3 k^3 products: past
// this many missing slices (384 MiB of tables) it is refused before any of them is made.
constexpr std::size_t MaxRebuiltSlices = 8192;

// What a solve may use besides its numbers.
struct SolveControl {
    ThreadCrew* crew = nullptr;  // shares the row operations out; none: the caller does them alone
    const std::atomic<bool>* stopRequested = nullptr;  // looked at between rows
    // Thousandths of the solve's work done, each new value, ending at 1000 when solved.
    std::function<void(std::uint32_t permille)> progress;
};

// missing: the input slice numbers to rebuild, each below inputCount (at most 32,768), without
// repeats. exponents: those of the recovery slices at hand. Recovery slices whose rows add nothing
// to those taken (a repeated exponent, a subset that would make the matrix singular) are passed
// over for later ones; TooFew when fewer than k independent ones are offered (`used` then holds
// those found); NoMemory, at once, when more than MaxRebuiltSlices are missing, or when the tables
// cannot be had.
SolveEnd solveRecoveryMatrix(std::size_t inputCount, const std::vector<std::uint32_t>& missing,
                             const std::vector<std::uint16_t>& exponents, RecoveryMatrix& matrix,
                             const SolveControl& control = {});

// The factor by which input slice `input` enters recovery slice `exponent`.
std::uint16_t recoveryFactor(std::uint16_t inputConstantLog, std::uint16_t exponent);
