#pragma once
// One background thread: CreateThread in the Windows build, std::thread natively.
#include <cstdint>

struct WorkerThread;

using WorkerEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread; none when the thread cannot be created.
WorkerThread* startWorkerThread(WorkerEntry entry, void* argument);
// Waits until the thread has ended (tests and orderly shutdown only; the window never waits).
void waitForWorkerThread(WorkerThread* thread);
// Forgets the thread without waiting; it runs on until it ends by itself.
void releaseWorkerThread(WorkerThread* thread);
// Asks a read or write the thread is blocked in to give up at once, so that the call fails
// (CancelSynchronousIo); natively nothing, as no native caller waits for a blocked worker.
void cancelWorkerThreadIo(WorkerThread* thread);
// The calling thread sleeps this long: the pause between tries of an operation another program blocks.
void pauseThisThread(std::uint32_t milliseconds);
