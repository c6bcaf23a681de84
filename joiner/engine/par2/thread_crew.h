#pragma once
// The calling thread and a few helper threads working together on one range at a time: each
// round every member runs the same task on its own share of the range, and the caller returns
// once all are done. Helpers wait between rounds, so a crew serves many short rounds.
#include "worker_thread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One round of work: run(context, member, begin, end) over each member's share of [0, length),
// the shares split at multiples of unit.
struct CrewTask {
    void (*run)(void* context, unsigned member, std::size_t begin, std::size_t end) = nullptr;
    void* context = nullptr;
    std::size_t length = 0;
    std::size_t unit = 1;
};

struct ThreadCrew {
    ThreadLock* lock = nullptr;
    ThreadCondition* changed = nullptr;
    std::vector<WorkerThread*> helpers;
    unsigned members = 1;  // the caller and its helpers
    std::uint64_t round = 0;
    unsigned unfinished = 0;
    bool ending = false;
    CrewTask task;
};

// Helpers as far as they start (threads - 1 at most); fewer, down to none, is slower, never wrong.
void startCrew(ThreadCrew& crew, unsigned threads, WorkerThread* (*startThread)(WorkerEntry, void*));
// Runs the task on every member, the caller taking share 0, and returns when all are done.
void runTogether(ThreadCrew& crew, const CrewTask& task);
// Ends and waits for every helper.
void endCrew(ThreadCrew& crew);
