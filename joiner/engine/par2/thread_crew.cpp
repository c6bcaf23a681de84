#include "thread_crew.h"

#include <memory>
#include <new>

namespace {

struct HelperStart {
    ThreadCrew* crew;
    unsigned index;
};

void runShare(ThreadCrew& crew, unsigned index) {
    const CrewTask& task = crew.task;
    const std::size_t units = (task.length + task.unit - 1) / task.unit;
    std::size_t begin = units * index / crew.members * task.unit;
    std::size_t end = units * (index + 1) / crew.members * task.unit;
    if (begin > task.length) begin = task.length;
    if (end > task.length) end = task.length;
    if (begin < end) task.run(task.context, index, begin, end);
}

void helperMain(void* argument) {
    std::unique_ptr<HelperStart> start(static_cast<HelperStart*>(argument));
    ThreadCrew& crew = *start->crew;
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

}  // namespace

void runTogether(ThreadCrew& crew, const CrewTask& task) {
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

void startCrew(ThreadCrew& crew, unsigned threads, WorkerThread* (*startThread)(WorkerEntry, void*)) {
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

void endCrew(ThreadCrew& crew) {
    if (!crew.helpers.empty()) {
        takeThreadLock(crew.lock);
        crew.ending = true;
        wakeAllWaiting(crew.changed);
        dropThreadLock(crew.lock);
        for (WorkerThread* helper : crew.helpers) {
            waitForWorkerThread(helper);
            releaseWorkerThread(helper);
        }
        crew.helpers.clear();
    }
    if (crew.changed) destroyThreadCondition(crew.changed);
    if (crew.lock) destroyThreadLock(crew.lock);
    crew.changed = nullptr;
    crew.lock = nullptr;
}
