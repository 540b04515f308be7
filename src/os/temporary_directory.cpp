// A run's working directory, the same on every platform: made, emptied
// and removed by the platform, and removed by an interruption too, once no
// file can be made in it any more; kept empty between the runs of this
// process.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "interruption.h"
#include "process.h"
#include "temporary_directory_internal.h"

namespace cubecases {

temporary_directory::temporary_directory() {
  removal_.emplace(interrupt_step_kind::remove_directory, [this]() -> std::function<void()> {
    path_ = make_temporary_directory();
    guard_directory(path_);
    return [path = path_] {
      // No file is made in it from now on (interruption.h).
      close_directory(path);
      remove_directory_tree(path);
    };
  });
}

temporary_directory::~temporary_directory() {
  removal_.reset();
  forget_directory(path_);
  remove_directory_tree(path_);
}

namespace {

// The working directories no run holds now, each emptied by the last run
// that held it.  Destroyed at exit, when it removes them.
struct kept_directories {
  std::mutex mutex;
  std::vector<std::unique_ptr<temporary_directory>> free;
};

kept_directories& the_kept_directories() {
  static kept_directories kept;
  return kept;
}

}  // namespace

working_directory::working_directory() {
  kept_directories& kept = the_kept_directories();
  {
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (!kept.free.empty()) {
      directory_ = std::move(kept.free.back());
      kept.free.pop_back();
      return;
    }
  }
  directory_ = std::make_unique<temporary_directory>();
}

working_directory::~working_directory() {
  // Else directory_ removes what is there.
  if (!empty_directory(directory_->path())) return;
  kept_directories& kept = the_kept_directories();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  try {
    kept.free.push_back(std::move(directory_));
  } catch (...) {  // no memory to keep it: it goes
  }
}

}  // namespace cubecases
