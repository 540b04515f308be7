// A run's working directory, the same on every platform: made, emptied
// and removed by the platform, and removed by an interruption too, once no
// file can be made in it any more; kept empty between the runs of this
// process.

#include <functional>
#include <list>
#include <mutex>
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

// The working directories this process keeps: every one made and not
// removed, and of those the ones no run holds now, each emptied by the
// last run that held it.  Destroyed at exit, when it removes them all.
struct kept_directories {
  std::mutex mutex;
  std::list<temporary_directory> all;
  std::vector<temporary_directory*> free;
};

kept_directories& the_kept_directories() {
  static kept_directories kept;
  return kept;
}

}  // namespace

working_directory::working_directory() {
  kept_directories& kept = the_kept_directories();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  if (!kept.free.empty()) {
    directory_ = kept.free.back();
    kept.free.pop_back();
    return;
  }
  directory_ = &kept.all.emplace_back();
}

working_directory::~working_directory() {
  const bool emptied = empty_directory(directory_->path());
  kept_directories& kept = the_kept_directories();
  std::list<temporary_directory> removed;  // and with it the directory, last
  const std::lock_guard<std::mutex> lock(kept.mutex);
  if (emptied) {
    try {
      kept.free.push_back(directory_);
      return;
    } catch (...) {  // no memory to keep it: it goes
    }
  }
  for (auto at = kept.all.begin(); at != kept.all.end(); ++at) {
    if (&*at == directory_) {
      removed.splice(removed.begin(), kept.all, at);
      break;
    }
  }
}

}  // namespace cubecases
