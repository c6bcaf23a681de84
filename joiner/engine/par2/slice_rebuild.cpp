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

struct Crew;

// One round of work for every thread: `run` over the thread's range of [0, length).
struct CrewTask {
    void (*run)(Crew& crew, std::size_t begin, std::size_t end) = nullptr;
    std::size_t length = 0;
};

struct Crew {
    ThreadLock* lock = nullptr;
    ThreadCondition* changed = nullptr;
    std::vector<WorkerThread*> helpers;
    unsigned members = 1;  // the caller and its helpers
    std::uint64_t round = 0;
    unsigned unfinished = 0;
    bool ending = false;
    CrewTask task;

    // What the tasks work on.
    std::vector<std::uint8_t*> sums;     // one per missing slice
    std::vector<std::uint8_t*> inputs;   // the batch read
    std::size_t batchCount = 0;
    std::vector<std::uint16_t> batchFactors;  // [b * k + r]
    const std::uint16_t* inverseRow = nullptr;
    std::uint8_t* rebuilt = nullptr;
};

struct HelperStart {
    Crew* crew;
    unsigned index;
};

// The range of [0, length) a member works on, split at multiples of 64.
void memberRange(const Crew& crew, unsigned index, std::size_t length, std::size_t& begin, std::size_t& end) {
    const std::size_t units = (length + 63) / 64;
    begin = units * index / crew.members * 64;
    end = units * (index + 1) / crew.members * 64;
    if (begin > length) begin = length;
    if (end > length) end = length;
}

void runShare(Crew& crew, unsigned index) {
    std::size_t begin = 0, end = 0;
    memberRange(crew, index, crew.task.length, begin, end);
    if (begin < end) crew.task.run(crew, begin, end);
}

void helperMain(void* argument) {
    std::unique_ptr<HelperStart> start(static_cast<HelperStart*>(argument));
    Crew& crew = *start->crew;
    std::uint64_t seen = 0;
    for (;;) {
        takeThreadLock(crew.lock);
        while (!crew.ending && crew.round == seen) waitForCondition(crew.changed, crew.lock);
        if (crew.ending) {
            dropThreadLock(crew.lock);
            return;
        }
        seen = crew.round;
        dropThreadLock(crew.lock);
        runShare(crew, start->index);
        takeThreadLock(crew.lock);
        if (--crew.unfinished == 0) wakeAllWaiting(crew.changed);
        dropThreadLock(crew.lock);
    }
}

// Runs the task on every member, the caller taking share 0, and returns when all are done.
void runTogether(Crew& crew, CrewTask task) {
    crew.task = task;
    if (!crew.helpers.empty()) {
        takeThreadLock(crew.lock);
        crew.unfinished = static_cast<unsigned>(crew.helpers.size());
        ++crew.round;
        wakeAllWaiting(crew.changed);
        dropThreadLock(crew.lock);
    }
    runShare(crew, 0);
    if (crew.helpers.empty()) return;
    takeThreadLock(crew.lock);
    while (crew.unfinished != 0) waitForCondition(crew.changed, crew.lock);
    dropThreadLock(crew.lock);
}

// Helpers as far as they start; fewer (down to none) is slower, never wrong.
void startCrew(Crew& crew, unsigned threads, WorkerThread* (*startThread)(WorkerEntry, void*)) {
    if (threads <= 1) return;
    crew.lock = createThreadLock();
    crew.changed = createThreadCondition();
    if (!crew.lock || !crew.changed) return;
    for (unsigned i = 1; i < threads; ++i) {
        auto* start = new (std::nothrow) HelperStart{&crew, i};
        if (!start) break;
        // Members are counted before a helper starts, since it reads the count for its range.
        crew.members = i + 1;
        WorkerThread* helper = startThread(helperMain, start);
        if (!helper) {
            delete start;
            crew.members = i;
            break;
        }
        crew.helpers.push_back(helper);
    }
}

void endCrew(Crew& crew) {
    if (!crew.helpers.empty()) {
        takeThreadLock(crew.lock);
        crew.ending = true;
        wakeAllWaiting(crew.changed);
        dropThreadLock(crew.lock);
        for (WorkerThread* helper : crew.helpers) {
            waitForWorkerThread(helper);
            releaseWorkerThread(helper);
        }
    }
    if (crew.changed) destroyThreadCondition(crew.changed);
    if (crew.lock) destroyThreadLock(crew.lock);
}

// sums_r ^= factor(b, r) * input_b over [begin, end), a cache piece at a time.
void addBatch(Crew& crew, std::size_t begin, std::size_t end) {
    const std::size_t k = crew.sums.size();
    for (std::size_t piece = begin; piece < end; piece += CachePiece) {
        const std::size_t length = end - piece < CachePiece ? end - piece : CachePiece;
        for (std::size_t r = 0; r < k; ++r) {
            for (std::size_t b = 0; b < crew.batchCount; ++b) {
                gf16MultiplyAdd(crew.sums[r] + piece, crew.inputs[b] + piece, length, crew.batchFactors[b * k + r]);
            }
        }
    }
}

// rebuilt = sum over r of inverseRow[r] * sums_r over [begin, end).
void combineSums(Crew& crew, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) crew.rebuilt[i] = 0;
    for (std::size_t r = 0; r < crew.sums.size(); ++r) {
        gf16MultiplyAdd(crew.rebuilt + begin, crew.sums[r] + begin, end - begin, crew.inverseRow[r]);
    }
}

bool stopped(const SliceRebuild& rebuild) { return rebuild.stopRequested && *rebuild.stopRequested; }

bool stopAsked(void* rebuild) { return stopped(*static_cast<const SliceRebuild*>(rebuild)); }

}  // namespace

std::uint64_t rebuildStretch(std::uint64_t sliceSize, std::size_t buffers, std::uint64_t memoryLimit) {
    const std::uint64_t whole = (sliceSize + 63) / 64 * 64;
    if (buffers == 0) return whole;
    const std::uint64_t fits = memoryLimit / buffers / 64 * 64;
    return whole < fits ? whole : fits;
}

RebuildResult rebuildSlices(const SliceRebuild& rebuild) {
    RebuildResult result;
    const std::size_t k = rebuild.missing.size();
    if (k == 0) return result;
    RecoveryMatrix matrix;
    switch (solveRecoveryMatrix(rebuild.inputCount, rebuild.missing, rebuild.exponents, matrix, stopAsked,
                                const_cast<SliceRebuild*>(&rebuild))) {
    case SolveEnd::Solved:
        break;
    case SolveEnd::Stopped:
        result.end = RebuildEnd::Stopped;
        return result;
    case SolveEnd::NoMemory:
        result.end = RebuildEnd::NoMemory;
        return result;
    case SolveEnd::TooFew:
        result.end = RebuildEnd::TooFew;
        // Repeated or useless exponents count as none: each missing slice needs a row of its own.
        result.moreNeeded = k - matrix.used.size();
        return result;
    }

    const std::size_t buffers = k + InputBatch + 1;
    const std::uint64_t stretch = rebuildStretch(rebuild.sliceSize, buffers, rebuild.memoryLimit);
    if (stretch == 0 || stretch > SIZE_MAX / buffers) {
        result.end = RebuildEnd::NoMemory;
        return result;
    }
    std::unique_ptr<std::uint8_t[]> memory(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(stretch) * buffers]);
    if (!memory) {
        result.end = RebuildEnd::NoMemory;
        return result;
    }
    Crew crew;
    for (std::size_t r = 0; r < k; ++r) crew.sums.push_back(memory.get() + r * stretch);
    for (std::size_t b = 0; b < InputBatch; ++b) crew.inputs.push_back(memory.get() + (k + b) * stretch);
    crew.rebuilt = memory.get() + (k + InputBatch) * stretch;
    crew.batchFactors.resize(InputBatch * k);
    startCrew(crew, rebuild.threads, rebuild.startThread);

    const std::vector<std::uint16_t> logs = gf16InputConstantLogs(rebuild.inputCount);
    std::vector<std::uint16_t> usedExponents(k);
    for (std::size_t r = 0; r < k; ++r) usedExponents[r] = rebuild.exponents[matrix.used[r]];
    std::vector<bool> isMissing(rebuild.inputCount, false);
    for (std::uint32_t input : rebuild.missing) isMissing[input] = true;

    auto work = [&]() -> RebuildEnd {
        for (std::uint64_t offset = 0; offset < rebuild.sliceSize; offset += stretch) {
            const auto length = static_cast<std::uint32_t>(
                rebuild.sliceSize - offset < stretch ? rebuild.sliceSize - offset : stretch);
            for (std::size_t r = 0; r < k; ++r) {
                if (!rebuild.readRecovery(matrix.used[r], offset, crew.sums[r], length)) return RebuildEnd::ReadFailed;
            }
            crew.batchCount = 0;
            for (std::uint32_t input = 0; input <= rebuild.inputCount; ++input) {
                const bool last = input == rebuild.inputCount;
                if (!last && isMissing[input]) continue;
                if (!last) {
                    if (stopped(rebuild)) return RebuildEnd::Stopped;
                    const std::size_t b = crew.batchCount++;
                    if (!rebuild.readInput(input, offset, crew.inputs[b], length)) return RebuildEnd::ReadFailed;
                    for (std::size_t r = 0; r < k; ++r) {
                        crew.batchFactors[b * k + r] = recoveryFactor(logs[input], usedExponents[r]);
                    }
                }
                if (crew.batchCount == InputBatch || (last && crew.batchCount > 0)) {
                    runTogether(crew, CrewTask{addBatch, length});
                    crew.batchCount = 0;
                }
            }
            for (std::size_t j = 0; j < k; ++j) {
                if (stopped(rebuild)) return RebuildEnd::Stopped;
                crew.inverseRow = &matrix.inverse[j * k];
                runTogether(crew, CrewTask{combineSums, length});
                if (!rebuild.writeRebuilt(j, offset, crew.rebuilt, length)) return RebuildEnd::WriteFailed;
            }
        }
        return RebuildEnd::Done;
    };
    result.end = work();
    endCrew(crew);
    return result;
}
