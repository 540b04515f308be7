// A run's working directory, the same on every platform: made and removed
// by the platform, and removed by an interruption too, once no file can be
// made in it any more.

#include <functional>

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

}  // namespace cubecases
