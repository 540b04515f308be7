// Running a judged program from a small launcher process (Linux).
//
// Three kinds of process take part.  The launcher, forked once from
// cubecases while it is small, takes requests on a socket: each brings the
// end of a new socket, and the launcher forks a supervisor with it, one for
// each thread of cubecases that runs programs.  The thread keeps the other
// end and sends each of its runs there: the arguments and limits, with the
// program's input and output descriptors and a control socket of the run
// (SCM_RIGHTS).  The supervisor, a child subreaper, serves them one at a
// time: it forks the program and watches the tree under it; on the control
// socket it reports when the program has started and when the run has
// ended, and takes the end of the caller's side (a shutdown, or cubecases
// gone) as a request to stop.  Once the whole tree has been reaped it waits
// for the next request, and ends when its thread's socket does (the thread
// ended, or cubecases went).  So a run costs no hand-over to the launcher
// and no fork of a supervisor, only that of the program.
//
// Why a launcher: a child forked from cubecases carries cubecases' resident
// pages into its peak (at exec the kernel keeps the high-water mark of the
// memory the process had before), and every descriptor cubecases holds
// without close-on-exec.  Why a subreaper: a descendant whose parent ends
// (a worker left running, a daemon, one that called setsid) is handed to
// it, so that its time and memory are counted and it is ended with the
// run.  The memory limit is on what the processes hold (resident), watched
// through /proc, not on what they reserve: no address-space limit, so that
// a reservation never touched costs nothing, and the stack may grow to the
// memory limit.

#include "program_launcher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "failure.h"

namespace cubecases {
namespace {

// The program as messages name it.
std::string name_of(const launch_request& request) {
  if (!request.name.empty()) return request.name;
  return request.argv.empty() ? std::string() : request.argv[0];
}

}  // namespace
}  // namespace cubecases

#if defined(__linux__)

#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cubecases {
namespace {

using clock_type = std::chrono::steady_clock;

// How often the supervisor measures the tree of a running program.
constexpr std::chrono::milliseconds kSampleInterval{5};
// How long the supervisor keeps killing a tree that does not end (a process
// stuck in the kernel) before it reports all the same.
constexpr std::chrono::seconds kEndingTime{10};
// The largest request: the working directory and the arguments.
constexpr std::size_t kMaxRequest = 64 * 1024;

std::string errno_text(int number) { return std::strerror(number); }

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double cpu_seconds_of(const rusage& usage) {
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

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

// ---- What passes between the processes ------------------------------------

// What a thread asks the launcher: a new supervisor, with the supervisor's
// end of the socket it is to take the thread's requests on.
constexpr char kNewSupervisor = 's';

// The fixed part of a request for a run, which a thread sends its
// supervisor; the working directory and then each argument follow it, each
// ended by '\0'.  The descriptors come with it: the input, the output and
// the supervisor's end of the run's control socket.
struct request_header {
  double cpu_seconds;
  double wall_seconds;
  std::int64_t memory_bytes;
  struct rlimit cpu;    // the system's CPU limit for the program
  struct rlimit stack;  // its stack limit
  std::uint32_t argument_count;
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
bool receive_report(int control, report& into) {
  ssize_t got;
  do {
    got = ::recv(control, &into, sizeof into, 0);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof into);
}

void send_report(int control, const report& sent) {
  (void)!::send(control, &sent, sizeof sent, MSG_NOSIGNAL);
}

// The most descriptors a message carries: a run's three.
constexpr std::size_t kMostDescriptors = 3;

// Sends one message with copies of `count` descriptors: 0, or an errno.
int send_message(int socket, const void* data, std::size_t size, const int* descriptors,
                 std::size_t count) {
  iovec part = {const_cast<void*>(data), size};
  alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptors * sizeof(int))];
  std::memset(control, 0, sizeof control);
  msghdr header;
  std::memset(&header, 0, sizeof header);
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = CMSG_SPACE(count * sizeof(int));
  cmsghdr* rights = CMSG_FIRSTHDR(&header);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(count * sizeof(int));
  std::memcpy(CMSG_DATA(rights), descriptors, count * sizeof(int));
  ssize_t done;
  do {
    done = ::sendmsg(socket, &header, MSG_NOSIGNAL);
  } while (done < 0 && errno == EINTR);
  return done < 0 ? errno : 0;
}

// What receive_message took.
struct received_message {
  ssize_t size = 0;             // 0 when the sender has gone, -1 on an error
  std::size_t descriptors = 0;  // how many came
  bool truncated = false;       // the message or its descriptors did not fit
};

// Receives one message into `buffer` and the descriptors it carries into
// `into` (close-on-exec): at most `room` are kept, the others closed.
received_message receive_message(int socket, char* buffer, std::size_t size, descriptor* into,
                                 std::size_t room) {
  iovec part = {buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptors * sizeof(int))];
  msghdr message;
  std::memset(&message, 0, sizeof message);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  received_message got;
  do {
    got.size = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (got.size < 0 && errno == EINTR);
  if (got.size <= 0) return got;
  for (cmsghdr* each = CMSG_FIRSTHDR(&message); each != nullptr;
       each = CMSG_NXTHDR(&message, each)) {
    if (each->cmsg_level != SOL_SOCKET || each->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t carried = (each->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t at = 0; at < carried; ++at) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(each) + at * sizeof(int), sizeof fd);
      if (got.descriptors < room) {
        into[got.descriptors].reset(fd);
      } else {
        ::close(fd);
      }
      ++got.descriptors;
    }
  }
  got.truncated = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  return got;
}

// ---- Small pieces shared by the launcher, the supervisor and the program --

// Every signal at its default action and none blocked: what cubecases
// ignores or blocks is not the program's business.
void reset_signals() {
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) {
    if (number != SIGKILL && number != SIGSTOP) ::sigaction(number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void set_signal(int number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  ::sigaction(number, &action, nullptr);
}

// The one signal a supervisor ignores.  Every other it has at its default
// (the launcher put them all there and ignores SIGCHLD, which the
// supervisor puts back), but those it blocks to take through a signalfd
// (become_launcher, become_supervisor).  An exec puts a caught signal back
// at its default, never an ignored one.
constexpr int kSignalIgnoredBySupervisor = SIGPIPE;

// Gives a program the signals every process has at start, undoing what its
// supervisor changed: two calls, where resetting every signal takes 64.
void undo_supervisor_signals() {
  set_signal(kSignalIgnoredBySupervisor, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Closes every descriptor from `first` on.
void close_from(int first) {
#if defined(SYS_close_range)
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
  // Kernels before 5.9: the launcher and the supervisor hold few.
  struct rlimit files;
  const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 1024;
  const int last = static_cast<int>(std::min<rlim_t>(top, 65536));
  for (int fd = first; fd < last; ++fd) ::close(fd);
}

// Reads the whole of a small file (from /proc) into `text`.
bool read_file(const char* path, std::string& text) {
  text.clear();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  if (!text.empty()) return true;
  errno = ENODATA;
  return false;
}

// ---- The tree of processes under the supervisor ----------------------------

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

process_tree::process_tree()
    : self_(::getpid()),
      page_bytes_(::sysconf(_SC_PAGESIZE)),
      tick_seconds_(1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK))) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(self_),
                static_cast<int>(self_));
  children_files_ = ::access(path, R_OK) == 0;
}

const std::vector<process_tree::member>& process_tree::walk() {
  members_.clear();
  if (!children_files_) scan_parents();
  add_children(self_, 1, kNoParent);
  for (std::size_t at = 0; at < members_.size(); ++at) {
    if (read_stat(members_[at])) add_children(members_[at].pid, members_[at].threads, at);
  }
  return members_;
}

void process_tree::add_children(pid_t pid, long threads, std::size_t parent) {
  if (!children_files_) {
    for (const auto& [parent_pid, child] : parents_) {
      if (parent_pid == pid) members_.push_back({child, parent});
    }
    return;
  }
  char path[96];
  if (threads <= 1) {
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid),
                  static_cast<int>(pid));
    add_listed(path, parent);
    return;
  }
  // Each thread's children are listed apart.
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* tasks = ::opendir(path);
  if (tasks == nullptr) return;
  std::vector<int> ids;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') ids.push_back(std::atoi(entry->d_name));
  }
  ::closedir(tasks);
  for (int task : ids) {
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid), task);
    add_listed(path, parent);
  }
}

void process_tree::add_listed(const char* path, std::size_t parent) {
  if (!read_file(path, text_)) return;
  const char* at = text_.c_str();
  char* end = nullptr;
  for (long pid = std::strtol(at, &end, 10); end != at; pid = std::strtol(at, &end, 10)) {
    // Never 0: kill(0) would reach the launcher's whole group.
    if (pid > 0) members_.push_back({static_cast<pid_t>(pid), parent});
    at = end;
  }
}

// Where the kernel does not list children (built without it), each
// process's parent from its stat.
void process_tree::scan_parents() {
  parents_.clear();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  char path[64];
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const int pid = std::atoi(entry->d_name);
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    if (!read_file(path, text_)) continue;
    const std::size_t name_end = text_.rfind(')');
    int parent = 0;
    if (name_end == std::string::npos ||
        std::sscanf(text_.c_str() + name_end + 1, " %*s %d", &parent) != 1) {
      continue;
    }
    parents_.emplace_back(parent, pid);
  }
  ::closedir(proc);
}

bool process_tree::read_stat(member& into) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(into.pid));
  if (!read_file(path, text_)) return false;
  // The name, in parentheses, may hold anything: the fields follow the last ')'.
  const std::size_t name_end = text_.rfind(')');
  if (name_end == std::string::npos) return false;
  unsigned long long user = 0, system = 0;
  long long children_user = 0, children_system = 0, resident_pages = 0;
  long threads = 0;
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt,
  // utime stime cutime cstime, priority nice, num_threads, itrealvalue
  // starttime vsize, rss.
  if (std::sscanf(text_.c_str() + name_end + 1,
                  " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu %lld %lld %*s %*s %ld"
                  " %*s %*s %*s %lld",
                  &user, &system, &children_user, &children_system, &threads,
                  &resident_pages) != 6) {
    return false;
  }
  const auto ticks =
      static_cast<double>(user + system) + static_cast<double>(children_user + children_system);
  into.cpu_seconds = ticks * tick_seconds_;
  into.resident_bytes = resident_pages * page_bytes_;
  into.threads = threads;
  return true;
}

// Whether `child` runs in its parent's memory (a vfork before its exec):
// the same pages, counted once.
bool process_tree::shares_parent_memory(const member& child) const {
  if (child.parent == kNoParent) return false;
  const member& parent = members_[child.parent];
  if (parent.resident_bytes != child.resident_bytes) return false;
#if defined(SYS_kcmp)
  return ::syscall(SYS_kcmp, parent.pid, child.pid, KCMP_VM, 0, 0) == 0;
#else
  return false;
#endif
}

// Its proportional share of the pages it holds (each page divided by the
// number of processes that map it); all it holds where the kernel does not
// show it; nothing once it has ended.
std::int64_t process_tree::proportional_bytes(const member& holder) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", static_cast<int>(holder.pid));
  if (!read_file(path, text_)) {
    return errno == EACCES || errno == EPERM ? holder.resident_bytes : 0;
  }
  const std::size_t line = text_.find("\nPss:");
  long long kilobytes = 0;
  if (line == std::string::npos ||
      std::sscanf(text_.c_str() + line, "\nPss: %lld", &kilobytes) != 1) {
    return holder.resident_bytes;
  }
  return kilobytes * 1024;
}

std::int64_t process_tree::held_bytes(std::int64_t limit) {
  std::int64_t resident = 0;
  int holders = 0;
  for (member& each : members_) {
    each.holds_own_memory = each.resident_bytes > 0 && !shares_parent_memory(each);
    if (!each.holds_own_memory) continue;
    resident += each.resident_bytes;
    ++holders;
  }
  if (resident < limit || holders < 2) return resident;
  // Pages a fork left shared (copy on write) are resident in every process
  // that shares them: what the processes hold together is the sum of their
  // proportional shares.  Read only near the limit, as it walks the pages.
  std::int64_t proportional = 0;
  for (const member& each : members_) {
    if (each.holds_own_memory) proportional += proportional_bytes(each);
  }
  return proportional;
}

// ---- The program ------------------------------------------------------------

// Why a program's process could not exec, should it not.  It is written in
// its supervisor's memory, which that process shares until its exec.
struct start_failure {
  bool failed = false;
  int step = step_fork;
  int error = 0;
};

// What the program's process does between its start and its exec.  It runs
// on a stack of its own in its supervisor's memory (CLONE_VM), while the
// supervisor waits (CLONE_VFORK): it changes only its own descriptors,
// limits, signals and working directory, which are its own from the clone,
// `failed`, and errno (the supervisor's thread's, which it reads only after
// calls of its own); no signal handler of the supervisor can run in it, as
// the supervisor has none.
struct program_setup {
  char* const* argv;
  const char* directory;
  int input;
  int output;
  int discard;  // for standard error
  struct rlimit cpu;
  struct rlimit stack;
  pid_t supervisor;
  start_failure* failed;
};

// The functions below run in the program's process on the start stack and
// never return there, so none may mark frames of it as in use (as
// AddressSanitizer does, and undoes on return): the supervisor's own frames
// take those bytes again after the exec.

// Notes why the start failed and ends the program's process.
[[noreturn, gnu::no_sanitize_address]] void fail_start(start_failure* failed, int step) {
  *failed = {true, step, errno};
  ::_exit(127);
}

[[noreturn, gnu::no_sanitize_address]] void become_program(const program_setup& setup) {
  ::setpgid(0, 0);
  // Ended with its supervisor, should that be killed from outside; never
  // run unwatched, should that have happened already.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != setup.supervisor) ::_exit(127);
  undo_supervisor_signals();
  // Standard input, output and error, and nothing else.  Every source is 3
  // or more: the supervisor's own 0 to 2 are /dev/null.
  if (::dup2(setup.input, 0) < 0 || ::dup2(setup.output, 1) < 0 || ::dup2(setup.discard, 2) < 0) {
    fail_start(setup.failed, step_descriptors);
  }
  close_from(3);
  if (::chdir(setup.directory) != 0) fail_start(setup.failed, step_directory);
  const struct rlimit no_core = {0, 0};
  if (::setrlimit(RLIMIT_CPU, &setup.cpu) != 0 || ::setrlimit(RLIMIT_STACK, &setup.stack) != 0 ||
      ::setrlimit(RLIMIT_CORE, &no_core) != 0) {
    fail_start(setup.failed, step_limits);
  }
  ::execv(setup.argv[0], setup.argv);
  fail_start(setup.failed, step_exec);
}

[[gnu::no_sanitize_address]] int enter_program(void* setup) {
  become_program(*static_cast<const program_setup*>(setup));
}

// The stack a program's process runs on until its exec: the few calls of
// become_program, far below this.
constexpr std::size_t kProgramStartStack = 64 * 1024;

// ---- The supervisor ---------------------------------------------------------

// A request for a run as the supervisor takes it.
struct received_request {
  request_header header;
  const char* directory = nullptr;
  std::vector<char*> argv;
  descriptor descriptors[3];  // input, output, control
};

// Takes the next request into `buffer`: 0, or EINVAL when it is malformed;
// -1 when its thread's socket has ended.
int receive_request(int socket, char* buffer, std::size_t buffer_size, received_request& request) {
  const received_message got =
      receive_message(socket, buffer, buffer_size, request.descriptors, 3);
  if (got.size <= 0) return -1;
  const auto size = static_cast<std::size_t>(got.size);
  if (got.descriptors != 3 || got.truncated || size <= sizeof request.header ||
      buffer[size - 1] != '\0') {
    return EINVAL;
  }
  std::memcpy(&request.header, buffer, sizeof request.header);
  for (std::size_t at = sizeof request.header; at < size; at += std::strlen(&buffer[at]) + 1) {
    if (request.directory == nullptr) {
      request.directory = &buffer[at];
    } else {
      request.argv.push_back(&buffer[at]);
    }
  }
  if (request.argv.empty() || request.argv.size() != request.header.argument_count) return EINVAL;
  request.argv.push_back(nullptr);
  return 0;
}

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
  int discard = -1;  // /dev/null, for the standard error of every run
  process_tree tree;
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
        discard_(state.discard),
        tree_(state.tree) {}
  // Serves the run to its end; false when processes of it were left, stuck
  // in the kernel past kEndingTime, which a next run must not inherit.
  bool run();

 private:
  bool start_program();
  bool start_failed(int step, int error);
  void watch();
  bool over_a_limit();
  void reap();
  void end_tree();
  launch_result finish();

  const request_header header_;
  const char* const directory_;
  char* const* const argv_;
  descriptor input_;
  descriptor output_;
  const descriptor control_;
  const int signals_;  // a signalfd: children that end, and requests to end
  const int discard_;  // /dev/null, for the program's standard error
  process_tree& tree_;
  pid_t program_ = -1;
  bool program_reaped_ = false;
  int program_status_ = 0;
  double program_cpu_seconds_ = 0;  // its own and its waited-for children's
  bool program_killed_ = false;     // by this supervisor
  bool children_left_ = true;
  clock_type::time_point started_;
  double most_cpu_seconds_ = 0;
  std::int64_t most_held_bytes_ = 0;
  // Of the processes reaped in this run (the supervisor's RUSAGE_CHILDREN
  // counts every run before): their CPU, and the most one of them held.
  double reaped_cpu_seconds_ = 0;
  std::int64_t reaped_peak_bytes_ = 0;
  launch_result result_;
};

bool supervised_run::run() {
  if (!start_program()) return true;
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

bool supervised_run::start_program() {
  start_failure start;
  // The program's process runs on this until its exec, while this waits;
  // only the few pages it uses become resident, and so part of the
  // program's peak (its process shares this memory until its exec).
  alignas(16) char start_stack[kProgramStartStack];
  const program_setup setup = {argv_,       directory_,   input_.get(), output_.get(), discard_,
                               header_.cpu, header_.stack, ::getpid(),  &start};
  started_ = clock_type::now();
  // As posix_spawn does: no copy of this process's memory to make and then
  // undo at the exec.  The clone returns once the program has exec'd or
  // failed to.
  program_ = ::clone(enter_program, start_stack + sizeof start_stack,
                     CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<program_setup*>(&setup));
  if (program_ < 0) return start_failed(step_fork, errno);
  // Only the program holds the output now: its end is the output's end.
  input_.reset();
  output_.reset();
  if (!start.failed) {
    report started;
    started.kind = report_kind::started;
    send_report(control_.get(), started);
    return true;
  }
  while (::waitpid(program_, nullptr, 0) < 0 && errno == EINTR) {
  }
  return start_failed(start.step, start.error);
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
    pollfd watched[2] = {{control_.get(), POLLIN, 0}, {signals_, POLLIN, 0}};
    ::poll(watched, 2, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
    // The end of the control socket: a request to stop, or cubecases gone.
    bool stop = watched[0].revents != 0;
    if (watched[1].revents != 0 && take_signals(signals_)) stop = true;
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
  double cpu = reaped_cpu_seconds_;
  for (const process_tree::member& each : tree_.walk()) cpu += each.cpu_seconds;
  std::int64_t held = tree_.held_bytes(header_.memory_bytes);
  if (held >= header_.memory_bytes) {
    // Confirmed by a second look: a process that ended while the first
    // looked leaves the others' shares of what they shared with it larger.
    tree_.walk();
    held = std::min(held, tree_.held_bytes(header_.memory_bytes));
  }
  most_cpu_seconds_ = std::max(most_cpu_seconds_, cpu);
  most_held_bytes_ = std::max(most_held_bytes_, held);
  if (held >= header_.memory_bytes) {
    result_.memory_limit_hit = true;
  } else if (cpu >= header_.cpu_seconds) {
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
      reaped_cpu_seconds_ += cpu_seconds_of(usage);
      // ru_maxrss: the most it (or a child it waited for) held, in kilobytes.
      reaped_peak_bytes_ =
          std::max(reaped_peak_bytes_, static_cast<std::int64_t>(usage.ru_maxrss) * 1024);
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
  result.cpu_seconds = std::max(most_cpu_seconds_, reaped_cpu_seconds_);
  result.peak_memory_bytes = std::max(most_held_bytes_, reaped_peak_bytes_);
  if (result.cpu_seconds > header_.cpu_seconds) result.cpu_limit_hit = true;
  if (result.peak_memory_bytes >= header_.memory_bytes) result.memory_limit_hit = true;
  if (program_reaped_ && WIFEXITED(program_status_)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(program_status_);
  } else if (program_reaped_ && WIFSIGNALED(program_status_)) {
    result.signaled = true;
    result.signal_number = WTERMSIG(program_status_);
    // The system's CPU limit sends SIGXCPU at its soft limit and SIGKILL at
    // its hard one; the soft one is below the hard one unless the hard
    // limit cubecases was given is lower than asked.  The time the program
    // is reaped with may fall a few hundredths short of the limit that
    // stopped it (seen: 0.97 s at 1 s).
    const double system_limit = static_cast<double>(header_.cpu.rlim_cur);
    if (result.signal_number == SIGXCPU || (result.signal_number == SIGKILL && !program_killed_ &&
                                            program_cpu_seconds_ >= 0.9 * system_limit)) {
      result.cpu_limit_hit = true;
    }
  }
  return result;
}

// The supervisor's own set-up, once for all its runs: every orphan of a
// run comes to it, whatever its session or group; it reaps its own
// children (the launcher lets the kernel reap its); the signals that ask
// it to end come through `state.signals`, a signalfd.  0, or an errno.
int become_supervisor(supervisor_state& state) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return errno;
  state.discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (state.discard < 0) return errno;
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

// Serves the runs a thread sends on `socket`, one at a time, until the
// socket ends.  A run whose processes could not all be ended is the last.
[[noreturn]] void supervise(int socket) {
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
      report refused;
      refused.kind = report_kind::start_failed;
      refused.error = broken != 0 ? broken : error;
      send_report(request.descriptors[2].get(), refused);
      if (broken != 0) ::_exit(0);
      continue;
    }
    if (!supervised_run(request, state).run()) ::_exit(0);
  }
}

// ---- The launcher -------------------------------------------------------------

// The launcher's own set-up: out of cubecases' process group (a Ctrl-C at
// the terminal is cubecases' to handle, and must not end a supervisor
// before it has ended its program), /dev/null for 0 to 2, its socket as 3
// and nothing else open, the kernel reaping its supervisors.
void become_launcher(int socket) {
  ::setpgid(0, 0);
  const int moved = ::fcntl(socket, F_DUPFD_CLOEXEC, 10);
  if (moved < 0) ::_exit(1);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2 && null >= 0; ++fd) {
    if (null != fd) ::dup2(null, fd);
  }
  if (::dup3(moved, 3, O_CLOEXEC) < 0) ::_exit(1);
  close_from(4);
  reset_signals();
  set_signal(SIGCHLD, SIG_IGN);
  set_signal(SIGPIPE, SIG_IGN);
}

// Forks a supervisor for each request, with the socket the request brings,
// and answers 0 or an errno; ends when cubecases has gone.
[[noreturn]] void serve(int socket) {
  become_launcher(socket);
  constexpr int kSocket = 3;
  for (;;) {
    char asked = 0;
    descriptor supervisor_end[1];
    const received_message got = receive_message(kSocket, &asked, 1, supervisor_end, 1);
    if (got.size <= 0) ::_exit(0);
    int answer = EINVAL;
    if (asked == kNewSupervisor && got.descriptors == 1 && !got.truncated) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(kSocket);
        supervise(supervisor_end[0].get());
      }
      answer = pid < 0 ? errno : 0;
    }
    supervisor_end[0].reset();
    (void)!::send(kSocket, &answer, sizeof answer, MSG_NOSIGNAL);
  }
}

// ---- cubecases' side ------------------------------------------------------------

// cubecases' end of the launcher's socket.  Never destroyed: a thread may
// still launch while the process exits.
struct launcher_connection {
  std::once_flag started;
  std::mutex mutex;  // one request and its answer at a time
  int socket = -1;
  int error = 0;  // why the launcher could not be started
};

launcher_connection& the_launcher() {
  static launcher_connection* const launcher = new launcher_connection;
  return *launcher;
}

// The launcher's answer when it has gone.
constexpr int kLauncherGone = -1;

// Asks the launcher for a supervisor that takes requests on the socket
// whose other end is `supervisor_end`: 0 when it forked one, else an
// errno, or kLauncherGone.
int ask_for_supervisor(int supervisor_end) {
  launcher_connection& launcher = the_launcher();
  const std::lock_guard<std::mutex> lock(launcher.mutex);
  const int sent = send_message(launcher.socket, &kNewSupervisor, 1, &supervisor_end, 1);
  if (sent != 0) return sent == EPIPE || sent == ECONNRESET ? kLauncherGone : sent;
  int answer = 0;
  ssize_t done;
  do {
    done = ::recv(launcher.socket, &answer, sizeof answer, 0);
  } while (done < 0 && errno == EINTR);
  return done == static_cast<ssize_t>(sizeof answer) ? answer : kLauncherGone;
}

// A supervisor of a thread's runs, as the thread holds it.
struct supervisor_link {
  explicit supervisor_link(int fd) : socket(fd) {}
  descriptor socket;  // the thread's end of the socket it takes requests on
  // Set from the request for a run until that run's end is known here.
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
};

// The supervisors of one thread: one, kept for its runs one after another;
// more only while its runs overlap.  Their sockets close with the thread,
// and each supervisor ends then, once its run has.
class thread_supervisors {
 public:
  // One that serves no run now, or nullptr.
  supervisor_link* idle() {
    // A child forked from cubecases does not share its parent's: its
    // copies of their sockets are let go.
    if (owner_ != ::getpid()) {
      links_.clear();
      owner_ = ::getpid();
    }
    for (const std::unique_ptr<supervisor_link>& each : links_) {
      if (!each->busy->load()) return each.get();
    }
    return nullptr;
  }
  supervisor_link& add(int socket) {
    links_.push_back(std::make_unique<supervisor_link>(socket));
    return *links_.back();
  }
  void drop(const supervisor_link& gone) {
    links_.erase(std::find_if(links_.begin(), links_.end(),
                              [&gone](const auto& each) { return each.get() == &gone; }));
  }

 private:
  pid_t owner_ = 0;  // the process whose thread this is
  std::vector<std::unique_ptr<supervisor_link>> links_;
};

thread_supervisors& this_threads_supervisors() {
  thread_local thread_supervisors supervisors;
  return supervisors;
}

// A new supervisor for this thread, forked by the launcher.
supervisor_link& new_supervisor(thread_supervisors& supervisors, const std::string& name) {
  auto cannot = [&name](const std::string& why) {
    return failure("cannot run " + name + ": " + why);
  };
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    throw cannot(errno_text(errno));
  }
  descriptor ours(ends[0]);
  const descriptor theirs(ends[1]);
  const int answer = ask_for_supervisor(theirs.get());
  if (answer == kLauncherGone) throw cannot("the program launcher has ended");
  if (answer != 0) throw cannot(errno_text(answer));
  return supervisors.add(ours.release());
}

// A run asked of a supervisor: our end of its control socket, and the
// start report.
struct start_attempt {
  descriptor control;
  report started;
};

// Sends the request for a run to `link`'s supervisor and takes its start
// report; false when that supervisor has gone: killed from outside, it
// took the request with it, or ended while it started the program.
bool ask_to_start(supervisor_link& link, const std::string& message, const launch_request& request,
                  start_attempt& attempt) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    attempt.started.error = errno;
    return true;
  }
  attempt.control.reset(ends[0]);
  descriptor theirs(ends[1]);
  link.busy->store(true);
  const int descriptors[3] = {request.input, request.output, theirs.get()};
  const int sent = send_message(link.socket.get(), message.data(), message.size(), descriptors, 3);
  theirs.reset();
  if (sent == EPIPE || sent == ECONNRESET) return false;
  if (sent != 0) {
    attempt.started.error = sent;
  } else if (!receive_report(attempt.control.get(), attempt.started)) {
    return false;
  }
  if (attempt.started.kind != report_kind::started) link.busy->store(false);
  return true;
}

// A limit as asked, within the hard limit cubecases was given (a shell's
// `ulimit -t`), which no process under it can raise.
struct rlimit within_hard_limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit given;
  if (::getrlimit(resource, &given) == 0 && given.rlim_max != RLIM_INFINITY) {
    hard = std::min(hard, given.rlim_max);
    soft = std::min(soft, hard);
  }
  return {soft, hard};
}

std::string encode_request(const launch_request& request) {
  request_header header;
  std::memset(&header, 0, sizeof header);
  header.cpu_seconds = request.limits.cpu_seconds;
  header.wall_seconds = request.limits.wall_seconds;
  header.memory_bytes = request.limits.memory_bytes;
  // RLIMIT_CPU counts whole seconds: the first whole second past the limit
  // stops a program that spins, should the supervisor not stop it first.
  const auto cpu = static_cast<rlim_t>(std::floor(std::max(0.0, request.limits.cpu_seconds))) + 1;
  header.cpu = within_hard_limit(RLIMIT_CPU, cpu, cpu + 1);
  // The stack may take the whole memory limit, as judges let it.
  const auto stack = static_cast<rlim_t>(std::max<std::int64_t>(request.limits.memory_bytes, 0));
  header.stack = within_hard_limit(RLIMIT_STACK, stack, stack);
  header.argument_count = static_cast<std::uint32_t>(request.argv.size());
  std::string message(reinterpret_cast<const char*>(&header), sizeof header);
  message.append(request.directory).push_back('\0');
  for (const std::string& word : request.argv) message.append(word).push_back('\0');
  return message;
}

// When `path` is a script whose #! interpreter is missing, "bad
// interpreter: NAME", as a shell says; else empty.  The kernel takes the
// name up to the first blank or the line's end, so a #! line that ends in
// CR LF names an interpreter whose name ends in CR.
std::string missing_interpreter(const std::string& path, const std::string& directory) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char line[256];
  const ssize_t got = ::read(fd, line, sizeof line);
  ::close(fd);
  if (got < 2 || line[0] != '#' || line[1] != '!') return "";
  const std::string head(line + 2, static_cast<std::size_t>(got) - 2);
  const std::size_t start = head.find_first_not_of(" \t");
  if (start == std::string::npos || head[start] == '\n') return "";
  std::string name = head.substr(start, head.find_first_of(" \t\n", start) - start);
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return "";
  const std::string resolved = name.front() == '/' ? name : directory + "/" + name;
  struct stat status;
  if (::stat(resolved.c_str(), &status) == 0) return "";
  if (name.back() == '\r') {
    name.pop_back();
    return "bad interpreter: " + name + "^M (the #! line ends in a carriage return)";
  }
  return "bad interpreter: " + name;
}

std::string start_failure_text(const report& failed, const launch_request& request) {
  const std::string why = errno_text(failed.error);
  switch (failed.step) {
    case step_directory: return "its working directory " + request.directory + ": " + why;
    case step_limits: return "cannot set its limits: " + why;
    case step_exec:
      if (failed.error == ENOENT) {
        const std::string interpreter = missing_interpreter(request.argv[0], request.directory);
        if (!interpreter.empty()) return interpreter;
      }
      return why;
    default: return why;
  }
}

}  // namespace

void program_launcher::start() {
  launcher_connection& launcher = the_launcher();
  std::call_once(launcher.started, [&launcher] {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
      launcher.error = errno;
      return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      serve(ends[1]);
    }
    ::close(ends[1]);
    if (pid < 0) {
      launcher.error = errno;
      ::close(ends[0]);
      return;
    }
    launcher.socket = ends[0];
  });
}

running_program program_launcher::launch(const launch_request& request) {
  const std::string name = name_of(request);
  auto cannot = [&name](const std::string& why) {
    return failure("cannot run " + name + ": " + why);
  };
  if (request.argv.empty() || request.argv[0].empty() || request.argv[0][0] != '/') {
    throw cannot("not an absolute path");
  }
  const std::string message = encode_request(request);
  if (message.size() > sizeof(request_header) + kMaxRequest) {
    throw cannot("its arguments are too long");
  }
  start();
  if (the_launcher().socket < 0) {
    throw cannot("cannot start the program launcher: " + errno_text(the_launcher().error));
  }
  thread_supervisors& supervisors = this_threads_supervisors();
  // One kept from an earlier run may have been killed from outside since:
  // then a new one takes the request.
  for (supervisor_link* link = supervisors.idle();; link = nullptr) {
    const bool fresh = link == nullptr;
    if (fresh) link = &new_supervisor(supervisors, name);
    start_attempt attempt;
    if (ask_to_start(*link, message, request, attempt)) {
      if (attempt.started.kind != report_kind::started) {
        throw cannot(start_failure_text(attempt.started, request));
      }
      return running_program(attempt.control.release(), name, link->busy);
    }
    supervisors.drop(*link);
    if (fresh) throw cannot("its supervising process ended at once");
  }
}

running_program::running_program(int control, std::string name,
                                 std::shared_ptr<std::atomic<bool>> busy)
    : control_(control), name_(std::move(name)), supervisor_busy_(std::move(busy)) {}

running_program::running_program(running_program&& other) noexcept
    : control_(std::exchange(other.control_, -1)),
      name_(std::move(other.name_)),
      waited_(other.waited_),
      supervisor_busy_(std::move(other.supervisor_busy_)) {}

running_program::~running_program() {
  if (control_ < 0) return;
  if (!waited_) {
    stop();
    report ignored;
    receive_report(control_, ignored);
    free_supervisor();
  }
  ::close(control_);
}

void running_program::stop() const noexcept {
  // The supervisor reads the end of what comes from here as the request.
  // Nothing is ever sent: a socket closed with bytes unread would reset the
  // peer's, and the end report there would be lost.
  if (control_ >= 0) ::shutdown(control_, SHUT_WR);
}

void running_program::free_supervisor() noexcept {
  // With the end report read, the supervisor has reaped the run's last
  // process; without one it has gone, and the next launch finds that.
  if (supervisor_busy_) supervisor_busy_->store(false);
  supervisor_busy_.reset();
}

launch_result running_program::wait() {
  waited_ = true;
  report ended;
  const bool reported = receive_report(control_, ended) && ended.kind == report_kind::ended;
  free_supervisor();
  if (!reported) {
    throw failure("cannot run " + name_ + ": its supervising process ended without a report");
  }
  return ended.result;
}

}  // namespace cubecases

#else  // not Linux: no /proc, no child subreaper

namespace cubecases {

void program_launcher::start() {}

running_program program_launcher::launch(const launch_request& request) {
  throw failure("cannot run " + name_of(request) + ": the program launcher needs Linux");
}

running_program::running_program(int control, std::string name,
                                 std::shared_ptr<std::atomic<bool>> busy)
    : control_(control), name_(std::move(name)), supervisor_busy_(std::move(busy)) {}
running_program::running_program(running_program&& other) noexcept
    : control_(std::exchange(other.control_, -1)), name_(std::move(other.name_)) {}
running_program::~running_program() = default;
void running_program::stop() const noexcept {}
void running_program::free_supervisor() noexcept {}
launch_result running_program::wait() {
  waited_ = true;
  return {};
}

}  // namespace cubecases

#endif
