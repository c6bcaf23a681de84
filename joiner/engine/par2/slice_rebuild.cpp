#include "slice_rebuild.h"

#include "gf16.h"
#include "gf16_kernels.h"

#include <memory>
#include <new>

namespace {

// Input slices read before the threads are set to work on them together.
constexpr std::size_t InputBatch = 8;
// The piece of a thread's range that stays in the cache while every input of a batch is added.
constexpr std::size_t CachePiece = 16384;

// What the crew's tasks work on.
struct RebuildWork {
    std::vector<std::uint8_t*> sums;    // one per missing slice
    std::vector<std::uint8_t*> inputs;  // the batch read
    std::size_t batchCount = 0;
    std::vector<std::uint16_t> batchFactors;  // [b * k + r]
    std::size_t length = 0;                   // bytes of the stretch at hand
    const std::uint16_t* inverse = nullptr;   // k x k
    std::vector<std::uint8_t*> rebuilt;       // one per member when shared out by slices, else one
    std::size_t firstRebuilt = 0;             // the missing slice rebuilt[0] holds this round
};

// Shares of a stretch split at multiples of 64 bytes, the kernels' widest round.
constexpr std::size_t ShareUnit = 64;

// sums_r ^= factor(b, r) * input_b for r in [first, end), over bytes [begin, stop), a cache piece at a time.
void addToSums(RebuildWork& shared, std::size_t first, std::size_t end, std::size_t begin, std::size_t stop) {
    const std::size_t k = shared.sums.size();
    for (std::size_t piece = begin; piece < stop; piece += CachePiece) {
        const std::size_t length = stop - piece < CachePiece ? stop - piece : CachePiece;
        for (std::size_t r = first; r < end; ++r) {
            for (std::size_t b = 0; b < shared.batchCount; ++b) {
                gf16MultiplyAdd(shared.sums[r] + piece, shared.inputs[b] + piece, length,
                                shared.batchFactors[b * k + r]);
            }
        }
    }
}

// The batch added into every sum, each member taking a range of the bytes.
void addBatchByBytes(void* context, unsigned, std::size_t begin, std::size_t end) {
    RebuildWork& shared = *static_cast<RebuildWork*>(context);
    addToSums(shared, 0, shared.sums.size(), begin, end);
}

// The same, each member taking a range of the sums, whole: the stretch is too short to share out.
void addBatchBySums(void* context, unsigned, std::size_t begin, std::size_t end) {
    RebuildWork& shared = *static_cast<RebuildWork*>(context);
    addToSums(shared, begin, end, 0, shared.length);
}

// rebuilt = sum over r of inverse[j * k + r] * sums_r over bytes [begin, end).
void combineInto(RebuildWork& shared, std::uint8_t* rebuilt, std::size_t j, std::size_t begin, std::size_t end) {
    const std::size_t k = shared.sums.size();
    for (std::size_t i = begin; i < end; ++i) rebuilt[i] = 0;
    for (std::size_t r = 0; r < k; ++r) {
        gf16MultiplyAdd(rebuilt + begin, shared.sums[r] + begin, end - begin, shared.inverse[j * k + r]);
    }
}

// Missing slice firstRebuilt into rebuilt[0], each member taking a range of the bytes.
void combineByBytes(void* context, unsigned, std::size_t begin, std::size_t end) {
    RebuildWork& shared = *static_cast<RebuildWork*>(context);
    combineInto(shared, shared.rebuilt[0], shared.firstRebuilt, begin, end);
}

// Missing slices firstRebuilt + i into rebuilt[i], each member taking whole slices.
void combineBySlices(void* context, unsigned, std::size_t begin, std::size_t end) {
    RebuildWork& shared = *static_cast<RebuildWork*>(context);
    for (std::size_t i = begin; i < end; ++i)
        combineInto(shared, shared.rebuilt[i], shared.firstRebuilt + i, 0, shared.length);
}

bool stopped(const SliceRebuild& rebuild) { return rebuild.stopRequested && *rebuild.stopRequested; }

}  // namespace

std::uint64_t rebuildStretch(std::uint64_t sliceSize, std::size_t buffers, std::uint64_t memoryLimit) {
    const std::uint64_t whole = (sliceSize + 63) / 64 * 64;
    if (buffers == 0) return whole;
    const std::uint64_t fits = memoryLimit / buffers / 64 * 64;
    return whole < fits ? whole : fits;
}

namespace {

// The solve, then the rebuild stretch by stretch, with the crew started for both.
RebuildResult solveAndRebuild(const SliceRebuild& rebuild, ThreadCrew& crew) {
    RebuildResult result;
    const std::size_t k = rebuild.missing.size();
    RecoveryMatrix matrix;
    SolveControl control;
    control.crew = &crew;
    control.stopRequested = rebuild.stopRequested;
    control.progress = rebuild.solveProgress;
    switch (solveRecoveryMatrix(rebuild.inputCount, rebuild.missing, rebuild.exponents, matrix, control)) {
    case SolveEnd::Solved: break;
    case SolveEnd::Stopped: result.end = RebuildEnd::Stopped; return result;
    case SolveEnd::NoMemory: result.end = RebuildEnd::NoMemory; return result;
    case SolveEnd::TooFew:
        result.end = RebuildEnd::TooFew;
        // Repeated or useless exponents count as none: each missing slice needs a row of its own.
        result.moreNeeded = k - matrix.used.size();
        return result;
    }
    if (rebuild.solved) {
        result.end = rebuild.solved();
        if (result.end != RebuildEnd::Done) return result;
    }

    // Short stretches shared out by bytes would give each member a few rounds of the kernels a
    // call: with enough missing slices each member takes whole sums and whole slices instead, and
    // one buffer for each member's rebuilt slice.
    const std::size_t members = crew.members;
    bool bySlices = members > 1 && k >= members && (rebuild.sliceSize + 63) / 64 * 64 / members < CachePiece;
    std::size_t buffers = k + InputBatch + (bySlices ? members : 1);
    std::uint64_t stretch = rebuildStretch(rebuild.sliceSize, buffers, rebuild.memoryLimit);
    if (bySlices && stretch == 0) {
        bySlices = false;
        buffers = k + InputBatch + 1;
        stretch = rebuildStretch(rebuild.sliceSize, buffers, rebuild.memoryLimit);
    }
    if (stretch == 0 || stretch > SIZE_MAX / buffers) {
        result.end = RebuildEnd::NoMemory;
        return result;
    }
    std::unique_ptr<std::uint8_t[]> memory(new (std::nothrow)
                                               std::uint8_t[static_cast<std::size_t>(stretch) * buffers]);
    if (!memory) {
        result.end = RebuildEnd::NoMemory;
        return result;
    }
    RebuildWork shared;
    for (std::size_t r = 0; r < k; ++r) shared.sums.push_back(memory.get() + r * stretch);
    for (std::size_t b = 0; b < InputBatch; ++b) shared.inputs.push_back(memory.get() + (k + b) * stretch);
    for (std::size_t i = k + InputBatch; i < buffers; ++i) shared.rebuilt.push_back(memory.get() + i * stretch);
    shared.batchFactors.resize(InputBatch * k);
    shared.inverse = matrix.inverse.data();

    const std::vector<std::uint16_t> logs = gf16InputConstantLogs(rebuild.inputCount);
    std::vector<std::uint16_t> usedExponents(k);
    for (std::size_t r = 0; r < k; ++r) usedExponents[r] = rebuild.exponents[matrix.used[r]];
    std::vector<bool> isMissing(rebuild.inputCount, false);
    for (std::uint32_t input : rebuild.missing) isMissing[input] = true;

    auto work = [&]() -> RebuildEnd {
        for (std::uint64_t offset = 0; offset < rebuild.sliceSize; offset += stretch) {
            const auto length =
                static_cast<std::uint32_t>(rebuild.sliceSize - offset < stretch ? rebuild.sliceSize - offset : stretch);
            shared.length = length;
            for (std::size_t r = 0; r < k; ++r) {
                if (!rebuild.readRecovery(matrix.used[r], offset, shared.sums[r], length))
                    return RebuildEnd::ReadFailed;
            }
            shared.batchCount = 0;
            for (std::uint32_t input = 0; input <= rebuild.inputCount; ++input) {
                const bool last = input == rebuild.inputCount;
                if (!last && isMissing[input]) continue;
                if (!last) {
                    if (stopped(rebuild)) return RebuildEnd::Stopped;
                    const std::size_t b = shared.batchCount++;
                    if (!rebuild.readInput(input, offset, shared.inputs[b], length)) return RebuildEnd::ReadFailed;
                    for (std::size_t r = 0; r < k; ++r) {
                        shared.batchFactors[b * k + r] = recoveryFactor(logs[input], usedExponents[r]);
                    }
                }
                if (shared.batchCount == InputBatch || (last && shared.batchCount > 0)) {
                    runTogether(crew, bySlices ? CrewTask{addBatchBySums, &shared, k, 1}
                                               : CrewTask{addBatchByBytes, &shared, length, ShareUnit});
                    shared.batchCount = 0;
                }
            }
            const std::size_t group = shared.rebuilt.size();
            for (std::size_t j = 0; j < k; j += group) {
                if (stopped(rebuild)) return RebuildEnd::Stopped;
                const std::size_t count = k - j < group ? k - j : group;
                shared.firstRebuilt = j;
                runTogether(crew, bySlices ? CrewTask{combineBySlices, &shared, count, 1}
                                           : CrewTask{combineByBytes, &shared, length, ShareUnit});
                for (std::size_t i = 0; i < count; ++i) {
                    if (!rebuild.writeRebuilt(j + i, offset, shared.rebuilt[i], length)) return RebuildEnd::WriteFailed;
                }
            }
        }
        return RebuildEnd::Done;
    };
    result.end = work();
    return result;
}

}  // namespace

RebuildResult rebuildSlices(const SliceRebuild& rebuild) {
    if (rebuild.missing.empty()) return {};
    ThreadCrew crew;
    startCrew(crew, rebuild.threads, rebuild.startThread);
    const RebuildResult result = solveAndRebuild(rebuild, crew);
    endCrew(crew);
    return result;
}
