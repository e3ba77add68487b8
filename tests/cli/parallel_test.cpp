// Jobs on several threads: each runs once, and a job may wait for one of a
// lower number.
#include "cli/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(Parallel, EachJobRunsOnceAndMayWaitForAnEarlierOne) {
    for (const std::size_t count : {0U, 1U, 2U, 3U, 16U, 200U}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::atomic<bool>> done(count);
        // Each job waits for the one before it: with jobs started out of
        // order, some thread would wait for a job that none has taken.
        bsq::for_each_parallel(count, [&](std::size_t i) {
            if (i > 0) {
                done[i - 1].wait(false);
            }
            ++runs[i];
            done[i].store(true);
            done[i].notify_all();
        });
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "job " << i << " of " << count;
        }
    }
}

} // namespace
