// Native side of the worker thread.
#include "worker_thread.h"

#include <chrono>
#include <new>
#include <system_error>
#include <thread>

struct WorkerThread {
    std::thread thread;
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

void cancelWorkerThreadIo(WorkerThread*) {}

void pauseThisThread(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
