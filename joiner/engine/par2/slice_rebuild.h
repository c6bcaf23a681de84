#pragma once
// Rebuilding missing input slices from recovery slices and the slices at hand, a stretch of the
// slice at a time: memory holds one stretch per missing slice and a few more, never whole slices
// or files. The solve's row operations and each stretch's arithmetic are shared out between the
// calling thread and helper threads, each taking its own range of rows or bytes.
#include "recovery_matrix.h"
#include "thread_crew.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

enum class RebuildEnd { Done, TooFew, Stopped, ReadFailed, WriteFailed, NoMemory };

struct SliceRebuild {
    std::uint64_t sliceSize = 0;  // a multiple of 4
    std::size_t inputCount = 0;
    std::vector<std::uint32_t> missing;    // input slice numbers to rebuild, ascending
    std::vector<std::uint16_t> exponents;  // of the recovery slices offered
    // Bytes [offset, offset + length) of input slice `input` (never a missing one); bytes past the
    // end of its file read as zeros.
    std::function<bool(std::uint32_t input, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length)> readInput;
    // The same of the offered recovery slice at position `recovery` of exponents.
    std::function<bool(std::size_t recovery, std::uint64_t offset, std::uint8_t* bytes, std::uint32_t length)>
        readRecovery;
    // The rebuilt bytes of missing[position], stretch by stretch in order.
    std::function<bool(std::size_t position, std::uint64_t offset, const std::uint8_t* bytes, std::uint32_t length)>
        writeRebuilt;
    // Called once the solve has shown that the missing slices can be rebuilt, before any slice is
    // read: work that only a repair that will succeed may do (anything but Done ends the rebuild so).
    std::function<RebuildEnd()> solved;
    const std::atomic<bool>* stopRequested = nullptr;
    // Thousandths of the solve for the missing slices, each new value; the solve is the part of a
    // rebuild that grows as the cube of the slices missing.
    std::function<void(std::uint32_t permille)> solveProgress;
    unsigned threads = 1;  // the caller and threads - 1 helpers
    WorkerThread* (*startThread)(WorkerEntry, void*) = startWorkerThread;
    std::uint64_t memoryLimit = 64u << 20;  // for the stretches together
};

struct RebuildResult {
    RebuildEnd end = RebuildEnd::Done;
    std::size_t moreNeeded = 0;  // with TooFew: how many more recovery slices would do
};

RebuildResult rebuildSlices(const SliceRebuild& rebuild);

// How many bytes of every slice one pass works on: a multiple of 64, at most the slice (rounded
// up), and as much as the memory limit allows for `buffers` stretches; 0 when not even 64 bytes fit.
std::uint64_t rebuildStretch(std::uint64_t sliceSize, std::size_t buffers, std::uint64_t memoryLimit);
