// The worker's hand-off with real threads: a window thread that handles one request message at a
// time, as a dialog's thread handles sent messages, and workers whose requests meet in forced orders.
#include "worker_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Long enough for any loaded machine; only a worker that never returns reaches it.
constexpr auto HangLimit = std::chrono::seconds(30);

// The window's thread: each message runs the hand-off's queue there, in the order sent.
struct WindowThread {
    WorkerHandoff& handoff;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> messages;
    bool ending = false;
    std::thread thread;

    explicit WindowThread(WorkerHandoff& h) : handoff(h), thread([this] { loop(); }) {}
    ~WindowThread() {
        {
            std::lock_guard<std::mutex> held(mutex);
            ending = true;
        }
        changed.notify_all();
        thread.join();
    }
    void loop() {
        for (;;) {
            std::function<void()> message;
            {
                std::unique_lock<std::mutex> held(mutex);
                changed.wait(held, [&] { return ending || !messages.empty(); });
                if (messages.empty()) return;
                message = std::move(messages.front());
                messages.pop_front();
            }
            message();
        }
    }
    void post(std::function<void()> message) {
        {
            std::lock_guard<std::mutex> held(mutex);
            messages.push_back(std::move(message));
        }
        changed.notify_all();
    }
    // As SendMessage: returns once the window's thread has handled the request message.
    void send() {
        std::promise<void> handled;
        std::future<void> done = handled.get_future();
        post([&] {
            runHandedOff(handoff);
            handled.set_value();
        });
        done.wait();
    }
};

// A gate one thread waits at until another opens it.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> shared = opened.get_future().share();
    void open() { opened.set_value(); }
    void pass() const { shared.wait(); }
};

// Everything a scene's threads touch lives on the heap: a scene whose worker never returns is
// left behind, so that the test fails instead of hanging or freeing what that thread still uses.
struct Scene {
    WorkerHandoff handoff;
    WindowThread* window = nullptr;
    std::atomic<int> endingRuns{0}, nextRuns{0};
    std::function<void()> endingRequest = [this] { ++endingRuns; };
    std::function<void()> nextRequest = [this] { ++nextRuns; };
    std::future<void> ending, next;
    Gate nextQueued, release, nextSent;  // the orders the cases force

    Scene() {
        setUpHandoff(handoff);
        window = new WindowThread(handoff);
    }
    ~Scene() {
        delete window;
        endHandoff(handoff);
    }
    static bool returns(std::future<void>& worker) {
        return worker.valid() && worker.wait_for(HangLimit) == std::future_status::ready;
    }
};

// The ending worker's last request (the window turns idle) and the next worker's first meet: the
// window has run the ending worker's request and the next one hands off before the ending one
// collects its own; or the next one queues while the ending one's request still waits.
TEST(WorkerHandoff, AnEndingWorkerAndTheNextOneNeverTakeEachOthersRequest) {
    struct Case {
        const char* name;
        // Runs on the ending worker's thread as its request message; `next` starts the next worker,
        // whose own request message runs `nextAsk`.
        std::function<void(Scene&, const std::function<void(std::function<void()>)>& startNext)> endingAsk;
    } cases[] = {
        {"the next worker hands off after the window ran the ending one's request",
         [](Scene& scene, const auto& startNext) {
             scene.window->send();
             startNext([&scene] { scene.window->send(); });
             scene.next.wait();
         }},
        {"the next worker queues before the window takes the ending one's request",
         [](Scene& scene, const auto& startNext) {
             startNext([&scene] {
                 scene.nextQueued.open();
                 scene.release.pass();
                 scene.window->send();
             });
             scene.nextQueued.pass();
             scene.window->send();
             scene.release.open();
         }},
        {"both messages reach the window before either worker collects",
         [](Scene& scene, const auto& startNext) {
             startNext([&scene] {
                 scene.window->send();
                 scene.nextSent.open();
             });
             scene.window->send();
             scene.nextSent.pass();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* scene = new Scene;
        auto startNext = [scene](std::function<void()> nextAsk) {
            scene->next = std::async(std::launch::async,
                                     [scene, nextAsk] { handOff(scene->handoff, scene->nextRequest, nextAsk); });
        };
        scene->ending = std::async(std::launch::async, [scene, &c, startNext] {
            handOff(scene->handoff, scene->endingRequest, [&] { c.endingAsk(*scene, startNext); });
        });
        const bool endingReturned = Scene::returns(scene->ending);
        const bool nextReturned = Scene::returns(scene->next);
        EXPECT_TRUE(endingReturned);
        EXPECT_TRUE(nextReturned);
        EXPECT_EQ(scene->endingRuns.load(), 1);
        EXPECT_EQ(scene->nextRuns.load(), 1);
        if (!endingReturned || !nextReturned) continue;  // a worker still waits: the scene stays
        delete scene;
    }
}

// A request is over for its worker only once it has run, wherever it was taken: by the worker's own
// message, by one that came before it (another program may send the message), or not at all when
// the window is gone.
TEST(WorkerHandoff, AWorkerReturnsOnceItsRequestHasRunOrWasDropped) {
    struct Case {
        const char* name;
        bool strayMessageFirst;  // a message sent by someone else takes the request before the worker's own
        bool windowGone;         // the worker's message reaches no window
        int runs;
    } cases[] = {
        {"taken by the worker's own message", false, false, 1},
        {"taken by a message before it, still running when the worker's own finds nothing", true, false, 1},
        {"the window is gone", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Gate running, release;
        std::atomic<bool> finished{false};
        std::function<void()> request = [&] {
            running.open();
            // As a message box would: the window's thread stays inside the request for a while.
            if (c.strayMessageFirst) release.pass();
            ++scene.endingRuns;
            finished = true;
        };
        bool finishedOnReturn = false;
        std::thread worker([&] {
            handOff(scene.handoff, request, [&] {
                if (c.windowGone) return;
                if (c.strayMessageFirst) {
                    scene.window->post([&] { runHandedOff(scene.handoff); });
                    running.pass();
                    // The worker's own message, handled inside the running request's loop, finds nothing.
                    runHandedOff(scene.handoff);
                    release.open();
                    return;
                }
                scene.window->send();
            });
            finishedOnReturn = finished;
        });
        worker.join();
        EXPECT_EQ(scene.endingRuns.load(), c.runs);
        EXPECT_EQ(finishedOnReturn, c.runs == 1);
    }
}

// Many workers handing off at once, in whatever order the threads meet: every request runs once
// and every worker returns.
TEST(WorkerHandoff, WorkersHandingOffAtOnce) {
    constexpr int Workers = 40;
    constexpr int RequestsEach = 3;
    auto* scene = new Scene;
    std::atomic<int> runs{0};
    std::function<void()> request = [&runs] { ++runs; };
    std::vector<std::future<void>> workers;
    for (int i = 0; i < Workers; ++i) {
        workers.push_back(std::async(std::launch::async, [scene, &request] {
            for (int r = 0; r < RequestsEach; ++r) handOff(scene->handoff, request, [scene] { scene->window->send(); });
        }));
    }
    bool allReturned = true;
    for (auto& worker : workers) allReturned = Scene::returns(worker) && allReturned;
    ASSERT_TRUE(allReturned);
    EXPECT_EQ(runs.load(), Workers * RequestsEach);
    delete scene;
}

}  // namespace
