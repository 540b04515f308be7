// Starting a judged program from a small launcher process, and watching it
// and every process it starts until its run ends (Linux).
//
// The launcher is forked once, early, while cubecases is still small and
// has a single thread; it stays small.  On a thread's first launch it forks
// a supervisor for that thread, which then serves the thread's runs one
// after another, each without the launcher, until the thread ends.  For
// each run the supervisor, which adopts every orphan of the run (a child
// subreaper), starts the program (sharing its memory until the exec, as
// posix_spawn does), watches the summed CPU time and resident
// memory of the program and of all its descendants through /proc, kills the
// whole tree at a limit, on request or when cubecases goes away, and reaps
// it to the last process before it reports.  No cgroup is made or needed:
// everything here is open to an unprivileged process.
//
// This is not a sandbox: the program runs with the rights of the user.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cubecases {

// The limits of one run, for the program and every process it starts
// together.
struct launch_limits {
  // User + system time, that of the processes that have ended included.
  double cpu_seconds = 2;
  // Real time from the start.
  double wall_seconds = 5;
  // Resident memory held at once; with address_space_limit, also the
  // address space of each process (RLIMIT_AS), so that the system refuses
  // an allocation past it.
  std::int64_t memory_bytes = std::int64_t{1024} << 20;
  bool address_space_limit = true;
  // Processes alive at once, counted in each look at the tree; and, where
  // the system's limit binds (not for root), the user's tasks (RLIMIT_NPROC)
  // at the supervisor's start and a margin of 1024 for a program that
  // forks faster than the looks.
  int processes = 64;
  // The largest file a process may write (RLIMIT_FSIZE).
  std::int64_t file_bytes = std::int64_t{64} << 20;
};

// What to start.  The descriptors stay the caller's: the program gets
// copies, and the caller closes its copy of the output's write end after
// launch() to see the output end when the run does.
struct launch_request {
  std::vector<std::string> argv;  // argv[0]: the program's absolute path
  std::string name;               // the program as messages name it; argv[0] when empty
  std::string directory;          // its working directory
  int input = -1;                 // its standard input
  int output = -1;                // its standard output (a pipe's write end)
  launch_limits limits;
};

// How a run ended.  Every process of the run has ended and been reaped.
struct launch_result {
  // The program (the first process) ended by itself: `exit_code` is its
  // status; or by a signal, `signal_number`, its own or a kill at a limit.
  bool exited = false;
  int exit_code = 0;
  bool signaled = false;
  int signal_number = 0;
  // CPU: stopped at the limit, measured over it at the end, or stopped by
  // the system's CPU limit (a hard limit cubecases was given).  Memory:
  // stopped at the limit, or a peak at or over it.  Wall: stopped at the
  // limit.
  bool cpu_limit_hit = false;
  bool memory_limit_hit = false;
  bool wall_limit_hit = false;
  // Processes: more than limits.processes at once, stopped.  File: the
  // program ended by SIGXFSZ, a write past limits.file_bytes.
  bool process_limit_hit = false;
  bool file_limit_hit = false;
  // With address_space_limit: the program failed (a status other than 0,
  // or a signal) and the end of its standard error names a refused
  // allocation (allocation_failure_named).
  bool allocation_refused = false;
  // Ended by running_program::stop() or because the caller went away.
  bool stopped = false;
  double cpu_seconds = 0;   // of every process of the run, ended or not
  double wall_seconds = 0;  // from the start to the program's end or kill
  // The most resident memory the processes of the run held at once, or the
  // most one of them held, whichever is more.  Pages processes of the run
  // share (a fork's, copied on write) are counted once where it matters,
  // at the limit; below it they may be counted in each.  It is never less
  // than what the program's process held before its exec, the small
  // supervisor's memory, which it shared: about 2 MB.
  std::int64_t peak_memory_bytes = 0;
};

// A run that has started.  Moving it hands the run over; destroying it
// before wait() stops the run and waits for its end.
class running_program {
 public:
  running_program(running_program&& other) noexcept;
  running_program& operator=(running_program&&) = delete;
  running_program(const running_program&) = delete;
  ~running_program();

  // Asks for the run to end: the program and every descendant are killed.
  // Returns at once; one shutdown of a socket, so it may be called from any
  // thread (an interruption's clean-up) until this object is destroyed,
  // also after wait().
  void stop() const noexcept;

  // Waits for the run's end.  Call it once.  Throws `failure` when the
  // supervisor of the run ended without a report (killed from outside).
  launch_result wait();

 private:
  friend class program_launcher;
  running_program(int control, std::string name, std::shared_ptr<std::atomic<bool>> busy);
  // Frees the run's supervisor for the next run of the thread that launched
  // it, once this side knows the run has ended.
  void free_supervisor() noexcept;

  int control_ = -1;  // a socket to the run's supervisor, for this run only
  std::string name_;
  bool waited_ = false;
  // Set while the run's supervisor serves this run: a supervisor serves one
  // run at a time, and a run launched meanwhile goes to another.
  std::shared_ptr<std::atomic<bool>> supervisor_busy_;
};

// Whether `text`, the end of a failed program's standard error, names a
// refused allocation: "std::bad_alloc" (C++), "MemoryError" (Python),
// "OutOfMemoryError" (Java), "out of memory" or "Cannot allocate memory"
// (the C library's ENOMEM, as perror and most runtimes write it).
bool allocation_failure_named(const std::string& text);

class program_launcher {
 public:
  // Forks the launcher.  Call it early, before cubecases allocates its
  // buffers or starts threads: every program's peak includes the
  // launcher's own pages, and the environment is the one it has then.
  // Later calls do nothing; launch() calls it when no one did.
  static void start();

  // Starts `request.argv` in `request.directory` with its standard input
  // and output as asked and standard error read by its supervisor (for
  // allocation_refused, its last 4 KB kept), no other
  // descriptor open, a process group of its own, every signal at its
  // default action and unblocked, the stack limited by the memory limit
  // only, the CPU limited by the system to the whole second after the limit
  // (within the hard limits cubecases was given), the address space, the
  // processes and the file size as the limits ask, and no core dump.
  // Returns when the program has started (its exec succeeded).  Several
  // threads may launch at once; a thread's runs go to its own supervisor,
  // to another while they overlap, and to a new one when the last was
  // killed from outside.  Throws `failure` ("cannot run NAME: why") when it
  // cannot start; a script whose #! interpreter is missing is named so
  // ("bad interpreter: /usr/bin/python9").
  static running_program launch(const launch_request& request);
};

}  // namespace cubecases
