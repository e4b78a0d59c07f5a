#pragma once

// A few threads, started once and kept for the renderer's lifetime, that
// share the rows of tiles of a frame with the calling thread. Tasks are
// claimed one at a time, so a slow row does not hold the others back.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace brindova::render {

// What a pool runs: `run_task` once per task index, on any thread, then
// `worker_done` once on every thread that ran at least one task, after its
// last one. Threads are numbered 0 (the caller) to thread_count() - 1.
class PoolJob {
public:
    virtual void run_task(std::size_t worker, std::size_t task) = 0;
    virtual void worker_done(std::size_t worker) = 0;

protected:
    ~PoolJob() = default;
};

class WorkerPool {
public:
    // `helpers` threads besides the caller; 0 runs every job on the caller.
    explicit WorkerPool(std::size_t helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::size_t thread_count() const { return helpers_.size() + 1; }

    // Runs tasks [0, task_count) and returns when all are done. The caller
    // works too; a helper that has not woken up by the time the tasks are
    // gone is not waited for.
    void run(std::size_t task_count, PoolJob& job);

    // Helpers for a machine: one fewer than its hardware threads, at most
    // `limit`; none where the count is unknown or 1.
    static std::size_t helpers_for(unsigned hardware_threads, std::size_t limit);

private:
    void helper_loop(std::size_t worker);
    void work(std::size_t worker, PoolJob& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // Guarded by mutex_.
    std::uint64_t generation_ = 0;
    bool open_ = false;       // woken helpers may still join the current job
    bool stopping_ = false;
    std::size_t active_ = 0;  // helpers inside the current job
    PoolJob* job_ = nullptr;
    std::size_t task_count_ = 0;  // set under mutex_ before helpers join

    std::atomic<std::size_t> next_task_{0};
    std::vector<std::thread> helpers_;
};

}  // namespace brindova::render
