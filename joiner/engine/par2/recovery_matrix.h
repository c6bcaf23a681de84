#pragma once
// Which recovery slices rebuild a set's missing input slices, and the factors that do it. Recovery
// slice e holds, word by word, the sum over input slices i of c_i^e * slice_i. Taking the present
// slices' share from each recovery slice used leaves k sums of the k missing slices alone; the
// inverse of their k x k matrix turns those sums back into the missing slices.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RecoveryMatrix {
    std::vector<std::size_t> used;        // which of the offered recovery slices, k of them
    std::vector<std::uint16_t> inverse;   // k x k by rows: missing j = sum over r of inverse[j*k + r] * sums_r
};

enum class SolveEnd { Solved, TooFew, Stopped, NoMemory };

// Solving holds about four k x k tables of 16-bit factors and takes k^3 products: past this many
// missing slices (512 MiB of tables) it is refused before any of them is made.
constexpr std::size_t MaxRebuiltSlices = 8192;

// missing: the input slice numbers to rebuild, each below inputCount (at most 32,768), without
// repeats. exponents: those of the recovery slices at hand. Recovery slices whose rows add nothing
// to those taken (a repeated exponent, a subset that would make the matrix singular) are passed
// over for later ones; TooFew when fewer than k independent ones are offered (`used` then holds
// those found); NoMemory, at once, when more than MaxRebuiltSlices are missing. stop is looked at
// between rows.
SolveEnd solveRecoveryMatrix(std::size_t inputCount, const std::vector<std::uint32_t>& missing,
                             const std::vector<std::uint16_t>& exponents, RecoveryMatrix& matrix,
                             bool (*stop)(void*) = nullptr, void* stopContext = nullptr);

// The factor by which input slice `input` enters recovery slice `exponent`.
std::uint16_t recoveryFactor(std::uint16_t inputConstantLog, std::uint16_t exponent);
