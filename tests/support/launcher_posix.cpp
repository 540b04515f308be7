// The launcher on POSIX: fork, set the child up as the request says, exec.
// Everything the child needs is made ready before the fork, so that the
// child, a copy of a process with other threads, calls only functions that
// are safe there until it execs.

#include "launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "scratch_dir.h"

extern char** environ;

namespace cubecases::testing {
namespace {

// The words and the environment of the program, as execve takes them.
class exec_words {
 public:
  exec_words(std::vector<std::string> words, std::vector<std::string> environment)
      : words_(std::move(words)), environment_(std::move(environment)) {
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
    for (std::string& entry : environment_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
  }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// The test's environment with the request's additions in place of any
// entries of the same names.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& additions) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const auto& [name, value] : additions) {
      replaced = replaced || text.rfind(name + "=", 0) == 0;
    }
    if (!replaced) entries.push_back(text);
  }
  for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
  return entries;
}

// How the child opens one standard stream: the path and flags of its
// open, or an inherited descriptor, or none (closed).
struct stream_plan {
  std::string path;
  int flags = 0;
  int inherited = -1;
  bool closed = false;
};

[[noreturn]] void child_fails() { ::_exit(126); }

// In the child: the descriptor for one standard stream, numbered 3 or up
// (the test may run with a standard stream closed), or -1 for closed.
int open_stream(const stream_plan& plan) {
  if (plan.closed) return -1;
  int fd = plan.inherited;
  if (fd < 0) fd = ::open(plan.path.c_str(), plan.flags | O_CLOEXEC, 0644);
  if (fd < 0) child_fails();
  if (fd < 3) fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) child_fails();
  return fd;
}

void set_limit(int resource, const std::optional<std::uint64_t>& value) {
  if (!value) return;
  const struct rlimit limit = {static_cast<rlim_t>(*value), static_cast<rlim_t>(*value)};
  if (::setrlimit(resource, &limit) != 0) child_fails();
}

// In the child, after the fork: set up as `request` says and exec.
[[noreturn]] void become_program(const std::string& work_dir, const run_request& request,
                                 const stream_plan (&streams)[3], exec_words& words) {
  int fds[3];
  for (int which = 0; which < 3; ++which) fds[which] = open_stream(streams[which]);
  for (int which = 0; which < 3; ++which) {
    if (fds[which] >= 0) {
      if (::dup2(fds[which], which) < 0) child_fails();
    } else {
      ::close(which);
    }
  }
  if (request.close_other_descriptors) {
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  }
  if (request.umask) ::umask(static_cast<mode_t>(*request.umask));
  if (request.reset_signals) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal_number, SIG_DFL);
  }
  for (const int signal_number : request.ignored_signals) ::signal(signal_number, SIG_IGN);
  set_limit(RLIMIT_FSIZE, request.file_size_limit_bytes);
  set_limit(RLIMIT_CPU, request.cpu_limit_seconds);
  set_limit(RLIMIT_AS, request.address_space_limit_bytes);
  if (::chdir(work_dir.c_str()) != 0) child_fails();
  if (request.alarm_seconds > 0) ::alarm(request.alarm_seconds);
  ::execve(words.argv()[0], words.argv(), words.envp());
  ::_exit(127);
}

}  // namespace

struct started_run::state {
  scratch_dir io;  // the captured streams and the bytes of standard input
  pid_t pid = -1;
  int input = -1;  // the write end of a piped standard input
  bool kill_asked = false;
  std::optional<int> status;  // once reaped
  struct rusage usage {};
};

started_run::started_run(const std::string& work_dir, const run_request& request)
    : state_(std::make_unique<state>()) {
  std::vector<std::string> words = request.prefix;
  words.push_back(request.program.empty() ? std::string(CUBECASES_BINARY) : request.program);
  words.insert(words.end(), request.args.begin(), request.args.end());
  exec_words exec(std::move(words), environment_with(request.environment));

  stream_plan streams[3];
  int pipe_ends[2] = {-1, -1};
  switch (request.input.from) {
    case input_source::kind::bytes:
      state_->io.write("stdin", request.input.text);
      streams[0] = {state_->io.file("stdin"), O_RDONLY};
      break;
    case input_source::kind::path: streams[0] = {request.input.text, O_RDONLY}; break;
    case input_source::kind::closed: streams[0].closed = true; break;
    case input_source::kind::pipe:
      if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
      streams[0].inherited = pipe_ends[0];
      break;
  }
  const output_target* outputs[] = {&request.out, &request.err};
  const char* captured[] = {"stdout", "stderr"};
  for (int at = 0; at < 2; ++at) {
    stream_plan& plan = streams[at + 1];
    switch (outputs[at]->to) {
      case output_target::kind::captured:
        plan = {state_->io.file(captured[at]), O_WRONLY | O_CREAT | O_TRUNC};
        break;
      case output_target::kind::path: plan = {outputs[at]->path, O_WRONLY | O_NOCTTY}; break;
      case output_target::kind::closed: plan.closed = true; break;
    }
  }

  state_->pid = ::fork();
  if (state_->pid == 0) become_program(work_dir, request, streams, exec);
  if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
  state_->input = pipe_ends[1];
  if (state_->pid < 0) {
    close_input();
    throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  }
}

started_run::~started_run() {
  close_input();
  if (!state_->status) {
    ::kill(state_->pid, SIGKILL);
    wait();
  }
}

int started_run::pid() const { return state_->pid; }

void started_run::kill() {
  if (state_->status) return;  // reaped: the number may be another process's now
  state_->kill_asked = true;
  ::kill(state_->pid, SIGKILL);
}

void started_run::send(const std::string& text) {
  if (state_->input < 0) throw std::logic_error("standard input is not a pipe that is open");
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t wrote = ::write(state_->input, text.data() + sent, text.size() - sent);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      throw std::runtime_error(std::string("write to the pipe: ") + std::strerror(errno));
    }
    sent += static_cast<std::size_t>(wrote);
  }
}

void started_run::close_input() {
  if (state_->input >= 0) ::close(state_->input);
  state_->input = -1;
}

bool started_run::has_ended() {
  if (state_->status) return true;
  int status = 0;
  if (::wait4(state_->pid, &status, WNOHANG, &state_->usage) != state_->pid) return false;
  state_->status = status;
  return true;
}

run_result started_run::wait() {
  while (!state_->status) {
    int status = 0;
    const pid_t reaped = ::wait4(state_->pid, &status, 0, &state_->usage);
    if (reaped == state_->pid) {
      state_->status = status;
    } else if (reaped < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("wait4 failed: ") + std::strerror(errno));
    }
  }
  run_result result;
  const int status = *state_->status;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.killed = state_->kill_asked && result.signal == SIGKILL;
  result.out = state_->io.read("stdout");
  result.err = state_->io.read("stderr");
  result.peak_kilobytes = state_->usage.ru_maxrss;
  return result;
}

}  // namespace cubecases::testing
