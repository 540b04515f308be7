#include "interruption.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

// The thread that runs the steps, once one does.
std::atomic<bool> steps_started{false};
std::thread::id steps_thread;

[[noreturn]] void wait_for_the_end() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// At exit(): while the steps run, the process is ending by the
// interruption, which must not be cut short.
void wait_for_interruption() {
  if (steps_started.load() && std::this_thread::get_id() == steps_thread) return;
  step_registry& registry = the_registry();
  registry.mutex.lock();
  registry.mutex.unlock();
}

// The directories guarded against new files, and those closed to them.
// Never destroyed, as the registry.
struct directory_guards {
  std::mutex mutex;
  std::set<std::string> guarded;
  std::set<std::string> closed;
};

directory_guards& the_guards() {
  static directory_guards* const guards = new directory_guards;
  return *guards;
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
  steps_thread = std::this_thread::get_id();
  steps_started.store(true);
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
  std::call_once(once, [] {
    install_interrupt_handler();
    std::atexit(wait_for_interruption);
  });
}

void end_on_interrupt(std::function<void()> clean_up) {
  {
    step_registry& registry = the_registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    add_step(registry, interrupt_step_kind::clean_up_run, std::move(clean_up));
  }
  end_on_interrupt();
}

void guard_directory(const std::string& path) {
  directory_guards& guards = the_guards();
  const std::lock_guard<std::mutex> lock(guards.mutex);
  guards.guarded.insert(path);
}

void forget_directory(const std::string& path) {
  directory_guards& guards = the_guards();
  const std::lock_guard<std::mutex> lock(guards.mutex);
  guards.guarded.erase(path);
}

void close_directory(const std::string& path) {
  directory_guards& guards = the_guards();
  const std::lock_guard<std::mutex> lock(guards.mutex);
  guards.guarded.erase(path);
  guards.closed.insert(path);
}

file_creation::file_creation(const std::string& file) {
  const std::size_t separator = file.find_last_of("/\\");
  if (separator == std::string::npos) return;
  const std::string directory = file.substr(0, separator);
  directory_guards& guards = the_guards();
  guards.mutex.lock();
  if (guards.closed.count(directory) != 0) {
    guards.mutex.unlock();
    wait_for_the_end();
  }
  holding_ = guards.guarded.count(directory) != 0;
  if (!holding_) guards.mutex.unlock();
}

file_creation::~file_creation() {
  if (holding_) the_guards().mutex.unlock();
}

}  // namespace cubecases
