// What the units of the program launcher (Linux) share, and no other unit
// includes.  Three kinds of process take part, each served by its units:
//
// - cubecases' threads (program_launcher_posix.cpp), which ask the launcher
//   for a supervisor and send their runs to it;
// - the launcher (launcher_process_posix.cpp), forked once while cubecases
//   is small, which forks a supervisor for each thread that asks;
// - a thread's supervisor (launcher_supervisor_posix.cpp), which serves
//   that thread's runs one at a time: it starts the program
//   (launcher_program_start_posix.cpp, the program's set-up before its
//   exec), measures the tree under it (launcher_accounting_posix.cpp, the
//   CPU time and memory of a run), ends it and reports.
//
// What passes between them (launcher_messages_posix.cpp) goes on sockets:
// a request for a supervisor, a request for a run with its descriptors
// (SCM_RIGHTS), and a run's reports.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "program_launcher.h"

namespace cubecases::launching {

// A descriptor that closes with it.
class descriptor {
 public:
  descriptor() = default;
  explicit descriptor(int fd) : fd_(fd) {}
  ~descriptor() { reset(); }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// ---- What passes between the processes (launcher_messages_posix.cpp) -------

// The largest request: the working directory and the arguments.
constexpr std::size_t kMaxRequest = 64 * 1024;

// The limits the system sets on a program, which its request carries.
struct program_limits {
  struct rlimit cpu;
  struct rlimit stack;
  struct rlimit address_space;  // RLIM_INFINITY (within the hard limit) when not asked
  struct rlimit file_size;
};

// The fixed part of a request for a run, which a thread sends its
// supervisor; the working directory and then each argument follow it, each
// ended by '\0'.  The descriptors come with it: the input, the output and
// the supervisor's end of the run's control socket.
struct request_header {
  double cpu_seconds;
  double wall_seconds;
  std::int64_t memory_bytes;
  std::int64_t processes;
  struct rlimit cpu;            // the system's CPU limit for the program
  struct rlimit stack;          // its stack limit
  struct rlimit address_space;  // its address-space limit
  struct rlimit file_size;      // its file-size limit
  std::uint32_t argument_count;
  bool address_space_limit;  // whether the address space is limited
};

// The steps of a start, for the message when one fails.
enum start_step : int { step_fork, step_directory, step_descriptors, step_limits, step_exec };

// What the supervisor sends on the control socket: a start report
// (started or start_failed), then, once started, the end report.  Nothing
// goes the other way: the end of the caller's side (shutdown or close)
// asks for the run's end.
enum class report_kind : int { started, start_failed, ended };
struct report {
  report_kind kind = report_kind::start_failed;
  int error = 0;         // start_failed: the errno
  int step = step_fork;  // start_failed: the step that failed
  launch_result result;  // ended
};
static_assert(std::is_trivially_copyable_v<report>, "a report is sent as bytes");

// Reads one report; false when the socket ended first.
bool receive_report(int control, report& into);
void send_report(int control, const report& sent);

// Sends one message with copies of `count` descriptors (at most 3): 0, or
// an errno.
int send_message(int socket, const void* data, std::size_t size, const int* descriptors,
                 std::size_t count);

// What receive_message took.
struct received_message {
  ssize_t size = 0;             // 0 when the sender has gone, -1 on an error
  std::size_t descriptors = 0;  // how many came
  bool truncated = false;       // the message or its descriptors did not fit
};

// Receives one message into `buffer` and the descriptors it carries into
// `into` (close-on-exec): at most `room` are kept, the others closed.
received_message receive_message(int socket, char* buffer, std::size_t size, descriptor* into,
                                 std::size_t room);

// The request for a run of `request`, with the system's limits of its
// program.
std::string encode_request(const launch_request& request, const program_limits& system);

// A request for a run as the supervisor takes it.
struct received_request {
  request_header header;
  const char* directory = nullptr;
  std::vector<char*> argv;
  descriptor descriptors[3];  // input, output, control
};

// Takes the next request into `buffer`: 0, or EINVAL when it is malformed;
// -1 when its thread's socket has ended.
int receive_request(int socket, char* buffer, std::size_t buffer_size, received_request& request);

// ---- The launcher (launcher_process_posix.cpp) ------------------------------

// Forks the launcher, once; later calls do nothing.
void start_launcher();

// Whether the launcher runs; when it does not, `why` is the errno of its
// start.
bool launcher_running(int& why);

// The launcher's answer when it has gone.
constexpr int kLauncherGone = -1;

// Asks the launcher for a supervisor that takes requests on the socket
// whose other end is `supervisor_end`: 0 when it forked one, else an
// errno, or kLauncherGone.
int ask_for_supervisor(int supervisor_end);

// ---- A thread's supervisor (launcher_supervisor_posix.cpp) ------------------

// Serves the runs a thread sends on `socket`, one at a time, until the
// socket ends.  A run whose processes could not all be ended is the last.
[[noreturn]] void supervise(int socket);

// ---- A program's set-up before its exec (launcher_program_start_posix.cpp) --

// The one signal a supervisor ignores.  Every other it has at its default
// (the launcher put them all there and ignores SIGCHLD, which the
// supervisor puts back), but those it blocks to take through a signalfd
// (become_launcher, become_supervisor).  An exec puts a caught signal back
// at its default, never an ignored one.
constexpr int kSignalIgnoredBySupervisor = SIGPIPE;

void set_signal(int number, void (*handler)(int));

// Closes every descriptor from `first` on.
void close_from(int first);

// The system's limits of a program for the limits of its run, within the
// hard limits cubecases was given.
program_limits system_limits_of(const launch_limits& limits);

// Why a program's process could not exec, should it not.  It is written in
// its supervisor's memory, which that process shares until its exec.
struct start_failure {
  bool failed = false;
  int step = step_fork;
  int error = 0;
};

// The system's limit on the processes of a program: the tasks the user
// has at the supervisor's start and `margin` more, within the hard limit
// cubecases was given; none (RLIM_INFINITY) for root, whom it does not bind.
struct rlimit process_count_limit(long margin);

// What the program's process is to be.
struct program_setup {
  char* const* argv;
  const char* directory;
  int input;
  int output;
  int errors;  // for standard error: a pipe the supervisor reads
  program_limits limits;
  struct rlimit processes;
  pid_t supervisor;
  start_failure* failed;
};

// Starts the program's process, sharing this process's memory, and returns
// once it has exec'd or failed to (`*setup.failed`, then, says why): its
// pid, or -1 when it could not be made (errno).
pid_t start_program(const program_setup& setup);

// ---- The CPU time and memory of a run (launcher_accounting_posix.cpp) ------

// The descendants of this process (the supervisor), as /proc shows them.
class process_tree {
 public:
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
  struct member {
    pid_t pid = 0;
    std::size_t parent = kNoParent;  // its parent's index, or none: a child of the supervisor
    double cpu_seconds = 0;          // its own and that of the children it waited for
    std::int64_t resident_bytes = 0;
    long threads = 0;               // 0 once it has gone
    bool holds_own_memory = false;  // not the memory of its parent (vfork)
  };

  process_tree();
  // Every descendant, each after its parent.  A member that ends during
  // the walk may be missed (its time is then its parent's, or the
  // supervisor's children's, once reaped).
  const std::vector<member>& walk();
  // What the members of the last walk hold at once.
  std::int64_t held_bytes(std::int64_t limit);

 private:
  void add_children(pid_t pid, long threads, std::size_t parent);
  void add_listed(const char* path, std::size_t parent);
  void scan_parents();
  bool read_stat(member& into);
  bool shares_parent_memory(const member& child) const;
  std::int64_t proportional_bytes(const member& holder);

  const pid_t self_;
  const long page_bytes_;
  const double tick_seconds_;
  bool children_files_;  // the kernel lists each task's children
  std::vector<member> members_;
  std::vector<std::pair<pid_t, pid_t>> parents_;  // (parent, child) of a /proc scan
  std::string text_;
};

// User + system time.
double cpu_seconds_of(const struct rusage& usage);

// How many tasks (threads of every process) the user `user` has, as /proc
// shows them.
long tasks_of_user(uid_t user);

// What the processes of one run used: the usage of each one reaped (the
// supervisor's RUSAGE_CHILDREN counts every run before), and samples of
// the tree of those alive.
class run_usage {
 public:
  // One sample of the tree.
  struct sample {
    double cpu_seconds = 0;       // of the run so far, the reaped included
    std::int64_t held_bytes = 0;  // what its processes hold at once
    std::int64_t processes = 0;   // how many are alive
  };

  // Adds a reaped process: its own usage and that of the children it
  // waited for.
  void add_reaped(const struct rusage& usage);
  // Measures `tree`; what its processes hold is confirmed by a second look
  // when it is at or over `memory_limit`.
  sample take_sample(process_tree& tree, std::int64_t memory_limit);

  // The run's CPU time, and the most memory its processes held at once or
  // one of them held, whichever is more.
  double cpu_seconds() const;
  std::int64_t peak_memory_bytes() const;

 private:
  double most_cpu_seconds_ = 0;
  std::int64_t most_held_bytes_ = 0;
  double reaped_cpu_seconds_ = 0;
  std::int64_t reaped_peak_bytes_ = 0;
};

}  // namespace cubecases::launching
