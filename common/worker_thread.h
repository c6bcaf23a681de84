#pragma once
// One background thread: CreateThread in the Windows build, std::thread natively.

struct WorkerThread;

using WorkerEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread; none when the thread cannot be created.
WorkerThread* startWorkerThread(WorkerEntry entry, void* argument);
// Waits until the thread has ended (tests and orderly shutdown only; the window never waits).
void waitForWorkerThread(WorkerThread* thread);
// Forgets the thread without waiting; it runs on until it ends by itself.
void releaseWorkerThread(WorkerThread* thread);
