// Running a judged program from a small launcher process (Linux): what
// cubecases' threads do.
//
// Three kinds of process take part (program_launcher_internal.h).  The
// launcher, forked once from cubecases while it is small, takes requests on
// a socket: each brings the end of a new socket, and the launcher forks a
// supervisor with it, one for each thread of cubecases that runs programs.
// The thread keeps the other end and sends each of its runs there: the
// arguments and limits, with the program's input and output descriptors and
// a control socket of the run (SCM_RIGHTS).  The supervisor, a child
// subreaper, serves them one at a time: it forks the program and watches
// the tree under it; on the control socket it reports when the program has
// started and when the run has ended, and takes the end of the caller's
// side (a shutdown, or cubecases gone) as a request to stop.  Once the
// whole tree has been reaped it waits for the next request, and ends when
// its thread's socket does (the thread ended, or cubecases went).  So a run
// costs no hand-over to the launcher and no fork of a supervisor, only that
// of the program.
//
// The memory limit is on the address space of each process (RLIMIT_AS),
// and on what the processes hold together (resident), watched through
// /proc; without the address-space limit, on what they hold alone, so that
// a reservation never touched costs nothing.  The stack may grow to the
// memory limit.

#include "program_launcher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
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

bool allocation_failure_named(const std::string& text) {
  for (const char* name : {"std::bad_alloc", "MemoryError", "OutOfMemoryError", "out of memory",
                           "Cannot allocate memory"}) {
    if (text.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace cubecases

#if defined(__linux__)

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program_launcher_internal.h"

namespace cubecases {
namespace {

using launching::descriptor;
using launching::report;
using launching::report_kind;
using launching::step_directory;
using launching::step_exec;
using launching::step_limits;

std::string errno_text(int number) { return std::strerror(number); }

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
  const int answer = launching::ask_for_supervisor(theirs.get());
  if (answer == launching::kLauncherGone) throw cannot("the program launcher has ended");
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
  const int sent =
      launching::send_message(link.socket.get(), message.data(), message.size(), descriptors, 3);
  theirs.reset();
  if (sent == EPIPE || sent == ECONNRESET) return false;
  if (sent != 0) {
    attempt.started.error = sent;
  } else if (!launching::receive_report(attempt.control.get(), attempt.started)) {
    return false;
  }
  if (attempt.started.kind != report_kind::started) link.busy->store(false);
  return true;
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

void program_launcher::start() { launching::start_launcher(); }

running_program program_launcher::launch(const launch_request& request) {
  const std::string name = name_of(request);
  auto cannot = [&name](const std::string& why) {
    return failure("cannot run " + name + ": " + why);
  };
  if (request.argv.empty() || request.argv[0].empty() || request.argv[0][0] != '/') {
    throw cannot("not an absolute path");
  }
  const std::string message =
      launching::encode_request(request, launching::system_limits_of(request.limits));
  if (message.size() > sizeof(launching::request_header) + launching::kMaxRequest) {
    throw cannot("its arguments are too long");
  }
  start();
  int why = 0;
  if (!launching::launcher_running(why)) {
    throw cannot("cannot start the program launcher: " + errno_text(why));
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
    launching::receive_report(control_, ignored);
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
  const bool reported =
      launching::receive_report(control_, ended) && ended.kind == report_kind::ended;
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
