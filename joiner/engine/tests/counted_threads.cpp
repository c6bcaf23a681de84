#include "counted_threads.h"

std::atomic<int> runningThreads{0};
std::atomic<int> startsBeforeFailure{-1};

namespace {

struct CountedStart {
    WorkerEntry entry;
    void* argument;
};

void countedMain(void* argument) {
    const CountedStart start = *static_cast<CountedStart*>(argument);
    delete static_cast<CountedStart*>(argument);
    start.entry(start.argument);
    --runningThreads;
}

}  // namespace

WorkerThread* countedThreadStart(WorkerEntry entry, void* argument) {
    if (startsBeforeFailure.load() == 0) return nullptr;
    if (startsBeforeFailure.load() > 0) --startsBeforeFailure;
    ++runningThreads;
    CountedStart* start = new CountedStart{entry, argument};
    WorkerThread* thread = startWorkerThread(countedMain, start);
    if (!thread) {
        --runningThreads;
        delete start;
    }
    return thread;
}
