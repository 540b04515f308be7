// A fixed set of threads that run submitted tasks.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace cubecases {

// Runs tasks on `threads` worker threads, in the order they were submitted
// (each task may finish in any order).  With one thread or fewer, no
// thread is started and each task runs at once, inside submit().
// The destructor finishes every task already submitted, then joins.
class work_pool {
 public:
  explicit work_pool(int threads);
  ~work_pool();
  work_pool(const work_pool&) = delete;
  work_pool& operator=(const work_pool&) = delete;

  // The number of threads the tasks run on (1 when they run inline).
  int threads() const { return workers_.empty() ? 1 : static_cast<int>(workers_.size()); }

  // Queues `task` and returns the future of its result; an exception the
  // task throws comes out of the future's get().
  template <class Task>
  auto submit(Task task) -> std::future<std::invoke_result_t<Task&>> {
    using result = std::invoke_result_t<Task&>;
    auto packaged = std::make_shared<std::packaged_task<result()>>(std::move(task));
    std::future<result> future = packaged->get_future();
    if (workers_.empty()) {
      (*packaged)();
    } else {
      enqueue([packaged] { (*packaged)(); });
    }
    return future;
  }

 private:
  void enqueue(std::function<void()> job);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The threads for `tasks` tasks: `jobs`, but never more than the tasks.
inline int threads_for(int jobs, std::size_t tasks) {
  const auto wanted = static_cast<std::size_t>(std::max(jobs, 1));
  return static_cast<int>(std::min(wanted, tasks));
}

// How many tasks a run on `pool` keeps in flight: enough to keep every
// thread busy while the oldest is handled, and at most kMaxInFlight (each
// is a few dozen bytes while it waits, and its working memory while it
// runs).
inline constexpr int kMaxInFlight = 48;
inline std::size_t window_for(const work_pool& pool) {
  return static_cast<std::size_t>(std::clamp(2 * pool.threads(), 1, kMaxInFlight));
}

}  // namespace cubecases
