#include "cli/parallel.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>

namespace bsq {

namespace {

// What the threads share: the jobs, the number of the next one to take, and
// how many more threads may be started.
struct Jobs {
    const std::function<void(std::size_t)>& job;
    std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> unstarted;

    void run() {
        for (std::size_t i = 0; (i = next.fetch_add(1)) < count;) {
            job(i);
        }
    }

    // Takes one of the threads yet to be started, if any is left.
    bool take_thread() {
        std::size_t left = unstarted.load();
        while (left > 0 && !unstarted.compare_exchange_weak(left, left - 1)) {
        }
        return left > 0;
    }
};

extern "C" void* run_branch(void* jobs);

// Starts up to two more threads, each of which does the same, then runs jobs
// and waits for the threads it started. Started so, as a tree, the last
// thread starts after a few thread starts, not after all of them one by one.
void branch(Jobs& jobs) {
    pthread_t started[2];
    std::size_t count = 0;
    while (count < 2 && jobs.take_thread()) {
        // pthread_create, not std::thread: a thread the system refuses is no
        // failure here, only one helper fewer.
        if (pthread_create(&started[count], nullptr, run_branch, &jobs) == 0) {
            ++count;
        }
    }
    jobs.run();
    for (std::size_t i = 0; i < count; ++i) {
        (void)pthread_join(started[i], nullptr);
    }
}

extern "C" void* run_branch(void* jobs) {
    branch(*static_cast<Jobs*>(jobs));
    return nullptr;
}

} // namespace

void for_each_parallel(std::size_t count, const std::function<void(std::size_t)>& job) {
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    Jobs jobs{job, count, {0}, {std::min(count, processors) - std::min<std::size_t>(count, 1)}};
    branch(jobs);
}

} // namespace bsq
