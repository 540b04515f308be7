/*
 * Starts the workers and feeds them from one queue: enqueue adds a job and wakes a worker, and the
 * destructor lets them empty the queue before it joins them.
 */
#include "work_pool.h"

namespace cubecases {

work_pool::work_pool(int threads) {
  if (threads <= 1) return;
  workers_.reserve(static_cast<std::size_t>(threads));
  for (int at = 0; at < threads; ++at) workers_.emplace_back([this] { work(); });
}

work_pool::~work_pool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void work_pool::enqueue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void work_pool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to do
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run with the mutex released, so that meanwhile other workers can take jobs and new ones can
    // be queued.
    job();
  }
}

}  // namespace cubecases
