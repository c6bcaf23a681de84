#pragma once
// Thread starts that keep count of the threads still running, and can be made to fail.
#include "worker_thread.h"

#include <atomic>

// Threads started through countedThreadStart that have not yet returned from their entry.
extern std::atomic<int> runningThreads;
// How many more starts succeed; -1: all of them.
extern std::atomic<int> startsBeforeFailure;

WorkerThread* countedThreadStart(WorkerEntry entry, void* argument);
