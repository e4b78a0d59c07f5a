/*
 * Runs WorkerPool jobs through a PoolJob that records calls in atomics, then checks that each task
 * index ran exactly once. It also checks that each worker that ran a task got exactly one
 * `worker_done` call, and that a worker that ran none got none. A separate test pins the values of
 * `helpers_for`.
 */
#include "render/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace brindova::render {
namespace {

// Counts how often each task ran and which workers finished.
class CountingJob final : public PoolJob {
public:
    // The vectors of atomics are sized once here, since atomics cannot be moved into a vector that
    // grows.
    CountingJob(std::size_t tasks, std::size_t threads) : runs_(tasks), ran_(threads), done_(threads) {}

    // Calls may arrive from several threads at once, so both the counter and the flag are atomic.
    void run_task(std::size_t worker, std::size_t task) override {
        runs_[task].fetch_add(1);
        ran_[worker].store(true);
    }
    void worker_done(std::size_t worker) override { done_[worker].fetch_add(1); }

    void expect_each_task_once_and_each_worker_done_once() const {
        for (std::size_t t = 0; t < runs_.size(); ++t) EXPECT_EQ(runs_[t].load(), 1) << "task " << t;
        for (std::size_t w = 0; w < ran_.size(); ++w) {
            // A worker's expected `worker_done` count is 1 if it ran a task and 0 otherwise.
            EXPECT_EQ(done_[w].load(), ran_[w].load() ? 1 : 0) << "worker " << w;
        }
    }

private:
    std::vector<std::atomic<int>> runs_;
    std::vector<std::atomic<bool>> ran_;
    std::vector<std::atomic<int>> done_;
};

TEST(WorkerPool, RunsEveryTaskOnceWhateverTheHelpersAndTaskCounts) {
    for (const std::size_t helpers : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        WorkerPool pool(helpers);
        ASSERT_EQ(pool.thread_count(), helpers + 1);
        for (int round = 0; round < 50; ++round) {
            // The task count cycles through 0, 5, …, 30, so empty jobs are covered too.
            const std::size_t tasks = static_cast<std::size_t>(round % 7) * 5;
            CountingJob job(tasks, pool.thread_count());
            pool.run(tasks, job);
            job.expect_each_task_once_and_each_worker_done_once();
        }
    }
}

TEST(WorkerPool, HelpersForAMachine) {
    // The expected values fit one less than the first argument, floored at zero and capped by the
    // second.
    EXPECT_EQ(WorkerPool::helpers_for(0, 3), 0u);
    EXPECT_EQ(WorkerPool::helpers_for(1, 3), 0u);
    EXPECT_EQ(WorkerPool::helpers_for(2, 3), 1u);
    EXPECT_EQ(WorkerPool::helpers_for(16, 3), 3u);
}

}  // namespace
}  // namespace brindova::render
