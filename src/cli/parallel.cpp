#include "cli/parallel.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>
#include <vector>

namespace bsq {

namespace {

// What the threads share: the jobs, and the number of the next one to take.
struct Jobs {
    const std::function<void(std::size_t)>& job;
    std::size_t count;
    std::atomic<std::size_t> next{0};

    void run() {
        for (std::size_t i = 0; (i = next.fetch_add(1)) < count;) {
            job(i);
        }
    }
};

extern "C" void* run_jobs(void* jobs) {
    static_cast<Jobs*>(jobs)->run();
    return nullptr;
}

} // namespace

void for_each_parallel(std::size_t count, const std::function<void(std::size_t)>& job) {
    Jobs jobs{job, count};
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    // pthread_create, not std::thread: a thread the system refuses is no
    // failure here, only one helper fewer.
    std::vector<pthread_t> helpers;
    for (std::size_t i = 1; i < std::min(count, processors); ++i) {
        pthread_t thread{};
        if (pthread_create(&thread, nullptr, run_jobs, &jobs) != 0) {
            break;
        }
        helpers.push_back(thread);
    }
    jobs.run();
    for (const pthread_t thread : helpers) {
        (void)pthread_join(thread, nullptr);
    }
}

} // namespace bsq
