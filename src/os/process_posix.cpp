// The process interface on POSIX systems.  Running a program under limits:
// fork and exec, a new process group, setrlimit for the CPU and a backstop
// on the address space, wait4 for the CPU time and peak memory, and a watch
// loop in the parent for the wall clock, the output and (on Linux, through
// /proc) the resident memory while the program runs.  This process: its
// standard descriptors, its processors (sched_getaffinity on Linux, with a
// POSIX fallback), and the signals that interrupt it, taken by a watcher
// thread.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "failure.h"
#include "file_system.h"
#include "interrupt_handler.h"
#include "interruption.h"
#include "process.h"

namespace cubecases {
namespace {

using clock_type = std::chrono::steady_clock;

// How often the watch loop looks at a running program.
constexpr std::chrono::milliseconds kWatchInterval{5};
// How long the output of a program that has ended is still read: a
// process that left the group could hold the pipe open for ever.
constexpr std::chrono::milliseconds kDrainTime{500};

std::string errno_text(int number) { return std::strerror(number); }

const char* signal_name(int number) {
  switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    case SIGALRM: return "SIGALRM";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    default: return nullptr;
  }
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  return std::string(buffer) + "/" + path;
}

// The address space a program may reserve: far more than the memory limit,
// so that a program that reserves and never touches is not refused, yet
// bounded, so that a runaway allocation cannot take the machine before the
// watch loop sees it.
rlim_t address_space_backstop(std::int64_t memory_bytes) {
  const std::int64_t bytes = 2 * memory_bytes + (std::int64_t{256} << 20);
  return static_cast<rlim_t>(bytes);
}

// The resident and virtual size of a running process, in bytes, where the
// system shows them (Linux's /proc); 0 elsewhere or once it has ended.
struct memory_sample {
  std::int64_t resident = 0;
  std::int64_t reserved = 0;
};

memory_sample sample_memory(pid_t pid) {
  memory_sample sample;
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid));
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sample;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return sample;
  text[got] = '\0';
  long long size = 0;
  long long resident = 0;
  if (std::sscanf(text, "%lld %lld", &size, &resident) != 2) return sample;
  static const long page = ::sysconf(_SC_PAGESIZE);
  sample.resident = resident * page;
  sample.reserved = size * page;
  return sample;
}

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// A pipe whose ends close with it.
struct pipe_pair {
  int read_end = -1;
  int write_end = -1;
  ~pipe_pair() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
  // Both ends close on exec.  Where pipe2 is offered they are made so at
  // once, so that a program started at the same time on another thread
  // never inherits them.
  bool open() {
    int ends[2];
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
#else
    if (::pipe(ends) != 0) return false;
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#endif
    read_end = ends[0];
    write_end = ends[1];
    return true;
  }
  void close_write() {
    ::close(write_end);
    write_end = -1;
  }
};

// A descriptor closed with its holder.
class owned_descriptor {
 public:
  explicit owned_descriptor(int fd) : fd_(fd) {}
  ~owned_descriptor() { ::close(fd_); }
  owned_descriptor(const owned_descriptor&) = delete;
  owned_descriptor& operator=(const owned_descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// ---- Setting up a run --------------------------------------------------------

// The program's argv: its absolute path, then the arguments.
class argument_vector {
 public:
  argument_vector(const std::string& program, const std::vector<std::string>& arguments)
      : words_{absolute(program)} {
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  argument_vector(const argument_vector&) = delete;
  argument_vector& operator=(const argument_vector&) = delete;
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// A limit as asked, within the hard limit the process was given (a shell's
// `ulimit -t` or `ulimit -v`), which it cannot raise.
struct rlimit within_hard_limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit given;
  if (::getrlimit(resource, &given) == 0 && given.rlim_max != RLIM_INFINITY) {
    hard = std::min(hard, given.rlim_max);
    soft = std::min(soft, hard);
  }
  return {soft, hard};
}

// The limits the program sets on itself before exec.
struct system_limits {
  struct rlimit cpu;
  struct rlimit space;
};

system_limits system_limits_for(const process_limits& limits) {
  // RLIMIT_CPU counts whole seconds: the first whole second past the limit
  // stops a program that would spin for ever; the measure decides.
  const auto cpu_limit = static_cast<rlim_t>(std::floor(limits.cpu_seconds)) + 1;
  const rlim_t backstop = address_space_backstop(limits.memory_bytes);
  return {within_hard_limit(RLIMIT_CPU, cpu_limit, cpu_limit + 1),
          within_hard_limit(RLIMIT_AS, backstop, backstop)};
}

// The input, opened here so that a fault of the set is named as one, and
// through the file-system interface, which refuses anything but a regular
// file (opening a FIFO would wait for a writer before any limit applies)
// in the words every other reader of a case file uses.
int open_input(const std::string& input_file) {
  os_file file = 0;
  const os_result opened = system_file_system().open_for_reading(input_file, true, file);
  if (!opened.ok()) throw failure(input_file + ": " + opened.reason());
  return static_cast<int>(file);
}

int open_discard() {
  const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (discard < 0) throw failure("/dev/null: " + errno_text(errno));
  return discard;
}

// ---- Starting the program ----------------------------------------------------

// What the program is given: its argv, its standard streams, its working
// directory, its limits, and the pipe on which the child reports a step
// that failed before exec.  All the descriptors close on exec.
struct program_start {
  char* const* argv;
  const char* directory;
  int input;
  int output;
  int discard;
  int error_report;
  system_limits limits;
};

// The step between fork and exec that failed, as the child reports it.
enum class start_step : int { prepare, set_limits, exec };
struct start_error {
  start_step step;
  int number;  // errno
};

// What the child does between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_program(const program_start& start) {
  auto fail = [&start](start_step step) {
    const start_error error = {step, errno};
    (void)!::write(start.error_report, &error, sizeof error);
    ::_exit(127);
  };
  ::setpgid(0, 0);
  // The signals cubecases blocks or ignores are the program's own again.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  for (int number : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
    ::sigaction(number, &default_action, nullptr);
  }
  if (::chdir(start.directory) != 0) fail(start_step::prepare);
  if (::dup2(start.input, 0) < 0 || ::dup2(start.output, 1) < 0 || ::dup2(start.discard, 2) < 0) {
    fail(start_step::prepare);
  }
  if (::setrlimit(RLIMIT_CPU, &start.limits.cpu) != 0 ||
      ::setrlimit(RLIMIT_AS, &start.limits.space) != 0) {
    fail(start_step::set_limits);
  }
  const struct rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::execv(start.argv[0], start.argv);
  fail(start_step::exec);
  ::_exit(127);
}

// Forks the child that becomes the program, in a process group of its own.
pid_t start_child(const std::string& program, const program_start& start) {
  const pid_t pid = ::fork();
  if (pid < 0) throw failure("cannot run " + program + ": " + errno_text(errno));
  if (pid == 0) become_program(start);
  // Both sides set the group, so that a kill after this finds it.
  ::setpgid(pid, pid);
  return pid;
}

// Waits until the child has run the program: the report pipe closes on
// exec, or carries the step that failed.  A child that failed is reaped
// and the failure thrown.
void wait_for_exec(const std::string& program, int error_report, pid_t pid) {
  start_error error = {};
  ssize_t got;
  do {
    got = ::read(error_report, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof error)) return;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string why = errno_text(error.number);
  throw failure("cannot run " + program + ": " +
                (error.step == start_step::set_limits ? "cannot set its limits: " + why : why));
}

// ---- Watching the program ------------------------------------------------------

// A program that runs: its output kept, its limits watched, and how it
// ended once it has.
class watched_program {
 public:
  watched_program(pid_t pid, int output, const process_limits& limits,
                  clock_type::time_point started)
      : pid_(pid), output_(output), limits_(limits), started_(started) {
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
  }

  // Until the program ends: reads its output, samples its memory, and
  // kills its group at the wall clock, the memory or the output limit.
  void watch();
  // Kills whatever the program left in its group, and reads what is left
  // of the output for a while (a process that left the group could hold
  // the pipe open for ever).
  void drain();
  // Reaps the program: its CPU time, its peak memory, how it ended, and the
  // limits it met.  `ours_at_fork` is the memory of this process when it
  // forked.
  process_outcome finish(std::int64_t ours_at_fork);

 private:
  bool read_output();
  void stop_for(bool& limit_hit);
  void classify(int status, std::int64_t peak, std::int64_t ours_at_fork);

  const pid_t pid_;
  const int output_;
  const process_limits& limits_;
  const clock_type::time_point started_;
  process_outcome outcome_;
  bool output_open_ = true;
  bool killed_ = false;
  std::int64_t most_reserved_ = 0;
  std::int64_t most_resident_ = 0;
  char buffer_[65536];
};

// Notes the limit met and kills the group, once whatever limit it was.
void watched_program::stop_for(bool& limit_hit) {
  limit_hit = true;
  if (!killed_) ::kill(-pid_, SIGKILL);
  killed_ = true;
}

// Reads what the pipe holds now; false at its end.
bool watched_program::read_output() {
  for (;;) {
    const ssize_t read = ::read(output_, buffer_, sizeof buffer_);
    if (read > 0) {
      const std::size_t room = limits_.output_bytes - outcome_.output.size();
      const auto taken = std::min(room, static_cast<std::size_t>(read));
      outcome_.output.append(buffer_, taken);
      if (taken < static_cast<std::size_t>(read) && !outcome_.output_limit_hit) {
        stop_for(outcome_.output_limit_hit);
      }
      continue;
    }
    if (read == 0) return false;
    if (errno == EINTR) continue;
    return true;  // EAGAIN: nothing more for now
  }
}

void watched_program::watch() {
  const auto wall_limit = std::chrono::duration_cast<clock_type::duration>(
      std::chrono::duration<double>(limits_.wall_seconds));
  for (;;) {
    if (output_open_) {
      pollfd watched = {output_, POLLIN, 0};
      const int ready = ::poll(&watched, 1, static_cast<int>(kWatchInterval.count()));
      if (ready > 0) output_open_ = read_output();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // Waits without reaping: the group's id stays reserved for the kill.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      break;
    }
    const memory_sample sample = sample_memory(pid_);
    most_reserved_ = std::max(most_reserved_, sample.reserved);
    most_resident_ = std::max(most_resident_, sample.resident);
    if (killed_) continue;
    if (sample.resident >= limits_.memory_bytes) {
      stop_for(outcome_.memory_limit_hit);
    } else if (clock_type::now() - started_ > wall_limit) {
      stop_for(outcome_.wall_limit_hit);
    }
  }
  outcome_.wall_seconds = std::chrono::duration<double>(clock_type::now() - started_).count();
}

void watched_program::drain() {
  // Whatever it started is ended with it.
  ::kill(-pid_, SIGKILL);
  const clock_type::time_point drain_until = clock_type::now() + kDrainTime;
  while (output_open_ && clock_type::now() < drain_until) {
    pollfd watched = {output_, POLLIN, 0};
    if (::poll(&watched, 1, 10) > 0) output_open_ = read_output();
  }
}

process_outcome watched_program::finish(std::int64_t ours_at_fork) {
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  outcome_.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
#if defined(__APPLE__)
  const std::int64_t peak = static_cast<std::int64_t>(usage.ru_maxrss);  // bytes
#else
  const std::int64_t peak = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // kilobytes
#endif
  classify(status, peak, ours_at_fork);
  return std::move(outcome_);
}

// How the program ended, and the limits it met, from its status and its
// peak as wait4 gives it.
void watched_program::classify(int status, std::int64_t peak, std::int64_t ours_at_fork) {
  outcome_.peak_memory_bytes = std::max(peak, most_resident_);
  if (WIFEXITED(status)) {
    outcome_.exited = true;
    outcome_.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome_.signaled = true;
    const int number = WTERMSIG(status);
    const char* name = signal_name(number);
    outcome_.signal_name = name != nullptr ? name : "signal " + std::to_string(number);
    if (number == SIGXCPU) outcome_.cpu_limit_hit = true;
  }
  if (outcome_.cpu_seconds > limits_.cpu_seconds) outcome_.cpu_limit_hit = true;
  // The child counts the memory it had between fork and exec, a copy of
  // ours, in its peak: a peak no higher than ours at the fork says nothing.
  const std::int64_t own_peak = peak > ours_at_fork ? peak : most_resident_;
  if (std::max(own_peak, most_resident_) >= limits_.memory_bytes) {
    outcome_.memory_limit_hit = true;
  }
  // A program that failed after reserving more than the limit failed, as
  // far as can be told, because an allocation was refused.
  const bool failed = outcome_.signaled || outcome_.exit_code != 0;
  if (failed && !killed_ && most_reserved_ >= limits_.memory_bytes) {
    outcome_.memory_limit_hit = true;
  }
}

void remove_directory_tree(const std::string& path) {
  std::error_code ignored;
  // A program may have taken the rights away from what it made.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

process_outcome run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input_file, const process_limits& limits) {
  const temporary_directory directory;
  const argument_vector argv(program, arguments);
  const owned_descriptor input(open_input(input_file));
  const owned_descriptor discard(open_discard());
  pipe_pair output;
  pipe_pair error_report;
  if (!output.open() || !error_report.open()) {
    throw failure("cannot run " + program + ": " + errno_text(errno));
  }
  const program_start start = {argv.get(),       directory.path().c_str(),
                               input.get(),      output.write_end,
                               discard.get(),    error_report.write_end,
                               system_limits_for(limits)};
  // The memory the child starts with, a copy of ours (see classify).
  const std::int64_t ours_at_fork = sample_memory(::getpid()).resident;
  const clock_type::time_point started = clock_type::now();
  pid_t pid = -1;
  // Registered with the fork, before an interruption can look: it kills
  // the group.
  const interrupt_step ending(interrupt_step_kind::end_program, [&]() -> std::function<void()> {
    pid = start_child(program, start);
    return [group = pid] { ::kill(-group, SIGKILL); };
  });
  output.close_write();
  error_report.close_write();
  wait_for_exec(program, error_report.read_end, pid);

  watched_program watched(pid, output.read_end, limits, started);
  watched.watch();
  watched.drain();
  return watched.finish(ours_at_fork);
}

temporary_directory::temporary_directory() {
  removal_.emplace(interrupt_step_kind::remove_directory, [this]() -> std::function<void()> {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    pattern += "/cubecases-run-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw failure("cannot create a temporary directory: " + errno_text(errno));
    }
    path_ = absolute(pattern);
    return [path = path_] { remove_directory_tree(path); };
  });
}

temporary_directory::~temporary_directory() {
  removal_.reset();
  remove_directory_tree(path_);
}

// ---- This process ------------------------------------------------------------

int available_processors() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

namespace {
bool closed_at_start[3] = {false, false, false};
}  // namespace

void prepare_process() {
  // A descriptor 0 to 2 left closed would be taken by the next file opened
  // (the directory's lock, a case file), and reading standard input or
  // writing a message would then reach that file.  open() takes the lowest
  // free number, so in turn each closed one gets its own.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);  // no null device: nothing to be done
  }
  // A write beyond the file size limit should fail and be reported, not
  // end the process.
  ::signal(SIGXFSZ, SIG_IGN);
}

bool standard_stream_was_closed(int which) {
  return which >= 0 && which <= 2 && closed_at_start[which];
}

bool standard_error_is_terminal() { return ::isatty(2) == 1; }

// The signals are blocked in this thread and so in every thread started
// after it; one watcher thread takes them with sigwait, where any code may
// run, unlike in a signal handler.  A signal the process was started with
// ignored (nohup, a background job of a script) stays ignored: a blocked
// signal is kept pending even when it is ignored, and sigwait would take it.
void install_interrupt_handler() {
  sigset_t signals;
  sigemptyset(&signals);
  bool any = false;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current;
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaddset(&signals, signal_number);
    any = true;
  }
  if (!any) return;
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signal_number = 0;
    while (::sigwait(&signals, &signal_number) != 0) {
    }
    run_interrupt_steps();
    // End by the signal itself: default action, unblocked in this thread.
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
  }).detach();
}

}  // namespace cubecases
