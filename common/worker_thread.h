#pragma once
// Background threads and what they share: CreateThread, SRW locks and condition variables in the
// Windows build, std::thread and its mutex and condition natively.
#include <cstdint>

struct WorkerThread;

using WorkerEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread; none when the thread cannot be created.
WorkerThread* startWorkerThread(WorkerEntry entry, void* argument);
// Waits until the thread has ended. A window's thread waits only for a thread it told to stop, once
// nothing can hold that thread up for long: the viewer first cancels a read its decode is blocked
// in (cancelWorkerThreadIo), the joiner waits until the worker is past its last request.
void waitForWorkerThread(WorkerThread* thread);
// Forgets the thread without waiting; it runs on until it ends by itself.
void releaseWorkerThread(WorkerThread* thread);

// A lock over state that several threads change, and a condition a thread waits on under it
// until another one has changed that state.
struct ThreadLock;
struct ThreadCondition;

// None when the system has no room for it.
ThreadLock* createThreadLock();
void destroyThreadLock(ThreadLock* lock);
void takeThreadLock(ThreadLock* lock);
void dropThreadLock(ThreadLock* lock);

ThreadCondition* createThreadCondition();
void destroyThreadCondition(ThreadCondition* condition);
// With the lock held: gives it up while waiting and holds it again on return, which can also come
// without a wake, so the caller tests its state again.
void waitForCondition(ThreadCondition* condition, ThreadLock* lock);
// Wakes every thread waiting on the condition.
void wakeAllWaiting(ThreadCondition* condition);

// How many processors this process may run on; at least 1.
unsigned usableProcessorCount();
// Asks a read or write the thread is blocked in to give up at once, so that the call fails
// (CancelSynchronousIo); natively nothing, as no native caller waits for a blocked worker. A read
// that begins after this call is not affected.
void cancelWorkerThreadIo(WorkerThread* thread);
// The calling thread sleeps this long: the pause between tries of an operation another program blocks.
void pauseThisThread(std::uint32_t milliseconds);
// Milliseconds of a clock that never goes back; it wraps after 49 days, so only differences count.
std::uint32_t steadyMilliseconds();
