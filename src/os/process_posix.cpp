// The process interface on POSIX systems.  Running a program under limits:
// the program launcher (program_launcher.h) starts it from a small process
// of its own and watches it with everything it starts; this unit gives it
// the input, reads the output up to its limit, ties the run to an
// interruption, and says how it ended.  The temporary directories, removed
// whatever the program did to them.  This process: its standard
// descriptors, its processors (sched_getaffinity on Linux, with a POSIX
// fallback), and the signals that interrupt it, taken by a watcher thread.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "failure.h"
#include "file_system.h"
#include "interrupt_handler.h"
#include "interruption.h"
#include "process.h"
#include "program_launcher.h"
#include "temporary_directory_internal.h"

namespace cubecases {
namespace {

// How long an interruption waits for a run to end (its supervisor gives
// up killing a tree that does not end after 10 s, and reports).
constexpr std::chrono::seconds kEndingTime{15};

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

// A descriptor closed with its holder.
class owned_descriptor {
 public:
  explicit owned_descriptor(int fd) : fd_(fd) {}
  ~owned_descriptor() { reset(); }
  owned_descriptor(const owned_descriptor&) = delete;
  owned_descriptor& operator=(const owned_descriptor&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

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

// The program's output pipe: the read end here, the write end for the
// launcher, both closed on exec.
struct output_pipe {
  std::unique_ptr<owned_descriptor> read_end;
  std::unique_ptr<owned_descriptor> write_end;
};

output_pipe open_output(const std::string& program) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw failure("cannot run " + program + ": " + errno_text(errno));
  }
  return {std::make_unique<owned_descriptor>(ends[0]), std::make_unique<owned_descriptor>(ends[1])};
}

// ---- A run and its interruption ------------------------------------------------

// What a run and the interruption share.  The interruption's step stops
// the run and waits for its end, every process of it reaped, so that the
// directories are removed only once nothing writes in them.  A run that
// starts after the interruption came is stopped as soon as it has started.
class interruptible_run {
 public:
  // The run that started (the caller's thread).
  void started(running_program&& running) {
    const std::lock_guard<std::mutex> lock(mutex_);
    running_.emplace(std::move(running));
    if (interrupted_) running_->stop();
  }
  running_program& running() { return *running_; }
  // The run has ended, or never started: ends it if need be (the caller's
  // thread, before the step is unregistered).
  void finished() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    running_.reset();  // stops a run not waited for, and waits for its end
    ended_ = true;
    ended_changed_.notify_all();
  }
  // The interruption's step.
  void stop_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    interrupted_ = true;
    if (running_) running_->stop();
    ended_changed_.wait_for(lock, kEndingTime, [this] { return ended_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  std::optional<running_program> running_;
  bool interrupted_ = false;
  bool ended_ = false;
};

// Calls finished() when it goes, whatever ends the run.
class run_finisher {
 public:
  explicit run_finisher(interruptible_run& run) : run_(run) {}
  ~run_finisher() { run_.finished(); }
  run_finisher(const run_finisher&) = delete;
  run_finisher& operator=(const run_finisher&) = delete;

 private:
  interruptible_run& run_;
};

// Reads the output to its end, every holder of the pipe gone: at most
// `limit` bytes kept; past them the run is stopped and the rest read and
// dropped.
void read_output(int pipe, std::size_t limit, running_program& running, process_outcome& outcome) {
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t got = ::read(pipe, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const std::size_t room = limit - std::min(limit, outcome.output.size());
    const auto taken = std::min(room, static_cast<std::size_t>(got));
    outcome.output.append(buffer.data(), taken);
    if (taken < static_cast<std::size_t>(got) && !outcome.output_limit_hit) {
      outcome.output_limit_hit = true;
      running.stop();
    }
  }
}

// The CPU limit that stops the program: the one asked, or the lower hard
// limit this process was given (a shell's `ulimit -t`), which no process
// under it can raise.
double cpu_limit_within_hard_limit(double asked) {
  struct rlimit given;
  if (::getrlimit(RLIMIT_CPU, &given) != 0 || given.rlim_max == RLIM_INFINITY) return asked;
  return std::min(asked, static_cast<double>(given.rlim_max));
}

void take_result(const launch_result& result, const process_limits& limits,
                 process_outcome& outcome) {
  outcome.exited = result.exited;
  outcome.exit_code = result.exit_code;
  outcome.signaled = result.signaled;
  if (result.signaled) {
    const char* name = signal_name(result.signal_number);
    outcome.signal_name = name != nullptr ? name : "signal " + std::to_string(result.signal_number);
  }
  outcome.cpu_limit_hit = result.cpu_limit_hit;
  outcome.memory_limit_hit = result.memory_limit_hit;
  outcome.wall_limit_hit = result.wall_limit_hit;
  outcome.process_limit_hit = result.process_limit_hit;
  outcome.file_limit_hit = result.file_limit_hit;
  outcome.allocation_refused = result.allocation_refused;
  outcome.cpu_seconds = result.cpu_seconds;
  outcome.wall_seconds = result.wall_seconds;
  outcome.peak_memory_bytes = result.peak_memory_bytes;
  outcome.cpu_limit_seconds = cpu_limit_within_hard_limit(limits.cpu_seconds);
}

// ---- Removing a directory ---------------------------------------------------------

// Removes what the directory open as `directory` holds.  A directory among
// it gets its owner's rights back first: a program may have taken them
// away (`mkdir sub; chmod 0 sub`), and its entries could not be listed.
// Symbolic links are removed, never followed.  True when nothing is left.
bool remove_entries(int directory) {
  const int listed = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return false;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  bool all_removed = true;
  for (const std::string& name : names) {
    struct stat status;
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(status.st_mode)) {
      if (::unlinkat(directory, name.c_str(), 0) != 0) all_removed = false;
      continue;
    }
    ::fchmodat(directory, name.c_str(), (status.st_mode & 07777) | S_IRWXU, 0);
    const int inner =
        ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner >= 0) {
      remove_entries(inner);
      ::close(inner);
    }
    if (::unlinkat(directory, name.c_str(), AT_REMOVEDIR) != 0) all_removed = false;
  }
  return all_removed;
}

}  // namespace

void prepare_to_run_programs() {
  program_launcher::start();
  static const bool removed = [] {
    remove_abandoned_run_directories();
    return true;
  }();
  (void)removed;
}

process_outcome run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input_file, const process_limits& limits) {
  const working_directory directory;
  const owned_descriptor input(open_input(input_file));
  const output_pipe output = open_output(program);
  launch_request request;
  request.argv.push_back(absolute(program));
  request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
  request.name = program;
  request.directory = directory.path();
  request.input = input.get();
  request.output = output.write_end->get();
  request.limits.cpu_seconds = limits.cpu_seconds;
  request.limits.wall_seconds = limits.wall_seconds;
  request.limits.memory_bytes = limits.memory_bytes;
  request.limits.address_space_limit = limits.rule == memory_rule::address_space;
  request.limits.processes = limits.processes;
  request.limits.file_bytes = limits.file_bytes;

  // Registered before the program starts, so that an interruption that
  // comes at any point ends it and waits for its end.
  const auto run = std::make_shared<interruptible_run>();
  const interrupt_step ending(interrupt_step_kind::end_program, [&run]() {
    return std::function<void()>([run] { run->stop_and_wait(); });
  });
  const run_finisher finisher(*run);
  run->started(program_launcher::launch(request));
  output.write_end->reset();

  process_outcome outcome;
  read_output(output.read_end->get(), limits.output_bytes, run->running(), outcome);
  take_result(run->running().wait(), limits, outcome);
  return outcome;
}

namespace {

// Whether `path` is a regular file this user may execute.
bool is_runnable(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string find_program_on_path(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return is_runnable(name) ? absolute(name) : "";
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  const std::string directories = path;
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    // An empty entry is the current directory, as execvp takes it.
    const std::string directory = end == start ? "." : directories.substr(start, end - start);
    const std::string candidate = directory + "/" + name;
    if (is_runnable(candidate)) return absolute(candidate);
    start = end + 1;
  }
  return "";
}

std::string built_program_path(const std::string& directory, const std::string& stem) {
  return directory + "/" + stem;
}

namespace {

// The system's temporary directory: TMPDIR, or /tmp.
std::string temporary_base() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

constexpr char kRunPrefix[] = "cubecases-run-";

// The pid in the name of a run directory, cubecases-run-PID-XXXXXX, or 0
// when `name` is not one.
pid_t owner_in_name(const std::string& name) {
  const std::size_t prefix = sizeof kRunPrefix - 1;
  if (name.compare(0, prefix, kRunPrefix) != 0) return 0;
  const std::size_t dash = name.find('-', prefix);
  if (dash == std::string::npos || dash == prefix || dash > prefix + 9 || name.size() != dash + 7) {
    return 0;
  }
  pid_t pid = 0;
  for (std::size_t at = prefix; at < dash; ++at) {
    if (name[at] < '0' || name[at] > '9') return 0;
    pid = pid * 10 + (name[at] - '0');
  }
  return pid;
}

}  // namespace

void remove_abandoned_run_directories() {
  const std::string base = temporary_base();
  DIR* listing = ::opendir(base.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const pid_t owner = owner_in_name(name);
    // kill(0) tells whether the number is taken (EPERM: by another user's
    // process); only ESRCH says no process has it.
    if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat status;
    const std::string path = base + "/" + name;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      continue;
    }
    abandoned.push_back(path);
  }
  ::closedir(listing);
  for (const std::string& path : abandoned) remove_directory_tree(path);
}

// A fresh directory in TMPDIR (or /tmp), its absolute path, named for this
// process so that another cubecases may tell when it was left behind.
std::string make_temporary_directory() {
  std::string pattern = temporary_base() + "/" + kRunPrefix;
  pattern += std::to_string(::getpid()) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw failure("cannot create a temporary directory: " + errno_text(errno));
  }
  return absolute(pattern);
}

namespace {

// Opens the directory at `path` to go through its entries, never through a
// link, with its owner's rights given back first if a program took them
// away (`chmod 0 .`); -1, with errno, when there is no directory there.
int open_own_directory(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int directory = ::open(path.c_str(), kFlags);
  if (directory < 0 && errno == EACCES) {
    ::chmod(path.c_str(), S_IRWXU);
    directory = ::open(path.c_str(), kFlags);
  }
  if (directory < 0) return -1;
  struct stat status;
  if (::fstat(directory, &status) == 0 && (status.st_mode & 07777) != S_IRWXU) {
    ::fchmod(directory, S_IRWXU);
  }
  return directory;
}

}  // namespace

bool empty_directory(const std::string& path) {
  const int directory = open_own_directory(path);
  if (directory < 0) return false;
  struct stat status;
  const bool emptied = ::fstat(directory, &status) == 0 && (status.st_mode & 07777) == S_IRWXU &&
                       remove_entries(directory);
  ::close(directory);
  return emptied;
}

// Removes `path` with everything in it.  A file made in it meanwhile (by a
// thread of this process, before the directory was closed to new files)
// makes it list the directory again.  What a program put in the
// directory's place (a file, a link) is removed, never followed.
void remove_directory_tree(const std::string& path) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int directory = open_own_directory(path);
    if (directory < 0 && (errno == ENOTDIR || errno == ELOOP)) {
      ::unlink(path.c_str());
      return;
    }
    if (directory >= 0) {
      remove_entries(directory);
      ::close(directory);
    }
    if (::rmdir(path.c_str()) == 0 || errno != ENOTEMPTY) return;
  }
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
