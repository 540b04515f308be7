// The launcher (Linux): a process forked once from cubecases while it is
// small, which takes requests on a socket.  Each brings the end of a new
// socket, and the launcher forks a supervisor with it, one for each thread
// of cubecases that runs programs, and answers 0 or an errno.  It ends when
// cubecases has gone.
//
// Why a launcher: a child forked from cubecases carries cubecases' resident
// pages into its peak (at exec the kernel keeps the high-water mark of the
// memory the process had before), and every descriptor cubecases holds
// without close-on-exec.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "program_launcher_internal.h"

namespace cubecases::launching {
namespace {

// What a thread asks the launcher: a new supervisor, with the supervisor's
// end of the socket it is to take the thread's requests on.
constexpr char kNewSupervisor = 's';

// The descriptor of the launcher's socket in the launcher.
constexpr int kSocket = 3;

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
  if (::dup3(moved, kSocket, O_CLOEXEC) < 0) ::_exit(1);
  close_from(kSocket + 1);
  reset_signals();
  set_signal(SIGCHLD, SIG_IGN);
  set_signal(SIGPIPE, SIG_IGN);
}

// Forks a supervisor for each request, with the socket the request brings,
// and answers 0 or an errno; ends when cubecases has gone.
[[noreturn]] void serve(int socket) {
  become_launcher(socket);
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

}  // namespace

void start_launcher() {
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

bool launcher_running(int& why) {
  const launcher_connection& launcher = the_launcher();
  why = launcher.error;
  return launcher.socket >= 0;
}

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

}  // namespace cubecases::launching
