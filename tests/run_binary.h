// Runs the built cubecases program as a user would: in a given directory,
// with given arguments and standard input, capturing what it prints.
//
// The interface is the same on every platform; on POSIX the program is
// started with fork and exec, on Windows with CreateProcessW
// (run_binary_windows.h).
#pragma once

#ifdef _WIN32
#include "run_binary_windows.h"
#else

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace cubecases::testing {

struct run_result {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  bool killed = false;  // ended by started_run::kill()
  std::string out;
  std::string err;
};

struct run_request {
  std::vector<std::string> args;
  std::string input;
  std::optional<rlim_t> file_size_limit;
};

// A started process whose standard streams go to files in a scratch
// directory of its own, apart from the directory it works in.
class started_run {
 public:
  started_run(const std::string& work_dir, const run_request& request) {
    io_.write("stdin", request.input);
    const std::string input = io_.file("stdin");
    const std::string out = io_.file("stdout");
    const std::string err = io_.file("stderr");
    std::vector<std::string> words = {CUBECASES_BINARY};
    words.insert(words.end(), request.args.begin(), request.args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      if (::chdir(work_dir.c_str()) != 0) ::_exit(126);
      const int in_fd = ::open(input.c_str(), O_RDONLY);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(126);
      ::dup2(in_fd, 0);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      if (request.file_size_limit) {
        const struct rlimit limit = {*request.file_size_limit, *request.file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }

  pid_t pid() const { return pid_; }

  // Ends the process at once, as a power cut would end it.
  void kill() { ::kill(pid_, SIGKILL); }

  run_result wait() {
    run_result result;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.killed = result.signal == SIGKILL;
    result.out = io_.read("stdout");
    result.err = io_.read("stderr");
    return result;
  }

 private:
  scratch_dir io_;
  pid_t pid_ = -1;
};

inline run_result run_cubecases(const std::string& work_dir, const run_request& request) {
  return started_run(work_dir, request).wait();
}

}  // namespace cubecases::testing

#endif
