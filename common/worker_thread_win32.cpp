// Win32 side of the worker thread.
#include "worker_thread.h"

#include <new>
#include <windows.h>

#include "realigned_entry.h"

struct WorkerThread {
    HANDLE handle;
};

struct ThreadLock {
    SRWLOCK lock;
};

struct ThreadCondition {
    CONDITION_VARIABLE condition;
};

namespace {

struct ThreadStart {
    WorkerEntry entry;
    void* argument;
};

// The thread owns its start record, so releasing the handle early never frees what it still reads.
REALIGNED_ENTRY DWORD WINAPI threadStart(LPVOID parameter) {
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.entry(start.argument);
    return 0;
}

unsigned bitsSet(DWORD_PTR mask) {
    unsigned count = 0;
    for (; mask; mask &= mask - 1) ++count;
    return count;
}

}  // namespace

WorkerThread* startWorkerThread(WorkerEntry entry, void* argument) {
    ThreadStart* start = new (std::nothrow) ThreadStart{entry, argument};
    WorkerThread* worker = new (std::nothrow) WorkerThread{nullptr};
    if (start && worker) {
        // Default security and stack size.
        worker->handle = CreateThread(nullptr, 0, threadStart, start, 0, nullptr);
        if (worker->handle) return worker;
    }
    delete start;
    delete worker;
    return nullptr;
}

void waitForWorkerThread(WorkerThread* worker) {
    if (worker) WaitForSingleObject(worker->handle, INFINITE);
}

void releaseWorkerThread(WorkerThread* worker) {
    if (!worker) return;
    CloseHandle(worker->handle);
    delete worker;
}

ThreadLock* createThreadLock() {
    ThreadLock* lock = new (std::nothrow) ThreadLock;
    if (lock) InitializeSRWLock(&lock->lock);
    return lock;
}

// An SRW lock and a condition variable hold no system resources; only the record is freed.
void destroyThreadLock(ThreadLock* lock) { delete lock; }

void takeThreadLock(ThreadLock* lock) { AcquireSRWLockExclusive(&lock->lock); }

void dropThreadLock(ThreadLock* lock) { ReleaseSRWLockExclusive(&lock->lock); }

ThreadCondition* createThreadCondition() {
    ThreadCondition* condition = new (std::nothrow) ThreadCondition;
    if (condition) InitializeConditionVariable(&condition->condition);
    return condition;
}

void destroyThreadCondition(ThreadCondition* condition) { delete condition; }

void waitForCondition(ThreadCondition* condition, ThreadLock* lock) {
    SleepConditionVariableSRW(&condition->condition, &lock->lock, INFINITE, 0);
}

void wakeAllWaiting(ThreadCondition* condition) { WakeAllConditionVariable(&condition->condition); }

unsigned usableProcessorCount() {
    // The processors the process may run on, which a job or the user can restrict.
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        const unsigned count = bitsSet(process);
        if (count > 0) return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

void cancelWorkerThreadIo(WorkerThread* worker) {
    if (worker) CancelSynchronousIo(worker->handle);
}

void pauseThisThread(std::uint32_t milliseconds) { Sleep(milliseconds); }

std::uint32_t steadyMilliseconds() { return GetTickCount(); }
