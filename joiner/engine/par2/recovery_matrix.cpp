#include "recovery_matrix.h"

#include "gf16.h"
#include "gf16_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace {

static_assert(std::endian::native == std::endian::little, "the kernels read rows of words as little-endian bytes");

// Rows lie this many words apart: whole 64-byte rounds of the widest kernel.
constexpr std::size_t RowAlign = 32;
// A round of fewer word products than this costs more to share out than to do alone.
constexpr std::uint64_t SharedRoundFrom = 1 << 15;

// The rows taken so far, kept reduced: each has a 1 in its own pivot column and 0 in every other
// taken row's. Left of column k a row holds its factors of the missing slices, from column k on the
// row operations that made it out of the matrix's rows, one column per row taken.
struct Solve {
    std::size_t k = 0;
    std::size_t stride = 0;                 // words from one row to the next
    std::uint16_t* rows = nullptr;          // k of them
    std::uint16_t* candidate = nullptr;     // the row being reduced
    std::uint16_t* sums = nullptr;          // one row for each crew member but the caller
    std::vector<std::uint16_t> factors;     // a factor for each taken row, for the round at hand
    const std::uint16_t* newRow = nullptr;  // the row just taken
    std::size_t width = 0;                  // words of each row the round works on
};

std::uint8_t* bytesOf(std::uint16_t* words) { return reinterpret_cast<std::uint8_t*>(words); }
const std::uint8_t* bytesOf(const std::uint16_t* words) { return reinterpret_cast<const std::uint8_t*>(words); }

// The member's share of the candidate's reduction: the sum of factors[b] * row b over its taken
// rows, into the candidate itself for the caller and into a row of its own for a helper.
void reduceShare(void* context, unsigned member, std::size_t begin, std::size_t end) {
    Solve& solve = *static_cast<Solve*>(context);
    std::uint16_t* sum = solve.candidate;
    if (member > 0) {
        sum = solve.sums + (member - 1) * solve.stride;
        std::memset(sum, 0, solve.width * sizeof(std::uint16_t));
    }
    for (std::size_t b = begin; b < end; ++b) {
        gf16MultiplyAdd(bytesOf(sum), bytesOf(solve.rows + b * solve.stride), solve.width * sizeof(std::uint16_t),
                        solve.factors[b]);
    }
}

// Row b ^= factors[b] * the new row, for the member's taken rows.
void clearShare(void* context, unsigned, std::size_t begin, std::size_t end) {
    Solve& solve = *static_cast<Solve*>(context);
    for (std::size_t b = begin; b < end; ++b) {
        gf16MultiplyAdd(bytesOf(solve.rows + b * solve.stride), bytesOf(solve.newRow),
                        solve.width * sizeof(std::uint16_t), solve.factors[b]);
    }
}

// Runs a step over taken rows [0, count): shared by the crew when it is large enough for every
// member to have rows of its own, else by the caller alone. True when it was shared.
bool runStep(Solve& solve, ThreadCrew* crew, void (*step)(void*, unsigned, std::size_t, std::size_t),
             std::size_t count) {
    const bool shared = crew && crew->members > 1 && count >= crew->members &&
                        static_cast<std::uint64_t>(count) * solve.width >= SharedRoundFrom;
    if (shared) {
        runTogether(*crew, CrewTask{step, &solve, count, 1});
    } else if (count > 0) {
        step(&solve, 0, 0, count);
    }
    return shared;
}

// The word products of taking row n (reducing it, then clearing the others in its column).
std::uint64_t rowWork(std::uint64_t k, std::uint64_t n) { return 2 * n * (k + n); }

}  // namespace

std::uint16_t recoveryFactor(std::uint16_t inputConstantLog, std::uint16_t exponent) {
    return gf16PowerOfLog(inputConstantLog, exponent);
}

SolveEnd solveRecoveryMatrix(std::size_t inputCount, const std::vector<std::uint32_t>& missing,
                             const std::vector<std::uint16_t>& exponents, RecoveryMatrix& matrix,
                             const SolveControl& control) {
    const std::size_t k = missing.size();
    matrix = RecoveryMatrix{};
    if (inputCount > Gf16MaxInputSlices) return SolveEnd::TooFew;
    if (k > MaxRebuiltSlices) return SolveEnd::NoMemory;
    const std::vector<std::uint16_t> logs = gf16InputConstantLogs(inputCount);
    std::vector<std::uint16_t> missingLogs(k);
    for (std::size_t j = 0; j < k; ++j) {
        if (missing[j] >= inputCount) return SolveEnd::TooFew;
        missingLogs[j] = logs[missing[j]];
    }
    if (k == 0) return SolveEnd::Solved;

    ThreadCrew* crew = control.crew;
    const std::uint64_t helpers = crew && crew->members > 1 ? crew->members - 1 : 0;
    const std::uint64_t stride = (2 * static_cast<std::uint64_t>(k) + RowAlign - 1) / RowAlign * RowAlign;
    const std::uint64_t words = stride * (k + 1 + helpers);
    if (words > SIZE_MAX / sizeof(std::uint16_t)) return SolveEnd::NoMemory;
    std::unique_ptr<std::uint16_t[]> memory(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(words)]);
    if (!memory) return SolveEnd::NoMemory;
    Solve solve;
    solve.k = k;
    solve.stride = static_cast<std::size_t>(stride);
    solve.rows = memory.get();
    solve.candidate = solve.rows + k * solve.stride;
    solve.sums = solve.candidate + solve.stride;
    solve.factors.resize(k);

    std::uint64_t totalWork = 0, doneWork = 0;
    for (std::uint64_t n = 0; n < k; ++n) totalWork += rowWork(k, n);
    std::uint32_t shownPermille = 0;
    auto show = [&](std::uint32_t permille) {
        if (permille == shownPermille || !control.progress) return;
        shownPermille = permille;
        control.progress(permille);
    };

    // Picks rows that add to those taken: each new row is reduced by the taken ones and taken when
    // something is left. Once k are taken, their left parts are unit rows, and their right parts
    // the inverse's rows.
    std::vector<std::size_t> pivotColumn;
    for (std::size_t r = 0; r < exponents.size() && matrix.used.size() < k; ++r) {
        if (control.stopRequested && *control.stopRequested) return SolveEnd::Stopped;
        const std::size_t n = matrix.used.size();
        std::uint16_t* row = solve.candidate;
        for (std::size_t j = 0; j < k; ++j) row[j] = recoveryFactor(missingLogs[j], exponents[r]);
        std::fill(row + k, row + k + n + 1, std::uint16_t{0});
        row[k + n] = 1;
        // Each taken row is 0 in the others' pivot columns, so its factor is the new row's own there.
        for (std::size_t b = 0; b < n; ++b) solve.factors[b] = row[pivotColumn[b]];
        solve.width = k + n;
        if (runStep(solve, crew, reduceShare, n)) {
            for (std::uint64_t h = 0; h < helpers; ++h) {
                const std::uint16_t* sum = solve.sums + h * solve.stride;
                for (std::size_t i = 0; i < solve.width; ++i) row[i] ^= sum[i];
            }
        }
        std::size_t column = 0;
        while (column < k && row[column] == 0) ++column;
        if (column == k) continue;
        // The row scaled to a leading 1 goes into its place among the taken ones; its columns past
        // this row's own are cleared too, as later rows' operations reach them.
        const std::size_t width = k + n + 1;
        std::uint16_t* taken = solve.rows + n * solve.stride;
        std::fill(taken, taken + solve.stride, std::uint16_t{0});
        gf16MultiplyAdd(bytesOf(taken), bytesOf(row), width * sizeof(std::uint16_t), gf16Inverse(row[column]));
        // Keeps the taken rows clear in the new pivot's column, so later reductions stay one pass.
        for (std::size_t b = 0; b < n; ++b) solve.factors[b] = solve.rows[b * solve.stride + column];
        solve.newRow = taken;
        solve.width = width;
        runStep(solve, crew, clearShare, n);
        pivotColumn.push_back(column);
        matrix.used.push_back(r);
        doneWork += rowWork(k, n);
        if (totalWork > 0) show(static_cast<std::uint32_t>(doneWork * 1000 / totalWork));
    }
    if (matrix.used.size() < k) return SolveEnd::TooFew;

    // Row b is now the unit row of its pivot column beside the row operations E that made it: E
    // times A is the unit matrix with its rows in pivot order, so the inverse's row pivotColumn[b]
    // is row b's right part.
    matrix.inverse.resize(k * k);
    for (std::size_t b = 0; b < k; ++b) {
        const std::uint16_t* operations = solve.rows + b * solve.stride + k;
        std::copy(operations, operations + k, matrix.inverse.begin() + static_cast<std::ptrdiff_t>(pivotColumn[b] * k));
    }
    show(1000);
    return SolveEnd::Solved;
}
