// What an interruption of a run undoes before the process ends, and in
// what order.  One registry for every mode and every platform: a
// generating run registers its clean-up, run_process each program it
// starts, temporary_directory each directory it makes.  The platform's
// handler (signals on POSIX, a console control handler on Windows) runs the
// registered steps and then ends the process as the interruption would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cubecases {

// The kinds of step, in the order an interruption runs them; the steps of
// one kind run in the order they were registered.  Programs are ended
// before their directories are removed, so that none is still writing in
// one.
enum class interrupt_step_kind {
  clean_up_run,      // the run's own clean-up (a generating run's last batch)
  end_program,       // kill a program that run_process started, with its group (job)
  remove_directory,  // remove a temporary_directory with what it holds
};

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
  interrupt_step_kind kind_;
  std::uint64_t id_ = 0;
};

// From now on, when the user interrupts the run (SIGINT, SIGTERM, SIGHUP;
// Ctrl-C, Ctrl-Break or a closed console on Windows), the registered steps
// run on a thread of their own, and the process then ends as the
// interruption would have ended it: on POSIX by the same signal, so that a
// shell sees 128 + N, on Windows with STATUS_CONTROL_C_EXIT.  A signal the
// process was started with ignored (nohup) stays ignored.  A step may block
// (to wait for a step of the run that must not be cut) and need not return
// promptly; a step that throws does not keep the others from running.
// Once the steps run, registering or unregistering one waits until the
// process has ended, and so does a call of exit() (main returning): a run
// that ends while it is interrupted still ends by the interruption, with
// every step done.  The first call must come before any other thread is
// started; later calls do nothing more.
void end_on_interrupt();

// The same, with `clean_up` registered as a clean-up of the run for the
// rest of the process.
void end_on_interrupt(std::function<void()> clean_up);

// ---- Files made in a directory that an interruption removes ---------------
//
// A thread may make a file in a temporary directory (a stress run's case
// input) while the interruption removes that directory on another thread.
// A file made after the removal had listed the directory would keep it
// from going.  So the removal first closes the directory: from then on a
// file is made in it only after the process has ended, that is never.

// The directory `path` takes files only through file_creation, and only
// until close_directory(path); forget_directory(path) when it is removed
// in the ordinary way.
void guard_directory(const std::string& path);
void forget_directory(const std::string& path);

// Closes `path` to new files for good, once no file is being made in it.
void close_directory(const std::string& path);

// Held while a file named `file` is made.  When its directory (the name up
// to its last '/' or '\\') is guarded, the directory is not closed while
// this lives; when it is closed already, this waits until the process has
// ended.  Elsewhere it does nothing.
class file_creation {
 public:
  explicit file_creation(const std::string& file);
  ~file_creation();
  file_creation(const file_creation&) = delete;
  file_creation& operator=(const file_creation&) = delete;

 private:
  bool holding_ = false;
};

}  // namespace cubecases
