// The hand-off from the worker to the hashing threads: what each watcher sees, in which order,
// how much memory the ring holds, and that no thread outlives the ring however it ends.
#include "block_ring.h"

#include "counted_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t BlockSize = 256;
// The worker's own load against the watchers' weights, as the join gives it.
constexpr unsigned CopyWeight = 2;

// The bytes of block `sequence`: every byte tells which block it belongs to, so a watcher that
// is handed a block the worker has already filled again sees it.
std::uint32_t lengthOf(std::uint32_t sequence) { return 1 + (sequence * 37) % BlockSize; }
std::uint8_t byteOf(std::uint32_t sequence, std::uint32_t i) { return static_cast<std::uint8_t>(sequence * 13 + i); }

// Writes down everything it is handed, as text, and checks each block's bytes.
struct Recorder {
    std::string seen;
    std::uint32_t blocks = 0;
    bool damaged = false;
    bool slow = false;  // gives the worker time to run ahead and fill the ring

    BlockWatcher watcher(unsigned weight = 1) {
        return {[this](std::size_t position) { seen += "<" + std::to_string(position); },
                [this](const std::uint8_t* bytes, std::uint32_t length) {
                    if (slow) std::this_thread::yield();
                    const std::uint32_t sequence = blocks++;
                    if (length != lengthOf(sequence)) damaged = true;
                    for (std::uint32_t i = 0; i < length; ++i) {
                        if (bytes[i] != byteOf(sequence, i)) damaged = true;
                    }
                    seen += "." + std::to_string(length);
                },
                [this] { seen += ">"; }, weight};
    }
};

// What the worker passes: parts of these many blocks, in list positions from 0.
std::string passParts(BlockRing& ring, const std::vector<std::uint32_t>& partBlocks) {
    std::string expected;
    std::uint32_t sequence = 0;
    for (std::size_t position = 0; position < partBlocks.size(); ++position) {
        passPartStart(ring, position);
        expected += "<" + std::to_string(position);
        for (std::uint32_t b = 0; b < partBlocks[position]; ++b, ++sequence) {
            std::uint8_t* block = claimBlock(ring);
            const std::uint32_t length = lengthOf(sequence);
            for (std::uint32_t i = 0; i < length; ++i) block[i] = byteOf(sequence, i);
            passBlock(ring, length);
            expected += "." + std::to_string(length);
        }
        passPartEnd(ring);
        expected += ">";
    }
    return expected;
}

BlockRing* openWatched(RingPlan plan, std::size_t blocks) {
    BlockRing* ring = openBlockRing(BlockSize, blocks);
    if (ring) startWatching(*ring, std::move(plan), countedThreadStart);
    return ring;
}

class BlockRingTest : public ::testing::Test {
public:
    void SetUp() override {
        runningThreads = 0;
        startsBeforeFailure = -1;
    }
};

std::vector<unsigned> weightsOf(const WatcherLane& lane) {
    std::vector<unsigned> weights;
    for (const BlockWatcher& watcher : lane) weights.push_back(watcher.weight);
    return weights;
}

// The weights each thread of the plan runs.
std::vector<std::vector<unsigned>> threadWeights(const RingPlan& plan) {
    std::vector<std::vector<unsigned>> threads;
    for (const WatcherLane& lane : plan.threads) threads.push_back(weightsOf(lane));
    return threads;
}

TEST(BlockRingPlan, SharesWatchersOutByProcessorsAndWeight) {
    struct Case {
        const char* name;
        std::vector<unsigned> weights;
        unsigned processors;
        std::vector<unsigned> onWorker;              // weights the worker runs
        std::vector<std::vector<unsigned>> threads;  // weights each thread runs
    };
    const Case cases[] = {
        {"one processor: the worker does all", {1, 16, 9}, 1, {1, 16, 9}, {}},
        {"nothing to watch: no thread", {}, 4, {}, {}},
        {"MD5 on a thread, CRC-32 beside the copy", {1, 16}, 2, {1}, {{16}}},
        {"two MD5 passes: one on the thread, one on the worker", {1, 16, 16}, 2, {16}, {{16, 1}}},
        {"no more threads than watchers", {16}, 4, {}, {{16}}},
        {"one thread each when processors abound", {1, 16, 9}, 8, {}, {{16}, {9}, {1}}},
        {"one thread fewer than processors", {1, 16, 9}, 3, {1}, {{16}, {9}}},
    };
    for (const Case& c : cases) {
        std::vector<BlockWatcher> watchers;
        for (unsigned weight : c.weights) watchers.push_back({{}, {}, {}, weight});
        const RingPlan plan = planRing(watchers, c.processors, CopyWeight);
        EXPECT_EQ(weightsOf(plan.onWorker), c.onWorker) << c.name;
        EXPECT_EQ(threadWeights(plan), c.threads) << c.name;
    }
}

TEST(BlockRingPlan, WatchersBesideTheCopyStayOnTheWorker) {
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, bool>> watchers;  // weight, beside the copy
        unsigned processors;
        std::vector<unsigned> onWorker;
        std::vector<std::vector<unsigned>> threads;
    };
    const Case cases[] = {
        {"a CRC-32 alone: no thread", {{1, true}}, 4, {1}, {}},
        {"two CRC-32s: no thread", {{1, true}, {1, true}}, 2, {1, 1}, {}},
        {"MD5 on a thread, the CRC-32 beside the copy", {{1, true}, {16, false}}, 8, {1}, {{16}}},
        {"the worker's share counts what runs beside it", {{20, true}, {16, false}, {4, false}}, 2, {20}, {{16, 4}}},
        {"one processor: the worker does all", {{1, true}, {16, false}}, 1, {1, 16}, {}},
    };
    for (const Case& c : cases) {
        std::vector<BlockWatcher> watchers;
        for (const auto& [weight, beside] : c.watchers) watchers.push_back({{}, {}, {}, weight, beside});
        const RingPlan plan = planRing(watchers, c.processors, CopyWeight);
        EXPECT_EQ(weightsOf(plan.onWorker), c.onWorker) << c.name;
        EXPECT_EQ(threadWeights(plan), c.threads) << c.name;
    }
}

TEST_F(BlockRingTest, EveryWatcherSeesEveryBlockInOrderWithItsParts) {
    struct Case {
        const char* name;
        unsigned processors;
        std::size_t blocks;
        bool slow;
        std::vector<std::uint32_t> partBlocks;
        std::size_t threads;
    };
    const Case cases[] = {
        {"one processor", 1, RingBlocks, false, {3, 0, 40}, 0},
        {"two processors: a thread and the worker", 2, RingBlocks, false, {3, 0, 40}, 1},
        {"a thread per watcher", 8, RingBlocks, false, {3, 0, 40}, 3},
        {"slow watchers fill the ring", 3, RingBlocks, true, {1, 100, 2}, 2},
        {"the smallest ring", 3, 2, true, {5, 5, 0, 5}, 2},
        {"empty parts only", 2, RingBlocks, false, {0, 0}, 1},
    };
    for (const Case& c : cases) {
        Recorder recorders[3];
        std::vector<BlockWatcher> watchers;
        for (std::size_t i = 0; i < 3; ++i) {
            recorders[i].slow = c.slow && i == 1;
            watchers.push_back(recorders[i].watcher(static_cast<unsigned>(i + 1)));
        }
        BlockRing* ring = openWatched(planRing(watchers, c.processors, CopyWeight), c.blocks);
        ASSERT_NE(ring, nullptr) << c.name;
        EXPECT_EQ(hashingThreadCount(*ring), c.threads) << c.name;
        const std::string expected = passParts(*ring, c.partBlocks);
        finishBlockRing(*ring);
        EXPECT_EQ(runningThreads.load(), 0) << c.name;
        closeBlockRing(ring);
        for (const Recorder& recorder : recorders) {
            EXPECT_EQ(recorder.seen, expected) << c.name;
            EXPECT_FALSE(recorder.damaged) << c.name;
        }
    }
}

TEST_F(BlockRingTest, TheWorkerNeverHoldsMoreBlocksThanTheRing) {
    struct Case {
        std::size_t blocks;
        unsigned processors;
        std::size_t used;  // distinct blocks the worker fills
    };
    for (const Case& c : {Case{2, 2, 2}, Case{5, 2, 5}, Case{RingBlocks, 2, RingBlocks}, Case{RingBlocks, 1, 1}}) {
        Recorder recorder;
        recorder.slow = true;
        BlockRing* ring = openWatched(planRing({recorder.watcher()}, c.processors, CopyWeight), c.blocks);
        ASSERT_NE(ring, nullptr);
        std::set<const std::uint8_t*> distinct;
        for (std::uint32_t sequence = 0; sequence < 200; ++sequence) {
            std::uint8_t* block = claimBlock(*ring);
            distinct.insert(block);
            for (std::uint32_t i = 0; i < lengthOf(sequence); ++i) block[i] = byteOf(sequence, i);
            passBlock(*ring, lengthOf(sequence));
        }
        finishBlockRing(*ring);
        closeBlockRing(ring);
        EXPECT_EQ(distinct.size(), c.used) << c.blocks << " blocks, " << c.processors << " processors";
        EXPECT_EQ(recorder.blocks, 200u);
        EXPECT_FALSE(recorder.damaged) << c.blocks;
    }
}

TEST_F(BlockRingTest, ClaimingAgainWithoutPassingGivesTheSameBlock) {
    Recorder recorder;
    BlockRing* ring = openWatched(planRing({recorder.watcher()}, 2, CopyWeight), RingBlocks);
    ASSERT_NE(ring, nullptr);
    std::uint8_t* first = claimBlock(*ring);
    EXPECT_EQ(claimBlock(*ring), first);
    closeBlockRing(ring);
    EXPECT_EQ(recorder.seen, "");
}

TEST_F(BlockRingTest, EndingEarlyLeavesNoThreadRunning) {
    struct Case {
        const char* name;
        bool closeWithoutAbandon;  // the ring's holder ends it, as a failed join does
    };
    for (const Case& c : {Case{"abandoned", false}, Case{"closed", true}}) {
        Recorder recorders[2];
        recorders[0].slow = true;
        BlockRing* ring = openWatched(planRing({recorders[0].watcher(8), recorders[1].watcher(1)}, 3, CopyWeight), 4);
        ASSERT_NE(ring, nullptr);
        passParts(*ring, {30});
        if (!c.closeWithoutAbandon) abandonBlockRing(*ring);
        closeBlockRing(ring);
        EXPECT_EQ(runningThreads.load(), 0) << c.name;
        // Whatever a watcher had seen, it saw in order and undamaged.
        EXPECT_EQ(recorders[0].seen.rfind("<0", 0), 0u) << c.name;
        EXPECT_FALSE(recorders[0].damaged) << c.name;
        EXPECT_FALSE(recorders[1].damaged) << c.name;
    }
}

TEST_F(BlockRingTest, AThreadThatCannotStartLeavesEveryWatcherToTheWorker) {
    for (int startsBefore : {0, 1, 2}) {
        startsBeforeFailure = startsBefore;
        Recorder recorders[3];
        std::vector<BlockWatcher> watchers;
        for (std::size_t i = 0; i < 3; ++i) watchers.push_back(recorders[i].watcher(static_cast<unsigned>(i + 1)));
        BlockRing* ring = openWatched(planRing(watchers, 4, CopyWeight), RingBlocks);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(hashingThreadCount(*ring), 0u) << startsBefore;
        EXPECT_EQ(runningThreads.load(), 0) << startsBefore;
        const std::string expected = passParts(*ring, {2, 7});
        finishBlockRing(*ring);
        closeBlockRing(ring);
        for (const Recorder& recorder : recorders) EXPECT_EQ(recorder.seen, expected) << startsBefore;
    }
}

}  // namespace
