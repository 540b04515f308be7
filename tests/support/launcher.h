// Starts a program, by default the built cubecases, as a user or a shell
// would: in a given directory, with given arguments, standard streams and
// process settings; and tells how it ended and what it printed.
//
// The interface is the same on every platform: launcher_posix.cpp starts
// the program with fork and exec, launcher_windows.cpp with CreateProcessW.
// Windows has no signals, resource limits, umask or descriptor numbers: it
// takes arguments, standard input bytes and captured standard output and
// error, and a request for anything else there throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cubecases::testing {

// Where the program's standard input comes from.
struct input_source {
  enum class kind {
    bytes,   // `text`, from a file of the launcher's own
    path,    // the file or device `text` names
    closed,  // descriptor 0 closed
    pipe,    // a pipe the test writes with started_run::send
  };
  kind from = kind::bytes;
  std::string text;

  input_source(const char* bytes = "") : text(bytes) {}
  input_source(std::string bytes) : text(std::move(bytes)) {}
  static input_source file(std::string path) { return {kind::path, std::move(path)}; }
  static input_source closed() { return {kind::closed, ""}; }
  static input_source pipe() { return {kind::pipe, ""}; }

 private:
  input_source(kind how, std::string what) : from(how), text(std::move(what)) {}
};

// Where the program's standard output or error goes.
struct output_target {
  enum class kind {
    captured,  // a file of the launcher's own, read into run_result
    path,      // an existing file or device (/dev/full, a terminal)
    closed,    // the descriptor closed
  };
  kind to = kind::captured;
  std::string path;

  output_target() = default;
  static output_target file(std::string path) { return {kind::path, std::move(path)}; }
  static output_target closed() { return {kind::closed, ""}; }

 private:
  output_target(kind how, std::string where) : to(how), path(std::move(where)) {}
};

struct run_request {
  // Every member has a default, so that a request names only what it needs:
  // {{"--seed", "1"}, "1\n3 0\n"}.
  std::vector<std::string> args = {};  // after the program's name
  input_source input = {};
  output_target out = {};
  output_target err = {};
  std::string program = {};              // a path; empty for the built cubecases
  std::vector<std::string> prefix = {};  // a program and its words run in front ("strace", "-f")
  std::vector<std::pair<std::string, std::string>> environment = {};  // on top of the test's

  // Resource limits, soft and hard alike (RLIMIT_FSIZE, RLIMIT_CPU, RLIMIT_AS).
  std::optional<std::uint64_t> file_size_limit_bytes = {};
  std::optional<std::uint64_t> cpu_limit_seconds = {};
  std::optional<std::uint64_t> address_space_limit_bytes = {};
  std::optional<unsigned> umask = {};
  // SIGINT, SIGTERM and SIGHUP set to their default action and no signal
  // blocked, as a shell leaves them; then `ignored_signals` ignored.
  bool reset_signals = false;
  std::vector<int> ignored_signals = {};
  // Ended by SIGALRM after this many seconds (0: never): a run that hangs
  // shows as ended by a signal.
  unsigned alarm_seconds = 0;
  // Descriptors 3 and up closed, so that the program starts with only the
  // standard streams the request gives it.
  bool close_other_descriptors = false;
};

struct run_result {
  int exit_code = -1;       // -1 when ended by a signal
  int signal = 0;           // the signal that ended it (always 0 on Windows)
  bool killed = false;      // ended by started_run::kill()
  std::string out;          // what it wrote to a captured standard output
  std::string err;          // and standard error
  long peak_kilobytes = 0;  // the most resident memory it used (POSIX)
};

// A started program.  One that is not waited for is killed when this goes.
class started_run {
 public:
  started_run(const std::string& work_dir, const run_request& request);
  ~started_run();
  started_run(const started_run&) = delete;
  started_run& operator=(const started_run&) = delete;

  int pid() const;

  // Ends the program at once, as a power cut would end it (SIGKILL, or
  // TerminateProcess with exit code 137).
  void kill();

  // Writes to a piped standard input; input beyond the pipe's buffer
  // (64 KB) waits for the program to read it.  Throws when the write fails.
  void send(const std::string& text);
  void close_input();

  // Whether the program has ended, without waiting for it.
  bool has_ended();
  run_result wait();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

inline run_result run_cubecases(const std::string& work_dir, const run_request& request) {
  return started_run(work_dir, request).wait();
}

}  // namespace cubecases::testing
