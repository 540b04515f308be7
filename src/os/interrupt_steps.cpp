/*
 * Keeps a process-wide registry of undo steps, added by constructing an interrupt_step and dropped
 * by destroying it, and runs those still registered when an interruption comes. One mutex guards
 * it, and the interruption keeps that mutex for good, so later constructors and destructors block.
 */
#include "interrupt_steps.h"

#include <map>
#include <mutex>
#include <utility>

#include "file_system.h"
#include "process.h"

namespace cubecases {
namespace {

// Never destroyed, so that a signal that comes while the process exits
// finds it intact.
struct step_registry {
  std::mutex mutex;
  // Shared by both maps, so an id is in at most one of them.
  std::uint64_t last_id = 0;
  std::map<std::uint64_t, std::function<void()>> end_program;
  std::map<std::uint64_t, std::function<void()>> remove_directory;
};

step_registry& the_steps() {
  static step_registry* const steps = new step_registry;
  return *steps;
}

}  // namespace

interrupt_step::interrupt_step(interrupt_step_kind kind,
                               const std::function<std::function<void()>()>& start) {
  step_registry& steps = the_steps();
  std::lock_guard<std::mutex> lock(steps.mutex);
  // Runs under the non-recursive mutex, so `start` must not itself create or destroy an
  // interrupt_step.
  std::function<void()> step = start();
  id_ = ++steps.last_id;
  auto& list = kind == interrupt_step_kind::end_program ? steps.end_program : steps.remove_directory;
  list.emplace(id_, std::move(step));
}

interrupt_step::~interrupt_step() {
  step_registry& steps = the_steps();
  std::lock_guard<std::mutex> lock(steps.mutex);
  // The kind is not stored; erasing the id from the map that lacks it does nothing.
  steps.end_program.erase(id_);
  steps.remove_directory.erase(id_);
}

void end_programs_on_interrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    end_on_interrupt([] {
      step_registry& steps = the_steps();
      // Never unlocked: nothing is started after this.
      steps.mutex.lock();
      // Ids only grow, so map order runs the oldest step first.
      for (const auto& [id, step] : steps.end_program) step();
      for (const auto& [id, step] : steps.remove_directory) step();
    });
  });
}

}  // namespace cubecases
