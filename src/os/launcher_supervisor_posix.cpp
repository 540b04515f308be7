// A thread's supervisor (Linux): forked by the launcher for one thread of
// cubecases, it serves that thread's runs one at a time until the thread's
// socket ends.  It is a child subreaper, so that a descendant whose parent
// ends (a worker left running, a daemon, one that called setsid) is handed
// to it, counted with the run and ended with it.  For each run it starts
// the program, watches the tree under it until the program ends, a limit is
// met or the caller asks for the end, kills and reaps the whole tree, and
// reports on the run's control socket.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include "program_launcher_internal.h"

namespace cubecases::launching {
namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// How often the supervisor measures the tree of a running program.
constexpr std::chrono::milliseconds kSampleInterval{5};
// How long the supervisor keeps killing a tree that does not end (a process
// stuck in the kernel) before it reports all the same.
constexpr std::chrono::seconds kEndingTime{10};
// How many more tasks than the user had at the supervisor's start the
// system lets a program have (RLIMIT_NPROC, where it binds): room for the
// runs of the other threads, and a bound for a program that forks faster
// than the supervisor looks.
constexpr long kTaskMargin = 1024;
// How much of the end of a program's standard error is kept, to look for
// a refused allocation.
constexpr std::size_t kErrorTail = 4096;

// Empties the signalfd; true when a signal asked this process to end.
bool take_signals(int signals) {
  bool end = false;
  signalfd_siginfo info;
  while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo != SIGCHLD) end = true;
  }
  return end;
}

// What a supervisor keeps for all its runs.
struct supervisor_state {
  int signals = -1;  // a signalfd: children that end, and requests to end
  struct rlimit processes = {RLIM_INFINITY, RLIM_INFINITY};  // the system's limit of a program
  process_tree tree;
  std::string errors;  // the end of a run's standard error
};

// The read end of a run's standard error: what comes is read as it comes,
// so that no writer waits, and only its end is kept.
class error_tail {
 public:
  error_tail(int read_end, std::string& kept) : read_end_(read_end), kept_(kept) { kept_.clear(); }
  int get() const { return read_end_.get(); }
  // Reads what is there now, without waiting.
  void take() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(read_end_.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      kept_.append(buffer, static_cast<std::size_t>(got));
      if (kept_.size() > 2 * kErrorTail) kept_.erase(0, kept_.size() - kErrorTail);
    }
  }
  std::string end() const {
    return kept_.size() > kErrorTail ? kept_.substr(kept_.size() - kErrorTail) : kept_;
  }

 private:
  descriptor read_end_;
  std::string& kept_;
};

// One run: starts the program, watches the tree, ends it, reports.  It runs
// in the supervisor, a process of its own with one thread; what it
// measures is this run's alone.
class supervised_run {
 public:
  supervised_run(received_request& request, supervisor_state& state)
      : header_(request.header),
        directory_(request.directory),
        argv_(request.argv.data()),
        input_(request.descriptors[0].release()),
        output_(request.descriptors[1].release()),
        control_(request.descriptors[2].release()),
        signals_(state.signals),
        processes_(state.processes),
        tree_(state.tree),
        errors_kept_(state.errors) {}
  // Serves the run to its end; false when processes of it were left, stuck
  // in the kernel past kEndingTime, which a next run must not inherit.
  bool run();

 private:
  bool start();
  bool start_failed(int step, int error);
  void watch();
  bool over_a_limit();
  void reap();
  void end_tree();
  launch_result finish();
  void note_how_program_ended(launch_result& result) const;

  const request_header header_;
  const char* const directory_;
  char* const* const argv_;
  descriptor input_;
  descriptor output_;
  const descriptor control_;
  const int signals_;  // a signalfd: children that end, and requests to end
  const struct rlimit processes_;
  process_tree& tree_;
  std::string& errors_kept_;
  std::unique_ptr<error_tail> errors_;
  bool errors_open_ = true;  // a process of the run may still write there
  pid_t program_ = -1;
  bool program_reaped_ = false;
  int program_status_ = 0;
  double program_cpu_seconds_ = 0;  // its own and its waited-for children's
  bool program_killed_ = false;     // by this supervisor
  bool children_left_ = true;
  clock_type::time_point started_;
  run_usage usage_;
  launch_result result_;
};

bool supervised_run::run() {
  if (!start()) return true;
  watch();
  result_.wall_seconds = seconds_since(started_);
  end_tree();
  report ended;
  ended.kind = report_kind::ended;
  ended.result = finish();
  send_report(control_.get(), ended);
  return !children_left_;
}

bool supervised_run::start_failed(int step, int error) {
  report failed;
  failed.kind = report_kind::start_failed;
  failed.step = step;
  failed.error = error;
  send_report(control_.get(), failed);
  return false;
}

bool supervised_run::start() {
  int error_ends[2];
  if (::pipe2(error_ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return start_failed(step_descriptors, errno);
  errors_ = std::make_unique<error_tail>(error_ends[0], errors_kept_);
  descriptor error_write_end(error_ends[1]);
  start_failure failed;
  const program_limits limits = {header_.cpu, header_.stack, header_.address_space,
                                 header_.file_size};
  const program_setup setup = {
      argv_,  directory_, input_.get(), output_.get(), error_write_end.get(),
      limits, processes_, ::getpid(),   &failed};
  started_ = clock_type::now();
  program_ = start_program(setup);
  if (program_ < 0) return start_failed(step_fork, errno);
  // Only the program holds the output now: its end is the output's end.
  input_.reset();
  output_.reset();
  error_write_end.reset();
  if (!failed.failed) {
    report started;
    started.kind = report_kind::started;
    send_report(control_.get(), started);
    return true;
  }
  while (::waitpid(program_, nullptr, 0) < 0 && errno == EINTR) {
  }
  return start_failed(failed.step, failed.error);
}

// Until the program ends, a limit is met or the caller asks for the end.
void supervised_run::watch() {
  // The first look waits for a whole interval: before it the program has
  // barely started, and a quick program (most cases) ends before it, when
  // what it used is taken from its reaping alone, with no look at /proc.
  clock_type::time_point next_sample = started_ + kSampleInterval;
  for (;;) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        next_sample - clock_type::now() + std::chrono::microseconds(999));
    pollfd watched[3] = {{control_.get(), POLLIN, 0},
                         {signals_, POLLIN, 0},
                         {errors_open_ ? errors_->get() : -1, POLLIN, 0}};
    ::poll(watched, 3, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
    // The end of the control socket: a request to stop, or cubecases gone.
    bool stop = watched[0].revents != 0;
    if (watched[1].revents != 0 && take_signals(signals_)) stop = true;
    if (watched[2].revents != 0) errors_->take();
    // Once every writer has gone the read end would wake each poll.
    if ((watched[2].revents & (POLLHUP | POLLERR)) != 0) errors_open_ = false;
    reap();
    if (program_reaped_) return;
    if (stop) {
      result_.stopped = true;
      return;
    }
    if (clock_type::now() < next_sample) continue;
    next_sample = clock_type::now() + kSampleInterval;
    if (over_a_limit()) return;
  }
}

// Measures the tree; true when it has met a limit, which is noted.
bool supervised_run::over_a_limit() {
  const run_usage::sample now = usage_.take_sample(tree_, header_.memory_bytes);
  if (now.held_bytes >= header_.memory_bytes) {
    result_.memory_limit_hit = true;
  } else if (now.processes > header_.processes) {
    result_.process_limit_hit = true;
  } else if (now.cpu_seconds >= header_.cpu_seconds) {
    result_.cpu_limit_hit = true;
  } else if (seconds_since(started_) >= header_.wall_seconds) {
    result_.wall_limit_hit = true;
  } else {
    return false;
  }
  return true;
}

// Reaps every child that has ended: the program, and the orphans handed
// here.  Each one's usage, its own and that of the children it waited for,
// is added to the run's.
void supervised_run::reap() {
  for (;;) {
    int status = 0;
    struct rusage usage;
    const pid_t pid = ::wait4(-1, &status, WNOHANG | __WALL, &usage);
    if (pid > 0) {
      usage_.add_reaped(usage);
      if (pid == program_) {
        program_reaped_ = true;
        program_status_ = status;
        program_cpu_seconds_ = cpu_seconds_of(usage);
      }
      continue;
    }
    if (pid < 0 && errno == EINTR) continue;
    children_left_ = pid == 0;  // else ECHILD: none left
    return;
  }
}

// Kills every process of the run and reaps it.  Killing the program's group
// first takes most at once; a process that left the group, or was forked
// while a walk went on, is found by the next walk, its parent being either
// alive in the tree or ended, which hands it to this subreaper.
void supervised_run::end_tree() {
  reap();
  program_killed_ = !program_reaped_;
  const clock_type::time_point give_up = clock_type::now() + kEndingTime;
  while (children_left_ && clock_type::now() < give_up) {
    // While the program is not reaped, its zombie keeps its number, and so
    // its group's, from being taken by another process.
    if (!program_reaped_) ::kill(-program_, SIGKILL);
    for (const process_tree::member& each : tree_.walk()) ::kill(each.pid, SIGKILL);
    reap();
    if (!children_left_) break;
    pollfd watched = {signals_, POLLIN, 0};
    ::poll(&watched, 1, 1);
    take_signals(signals_);
    reap();
  }
}

launch_result supervised_run::finish() {
  launch_result& result = result_;
  result.cpu_seconds = usage_.cpu_seconds();
  result.peak_memory_bytes = usage_.peak_memory_bytes();
  if (result.cpu_seconds > header_.cpu_seconds) result.cpu_limit_hit = true;
  if (result.peak_memory_bytes >= header_.memory_bytes) result.memory_limit_hit = true;
  note_how_program_ended(result);
  // Every writer of its standard error has ended.
  errors_->take();
  const bool failed = result.signaled || (result.exited && result.exit_code != 0);
  result.allocation_refused = header_.address_space_limit && failed && !program_killed_ &&
                              allocation_failure_named(errors_->end());
  return result;
}

// The program's status, and whether the system's CPU limit ended it.
void supervised_run::note_how_program_ended(launch_result& result) const {
  if (program_reaped_ && WIFEXITED(program_status_)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(program_status_);
  } else if (program_reaped_ && WIFSIGNALED(program_status_)) {
    result.signaled = true;
    result.signal_number = WTERMSIG(program_status_);
    // The system's CPU limit sends SIGXCPU at its soft limit and SIGKILL at
    // its hard one; the soft one is below the hard one unless the hard
    // limit cubecases was given is lower than asked.  The time the program
    // is reaped with may fall short of the limit that stopped it (seen:
    // 0.97 s at 1 s, and 0.90 s on a loaded machine): three quarters count.
    const double system_limit = static_cast<double>(header_.cpu.rlim_cur);
    if (result.signal_number == SIGXCPU || (result.signal_number == SIGKILL && !program_killed_ &&
                                            program_cpu_seconds_ >= 0.75 * system_limit)) {
      result.cpu_limit_hit = true;
    }
    // The system's file-size limit sends SIGXFSZ at a write past it.
    if (result.signal_number == SIGXFSZ) result.file_limit_hit = true;
  }
}

// The supervisor's own set-up, once for all its runs: every orphan of a
// run comes to it, whatever its session or group; it reaps its own
// children (the launcher lets the kernel reap its); the signals that ask
// it to end come through `state.signals`, a signalfd.  0, or an errno.
int become_supervisor(supervisor_state& state) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return errno;
  state.processes = process_count_limit(kTaskMargin);
  state.errors.reserve(2 * kErrorTail + 4096);
  set_signal(SIGCHLD, SIG_DFL);
  set_signal(kSignalIgnoredBySupervisor, SIG_IGN);
  sigset_t watched;
  sigemptyset(&watched);
  for (int number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&watched, number);
  ::sigprocmask(SIG_SETMASK, &watched, nullptr);
  state.signals = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  return state.signals < 0 ? errno : 0;
}

// Waits between runs for the thread's next request; false when a signal
// asked the supervisor to end.  The socket's end also wakes it.
bool wait_for_request(int socket, int signals) {
  for (;;) {
    pollfd watched[2] = {{socket, POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return false;
    if (watched[1].revents != 0 && take_signals(signals)) return false;
    if (watched[0].revents != 0) return true;
  }
}

// Answers a request the supervisor cannot serve with why: `error`.
void refuse(const received_request& request, int error) {
  report refused;
  refused.kind = report_kind::start_failed;
  refused.error = error;
  send_report(request.descriptors[2].get(), refused);
}

}  // namespace

void supervise(int socket) {
  supervisor_state state;
  const int broken = become_supervisor(state);
  // Not cleared: only the pages a request fills are the supervisor's, and
  // so part of every program's peak (see start_program).
  const std::size_t buffer_size = sizeof(request_header) + kMaxRequest;
  const std::unique_ptr<char[]> buffer(new char[buffer_size]);
  for (;;) {
    if (!wait_for_request(socket, state.signals)) ::_exit(0);
    received_request request;
    const int error = receive_request(socket, buffer.get(), buffer_size, request);
    if (error < 0) ::_exit(0);
    if (error != 0 || broken != 0) {
      refuse(request, broken != 0 ? broken : error);
      if (broken != 0) ::_exit(0);
      continue;
    }
    if (!supervised_run(request, state).run()) ::_exit(0);
  }
}

}  // namespace cubecases::launching
