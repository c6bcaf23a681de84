#include "recovery_matrix.h"

#include "gf16.h"

namespace {

// Row r of the matrix: the factors of the missing slices in recovery slice `exponent`.
std::vector<std::uint16_t> matrixRow(const std::vector<std::uint16_t>& missingLogs, std::uint16_t exponent) {
    std::vector<std::uint16_t> row(missingLogs.size());
    for (std::size_t j = 0; j < missingLogs.size(); ++j) row[j] = recoveryFactor(missingLogs[j], exponent);
    return row;
}

// row ^= factor * source, element by element.
void addScaled(std::vector<std::uint16_t>& row, const std::vector<std::uint16_t>& source, std::uint16_t factor) {
    if (factor == 0) return;
    for (std::size_t i = 0; i < row.size(); ++i) row[i] ^= gf16Multiply(factor, source[i]);
}

}  // namespace

std::uint16_t recoveryFactor(std::uint16_t inputConstantLog, std::uint16_t exponent) {
    return gf16PowerOfLog(inputConstantLog, exponent);
}

SolveEnd solveRecoveryMatrix(std::size_t inputCount, const std::vector<std::uint32_t>& missing,
                             const std::vector<std::uint16_t>& exponents, RecoveryMatrix& matrix,
                             bool (*stop)(void*), void* stopContext) {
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

    // Picks rows that add to those taken: each new row is reduced by the taken ones (kept with a
    // leading 1 in their own column) and taken when something is left.
    std::vector<std::vector<std::uint16_t>> reduced;
    std::vector<std::size_t> pivotColumn;
    for (std::size_t r = 0; r < exponents.size() && matrix.used.size() < k; ++r) {
        if (stop && stop(stopContext)) return SolveEnd::Stopped;
        std::vector<std::uint16_t> row = matrixRow(missingLogs, exponents[r]);
        for (std::size_t b = 0; b < reduced.size(); ++b) addScaled(row, reduced[b], row[pivotColumn[b]]);
        std::size_t column = 0;
        while (column < k && row[column] == 0) ++column;
        if (column == k) continue;
        const std::uint16_t scale = gf16Inverse(row[column]);
        for (std::uint16_t& value : row) value = gf16Multiply(value, scale);
        // Keeps the taken rows clear in the new pivot's column, so later reductions stay one pass.
        for (std::size_t b = 0; b < reduced.size(); ++b) addScaled(reduced[b], row, reduced[b][column]);
        reduced.push_back(std::move(row));
        pivotColumn.push_back(column);
        matrix.used.push_back(r);
    }
    if (matrix.used.size() < k) return SolveEnd::TooFew;

    // Gauss-Jordan on the chosen rows beside the unit matrix; they are independent, so every
    // column finds its pivot.
    std::vector<std::vector<std::uint16_t>> a(k), inverse(k, std::vector<std::uint16_t>(k, 0));
    for (std::size_t r = 0; r < k; ++r) {
        a[r] = matrixRow(missingLogs, exponents[matrix.used[r]]);
        inverse[r][r] = 1;
    }
    for (std::size_t column = 0; column < k; ++column) {
        if (stop && stop(stopContext)) return SolveEnd::Stopped;
        std::size_t pivot = column;
        while (a[pivot][column] == 0) ++pivot;
        std::swap(a[pivot], a[column]);
        std::swap(inverse[pivot], inverse[column]);
        const std::uint16_t scale = gf16Inverse(a[column][column]);
        for (std::size_t i = 0; i < k; ++i) {
            a[column][i] = gf16Multiply(a[column][i], scale);
            inverse[column][i] = gf16Multiply(inverse[column][i], scale);
        }
        for (std::size_t r = 0; r < k; ++r) {
            if (r == column || a[r][column] == 0) continue;
            const std::uint16_t factor = a[r][column];
            addScaled(a[r], a[column], factor);
            addScaled(inverse[r], inverse[column], factor);
        }
    }
    // a was A with its rows in the order of `used`; A times x = sums, so x = inverse * sums.
    matrix.inverse.resize(k * k);
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t r = 0; r < k; ++r) matrix.inverse[j * k + r] = inverse[j][r];
    }
    return SolveEnd::Solved;
}
