#include "worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

void markDone(void* argument) { static_cast<std::atomic<int>*>(argument)->fetch_add(1); }

}  // namespace

TEST(WorkerThread, RunsTheEntryWithItsArgument) {
    std::atomic<int> calls{0};
    WorkerThread* worker = startWorkerThread(markDone, &calls);
    ASSERT_NE(worker, nullptr);
    waitForWorkerThread(worker);
    releaseWorkerThread(worker);
    EXPECT_EQ(calls.load(), 1);
}
