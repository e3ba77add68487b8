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

// Starts up to two more threads, each of which does the same, then runs
// `first` if there is one, then jobs, and waits for the threads it started.
// Started so, as a tree, the last thread starts after a few thread starts,
// not after all of them one by one.
void branch(Jobs& jobs, const std::size_t* first = nullptr) {
    pthread_t started[2];
    std::size_t count = 0;
    while (count < 2 && jobs.take_thread()) {
        // pthread_create, not std::thread: a thread the system refuses is no
        // failure here, only one helper fewer.
        if (pthread_create(&started[count], nullptr, run_branch, &jobs) == 0) {
            ++count;
        }
    }
    if (first != nullptr) {
        jobs.job(*first);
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
    if (count == 0) {
        return;
    }
    // Job 0 is this thread's, taken before the others start: this thread is
    // running already, while one just started may still wait for a
    // processor.
    constexpr std::size_t first = 0;
    Jobs jobs{job, count, {first + 1}, {std::min(count, processors) - 1}};
    branch(jobs, &first);
}

} // namespace bsq
