// Running a program under limits on POSIX systems: fork and exec, a new
// process group, setrlimit for the CPU and a backstop on the address
// space, wait4 for the CPU time and peak memory, and a watch loop in the
// parent for the wall clock, the output and (on Linux, through /proc) the
// resident memory while the program runs.

#include <fcntl.h>
#include <poll.h>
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
#include "interrupt_steps.h"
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

// What the child does between fork and exec: only async-signal-safe calls.
// `input` and `discard` are open in the parent, closed on exec.
[[noreturn]] void become_program(char* const* argv, int input, int discard, const char* directory,
                                 int output, int error_report, const struct rlimit& cpu,
                                 const struct rlimit& space) {
  auto fail = [error_report]() {
    const int number = errno;
    (void)!::write(error_report, &number, sizeof number);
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
  if (::chdir(directory) != 0) fail();
  if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(discard, 2) < 0) fail();
  if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_AS, &space) != 0) fail();
  const struct rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::execv(argv[0], argv);
  fail();
  ::_exit(127);
}

void remove_directory_tree(const std::string& path) {
  std::error_code ignored;
  // A program may have taken the rights away from what it made.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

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

}  // namespace

process_outcome run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input_file, const process_limits& limits) {
  temporary_directory directory;
  std::vector<std::string> words = {absolute(program)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // RLIMIT_CPU counts whole seconds: the first whole second past the limit
  // stops a program that would spin for ever; the measure decides.
  const auto cpu_limit = static_cast<rlim_t>(std::floor(limits.cpu_seconds)) + 1;
  const struct rlimit cpu = within_hard_limit(RLIMIT_CPU, cpu_limit, cpu_limit + 1);
  const rlim_t backstop = address_space_backstop(limits.memory_bytes);
  const struct rlimit space = within_hard_limit(RLIMIT_AS, backstop, backstop);

  // The input is opened here, so that a fault of the set is named as one,
  // and refused unless it is a regular file: opening a FIFO would wait for
  // a writer before any limit applies.
  const int input = ::open(input_file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (input < 0) throw failure(input_file + ": " + errno_text(errno));
  struct file_closer {
    int fd;
    ~file_closer() { ::close(fd); }
  } input_closer{input};
  struct stat input_status;
  if (::fstat(input, &input_status) != 0) throw failure(input_file + ": " + errno_text(errno));
  if (!S_ISREG(input_status.st_mode)) throw failure(input_file + ": not a regular file");
  ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) & ~O_NONBLOCK);
  const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (discard < 0) throw failure("/dev/null: " + errno_text(errno));
  const file_closer discard_closer{discard};

  pipe_pair output;
  pipe_pair error_report;
  if (!output.open() || !error_report.open()) {
    throw failure("cannot run " + program + ": " + errno_text(errno));
  }
  // The child counts the memory it had between fork and exec, a copy of
  // ours, in its peak: a peak no higher than ours at the fork says nothing.
  const std::int64_t ours_at_fork = sample_memory(::getpid()).resident;
  const clock_type::time_point started = clock_type::now();
  pid_t pid = -1;
  // Registered before an interruption can look: it kills the group.
  const interrupt_step ending(interrupt_step_kind::end_program, [&]() -> std::function<void()> {
    pid = ::fork();
    if (pid < 0) throw failure("cannot run " + program + ": " + errno_text(errno));
    if (pid == 0) {
      become_program(argv.data(), input, discard, directory.path().c_str(), output.write_end,
                     error_report.write_end, cpu, space);
    }
    // Both sides set the group, so that a kill after this finds it.
    ::setpgid(pid, pid);
    return [group = pid] { ::kill(-group, SIGKILL); };
  });
  output.close_write();
  error_report.close_write();

  process_outcome outcome;
  auto kill_group = [pid] { ::kill(-pid, SIGKILL); };

  // Did exec succeed?  The report pipe closes on exec, or carries errno.
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(error_report.read_end, &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw failure("cannot run " + program + ": " + errno_text(exec_error));
  }

  ::fcntl(output.read_end, F_SETFL, ::fcntl(output.read_end, F_GETFL) | O_NONBLOCK);
  const auto wall_limit = std::chrono::duration_cast<clock_type::duration>(
      std::chrono::duration<double>(limits.wall_seconds));
  bool output_open = true;
  bool ended = false;
  bool killed = false;
  std::int64_t most_reserved = 0;
  std::int64_t most_resident = 0;
  char buffer[65536];
  // Reads what the pipe holds now; false at its end.
  auto read_output = [&]() {
    for (;;) {
      const ssize_t read = ::read(output.read_end, buffer, sizeof buffer);
      if (read > 0) {
        const std::size_t room = limits.output_bytes - outcome.output.size();
        const auto taken = std::min(room, static_cast<std::size_t>(read));
        outcome.output.append(buffer, taken);
        if (taken < static_cast<std::size_t>(read) && !outcome.output_limit_hit) {
          outcome.output_limit_hit = true;
          if (!killed) kill_group();
          killed = true;
        }
        continue;
      }
      if (read == 0) return false;
      if (errno == EINTR) continue;
      return true;  // EAGAIN: nothing more for now
    }
  };
  while (!ended) {
    if (output_open) {
      pollfd watched = {output.read_end, POLLIN, 0};
      const int ready = ::poll(&watched, 1, static_cast<int>(kWatchInterval.count()));
      if (ready > 0) output_open = read_output();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // Waits without reaping: the group's id stays reserved for the kill.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      ended = true;
      break;
    }
    const memory_sample sample = sample_memory(pid);
    most_reserved = std::max(most_reserved, sample.reserved);
    most_resident = std::max(most_resident, sample.resident);
    if (killed) continue;
    if (sample.resident >= limits.memory_bytes) {
      outcome.memory_limit_hit = true;
      kill_group();
      killed = true;
    } else if (clock_type::now() - started > wall_limit) {
      outcome.wall_limit_hit = true;
      kill_group();
      killed = true;
    }
  }
  outcome.wall_seconds = std::chrono::duration<double>(clock_type::now() - started).count();
  // Whatever it started is ended with it.
  kill_group();
  const clock_type::time_point drain_until = clock_type::now() + kDrainTime;
  while (output_open && clock_type::now() < drain_until) {
    pollfd watched = {output.read_end, POLLIN, 0};
    if (::poll(&watched, 1, 10) > 0) output_open = read_output();
  }

  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  outcome.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
#if defined(__APPLE__)
  const std::int64_t peak = static_cast<std::int64_t>(usage.ru_maxrss);  // bytes
#else
  const std::int64_t peak = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // kilobytes
#endif
  outcome.peak_memory_bytes = std::max(peak, most_resident);
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signaled = true;
    const int number = WTERMSIG(status);
    const char* name = signal_name(number);
    outcome.signal_name = name != nullptr ? name : "signal " + std::to_string(number);
    if (number == SIGXCPU) outcome.cpu_limit_hit = true;
  }
  if (outcome.cpu_seconds > limits.cpu_seconds) outcome.cpu_limit_hit = true;
  const std::int64_t own_peak = peak > ours_at_fork ? peak : most_resident;
  if (std::max(own_peak, most_resident) >= limits.memory_bytes) outcome.memory_limit_hit = true;
  // A program that failed after reserving more than the limit failed, as
  // far as can be told, because an allocation was refused.
  const bool failed = outcome.signaled || outcome.exit_code != 0;
  if (failed && !killed && most_reserved >= limits.memory_bytes) outcome.memory_limit_hit = true;
  return outcome;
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

bool standard_error_is_terminal() { return ::isatty(2) == 1; }

}  // namespace cubecases
