// Native side of the worker thread.
#include "worker_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>

struct WorkerThread {
    std::thread thread;
};

struct ThreadLock {
    std::mutex mutex;
};

struct ThreadCondition {
    std::condition_variable condition;
};

WorkerThread* startWorkerThread(WorkerEntry entry, void* argument) {
    WorkerThread* worker = new (std::nothrow) WorkerThread;
    if (!worker) return nullptr;
    try {
        worker->thread = std::thread(entry, argument);
    } catch (const std::system_error&) {  // the standard library's only way to report it
        delete worker;
        return nullptr;
    }
    return worker;
}

void waitForWorkerThread(WorkerThread* worker) {
    if (worker && worker->thread.joinable()) worker->thread.join();
}

void releaseWorkerThread(WorkerThread* worker) {
    if (!worker) return;
    if (worker->thread.joinable()) worker->thread.detach();
    delete worker;
}

ThreadLock* createThreadLock() { return new (std::nothrow) ThreadLock; }

void destroyThreadLock(ThreadLock* lock) { delete lock; }

void takeThreadLock(ThreadLock* lock) { lock->mutex.lock(); }

void dropThreadLock(ThreadLock* lock) { lock->mutex.unlock(); }

ThreadCondition* createThreadCondition() { return new (std::nothrow) ThreadCondition; }

void destroyThreadCondition(ThreadCondition* condition) { delete condition; }

void waitForCondition(ThreadCondition* condition, ThreadLock* lock) {
    // The caller already holds the mutex and keeps holding it afterwards.
    std::unique_lock<std::mutex> held(lock->mutex, std::adopt_lock);
    condition->condition.wait(held);
    held.release();
}

void wakeAllWaiting(ThreadCondition* condition) { condition->condition.notify_all(); }

unsigned usableProcessorCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned known = std::thread::hardware_concurrency();
    return known > 0 ? known : 1;
}

void cancelWorkerThreadIo(WorkerThread*) {}

void pauseThisThread(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t steadyMilliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
