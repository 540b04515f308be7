// What an interruption of --judge or --stress must undo before the process
// ends: the programs running and the temporary directories.  The platform
// units register a step for each (kill a process group or a job, remove a
// directory); this registry, the same on every platform, runs them when the
// run is interrupted, every program's step before any directory's.
#pragma once

#include <cstdint>
#include <functional>

namespace cubecases {

enum class interrupt_step_kind { end_program, remove_directory };

// A step registered while it lives.
class interrupt_step {
 public:
  // Calls `start` and registers the step it returns, both while no
  // interruption can run the steps, so that an interruption never misses
  // what `start` began (a process forked, a directory made).  What `start`
  // throws is thrown, and nothing is registered.
  interrupt_step(interrupt_step_kind kind, const std::function<std::function<void()>()>& start);
  ~interrupt_step();
  interrupt_step(const interrupt_step&) = delete;
  interrupt_step& operator=(const interrupt_step&) = delete;

 private:
  std::uint64_t id_ = 0;
};

}  // namespace cubecases
