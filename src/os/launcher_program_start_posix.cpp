// A program's process from its start to its exec (Linux): the limits the
// system is to set on it, and the steps its process takes, in order, to
// become the program: its own process group, tied to its supervisor, the
// signals every process starts with, standard input, output and error and
// nothing else, its working directory, its limits, the exec.  With the two
// small steps the launcher's and the supervisor's own set-up share.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "program_launcher_internal.h"

namespace cubecases::launching {

void set_signal(int number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  ::sigaction(number, &action, nullptr);
}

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

namespace {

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

}  // namespace

program_limits system_limits_of(const launch_limits& limits) {
  program_limits system;
  // RLIMIT_CPU counts whole seconds: the first whole second past the limit
  // stops a program that spins, should the supervisor not stop it first.
  const auto cpu = static_cast<rlim_t>(std::floor(std::max(0.0, limits.cpu_seconds))) + 1;
  system.cpu = within_hard_limit(RLIMIT_CPU, cpu, cpu + 1);
  // The stack may take the whole memory limit, as judges let it: with the
  // address space at the limit, the stack is not limited apart (a thread's
  // stack is then the C library's default, not the limit, which ten
  // threads could not reserve).
  const auto memory = static_cast<rlim_t>(std::max<std::int64_t>(limits.memory_bytes, 0));
  const rlim_t stack = limits.address_space_limit ? RLIM_INFINITY : memory;
  system.stack = within_hard_limit(RLIMIT_STACK, stack, stack);
  // The address space at the memory limit, as Kattis' checker and BAPCtools
  // set it: the system refuses an allocation past it.
  const rlim_t address_space = limits.address_space_limit ? memory : RLIM_INFINITY;
  system.address_space = within_hard_limit(RLIMIT_AS, address_space, address_space);
  const auto file_size = static_cast<rlim_t>(std::max<std::int64_t>(limits.file_bytes, 0));
  system.file_size = within_hard_limit(RLIMIT_FSIZE, file_size, file_size);
  return system;
}

struct rlimit process_count_limit(long margin) {
  // The kernel counts every task of the real user against it, and lets
  // root past it.
  const uid_t user = ::getuid();
  if (user == 0) return within_hard_limit(RLIMIT_NPROC, RLIM_INFINITY, RLIM_INFINITY);
  const auto most = static_cast<rlim_t>(tasks_of_user(user) + margin);
  return within_hard_limit(RLIMIT_NPROC, most, most);
}

namespace {

// The stack a program's process runs on until its exec: the few calls of
// become_program, far below this.
constexpr std::size_t kProgramStartStack = 64 * 1024;

// What the program's process does between its start and its exec runs on a
// stack of its own in its supervisor's memory (CLONE_VM), while the
// supervisor waits (CLONE_VFORK): it changes only its own descriptors,
// limits, signals and working directory, which are its own from the clone,
// `*failed`, and errno (the supervisor's thread's, which it reads only
// after calls of its own); no signal handler of the supervisor can run in
// it, as the supervisor has none.
//
// The functions below run in the program's process on the start stack and
// never return there, so none may mark frames of it as in use (as
// AddressSanitizer does, and undoes on return): the supervisor's own frames
// take those bytes again after the exec.

// Notes why the start failed and ends the program's process.
[[noreturn, gnu::no_sanitize_address]] void fail_start(start_failure* failed, int step) {
  *failed = {true, step, errno};
  ::_exit(127);
}

// A process group of its own, ended with its supervisor should that be
// killed from outside; never run unwatched, should that have happened
// already.
[[gnu::no_sanitize_address]] void tie_to_supervisor(const program_setup& setup) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != setup.supervisor) ::_exit(127);
}

// The signals every process has at start, undoing what its supervisor
// changed: two calls, where resetting every signal takes 64.
[[gnu::no_sanitize_address]] void undo_supervisor_signals() {
  set_signal(kSignalIgnoredBySupervisor, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Standard input, output and error, and nothing else.  Every source is 3
// or more: the supervisor's own 0 to 2 are /dev/null.
[[gnu::no_sanitize_address]] void set_descriptors(const program_setup& setup) {
  if (::dup2(setup.input, 0) < 0 || ::dup2(setup.output, 1) < 0 || ::dup2(setup.errors, 2) < 0) {
    fail_start(setup.failed, step_descriptors);
  }
  close_from(3);
}

[[gnu::no_sanitize_address]] void enter_directory(const program_setup& setup) {
  if (::chdir(setup.directory) != 0) fail_start(setup.failed, step_directory);
}

// The limits of the request, and no core dump.  The address space is
// limited last but for the processes: nothing after it allocates.
[[gnu::no_sanitize_address]] void set_limits(const program_setup& setup) {
  const struct rlimit no_core = {0, 0};
  const program_limits& limits = setup.limits;
  if (::setrlimit(RLIMIT_CPU, &limits.cpu) != 0 || ::setrlimit(RLIMIT_STACK, &limits.stack) != 0 ||
      ::setrlimit(RLIMIT_FSIZE, &limits.file_size) != 0 ||
      ::setrlimit(RLIMIT_CORE, &no_core) != 0 ||
      ::setrlimit(RLIMIT_AS, &limits.address_space) != 0 ||
      ::setrlimit(RLIMIT_NPROC, &setup.processes) != 0) {
    fail_start(setup.failed, step_limits);
  }
}

[[noreturn, gnu::no_sanitize_address]] void become_program(const program_setup& setup) {
  tie_to_supervisor(setup);
  undo_supervisor_signals();
  set_descriptors(setup);
  enter_directory(setup);
  set_limits(setup);
  ::execv(setup.argv[0], setup.argv);
  fail_start(setup.failed, step_exec);
}

[[gnu::no_sanitize_address]] int enter_program(void* setup) {
  become_program(*static_cast<const program_setup*>(setup));
}

}  // namespace

pid_t start_program(const program_setup& setup) {
  // The program's process runs on this until its exec, while this waits;
  // only the few pages it uses become resident, and so part of the
  // program's peak (its process shares this memory until its exec).
  alignas(16) char start_stack[kProgramStartStack];
  // As posix_spawn does: no copy of this process's memory to make and then
  // undo at the exec.  The clone returns once the program has exec'd or
  // failed to.
  return ::clone(enter_program, start_stack + sizeof start_stack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                 const_cast<program_setup*>(&setup));
}

}  // namespace cubecases::launching
