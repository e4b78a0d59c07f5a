#include "render/worker_pool.h"

#include <algorithm>

namespace brindova::render {

WorkerPool::WorkerPool(std::size_t helpers) {
    helpers_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) helpers_.emplace_back([this, i] { helper_loop(i + 1); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

std::size_t WorkerPool::helpers_for(unsigned hardware_threads, std::size_t limit) {
    if (hardware_threads <= 1) return 0;
    return std::min<std::size_t>(hardware_threads - 1u, limit);
}

void WorkerPool::work(std::size_t worker, PoolJob& job) {
    bool worked = false;
    for (;;) {
        const std::size_t task = next_task_.fetch_add(1, std::memory_order_relaxed);
        if (task >= task_count_) break;
        job.run_task(worker, task);
        worked = true;
    }
    if (worked) job.worker_done(worker);
}

void WorkerPool::run(std::size_t task_count, PoolJob& job) {
    if (task_count == 0) return;
    if (helpers_.empty() || task_count == 1) {
        for (std::size_t task = 0; task < task_count; ++task) job.run_task(0, task);
        job.worker_done(0);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        job_ = &job;
        task_count_ = task_count;
        next_task_.store(0, std::memory_order_relaxed);
        open_ = true;
        ++generation_;
    }
    // The tasks are posted before the helpers wake, so a woken helper starts
    // on one at once; waking them takes long enough that the caller does not
    // wait for it.
    wake_.notify_all();
    work(0, job);
    std::unique_lock lock(mutex_);
    // Helpers that wake from here on find nothing to join.
    open_ = false;
    idle_.wait(lock, [this] { return active_ == 0; });
    job_ = nullptr;
}

void WorkerPool::helper_loop(std::size_t worker) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (open_ && generation_ != seen); });
        if (stopping_) return;
        seen = generation_;
        ++active_;
        PoolJob& job = *job_;
        lock.unlock();
        work(worker, job);
        lock.lock();
        if (--active_ == 0) idle_.notify_one();
    }
}

}  // namespace brindova::render
