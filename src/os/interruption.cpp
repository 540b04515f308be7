#include "interruption.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

#include "interrupt_handler.h"

namespace cubecases {
namespace {

constexpr std::size_t index_of(interrupt_step_kind kind) { return static_cast<std::size_t>(kind); }

constexpr std::size_t kStepKinds = index_of(interrupt_step_kind::remove_directory) + 1;

// The steps of each kind by the number they were registered under, so in
// the order they were registered.  Never destroyed, so that an
// interruption that comes while the process exits finds it intact.
struct step_registry {
  std::mutex mutex;
  std::uint64_t last_id = 0;
  std::map<std::uint64_t, std::function<void()>> steps[kStepKinds];
};

step_registry& the_registry() {
  static step_registry* const registry = new step_registry;
  return *registry;
}

// Registers `step` under a fresh number; the caller holds the mutex.
std::uint64_t add_step(step_registry& registry, interrupt_step_kind kind,
                       std::function<void()> step) {
  const std::uint64_t id = ++registry.last_id;
  registry.steps[index_of(kind)].emplace(id, std::move(step));
  return id;
}

}  // namespace

interrupt_step::interrupt_step(interrupt_step_kind kind,
                               const std::function<std::function<void()>()>& start)
    : kind_(kind) {
  step_registry& registry = the_registry();
  const std::lock_guard<std::mutex> lock(registry.mutex);
  id_ = add_step(registry, kind, start());
}

interrupt_step::~interrupt_step() {
  step_registry& registry = the_registry();
  const std::lock_guard<std::mutex> lock(registry.mutex);
  registry.steps[index_of(kind_)].erase(id_);
}

void run_interrupt_steps() {
  step_registry& registry = the_registry();
  // Never unlocked: nothing is started, registered or unregistered once
  // the process is ending.
  registry.mutex.lock();
  for (const auto& of_kind : registry.steps) {
    for (const auto& [id, step] : of_kind) {
      try {
        step();
      } catch (...) {
        // Ending as interrupted matters more than what one could not undo.
      }
    }
  }
}

void end_on_interrupt() {
  static std::once_flag once;
  std::call_once(once, install_interrupt_handler);
}

void end_on_interrupt(std::function<void()> clean_up) {
  {
    step_registry& registry = the_registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    add_step(registry, interrupt_step_kind::clean_up_run, std::move(clean_up));
  }
  end_on_interrupt();
}

}  // namespace cubecases
