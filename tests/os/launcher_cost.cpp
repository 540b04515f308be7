// What a run through the program launcher costs: the median wall time of
// 200 runs of /bin/true through it, against 200 of fork, exec and wait from
// this process, first while this process is small, then while it holds
// 200 MB (as cubecases does with its buffers).  The runs of one thread go
// to its supervisor, forked on its first run; the first run of a thread,
// which waits for that fork, is measured apart, each from a new thread.
// Prints the figures.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "program_launcher.h"

namespace {

constexpr int kRuns = 200;

double median_milliseconds(const std::function<void()>& once) {
  std::vector<double> times;
  for (int each = 0; each < kRuns; ++each) {
    const auto began = std::chrono::steady_clock::now();
    once();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void fork_and_exec() {
  const pid_t child = ::fork();
  if (child == 0) {
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::waitpid(child, nullptr, 0);
}

void through_the_launcher(int null_input, int null_output) {
  cubecases::launch_request request;
  request.argv = {"/bin/true"};
  request.directory = "/";
  request.input = null_input;
  request.output = null_output;
  cubecases::program_launcher::launch(request).wait();
}

void report(const char* when, int input, int output) {
  const double direct = median_milliseconds(fork_and_exec);
  const double launched = median_milliseconds([=] { through_the_launcher(input, output); });
  const double first = median_milliseconds(
      [=] { std::thread([=] { through_the_launcher(input, output); }).join(); });
  std::printf("%-32s fork+exec %.3f ms   launcher %.3f ms   a thread's first %.3f ms\n", when,
              direct, launched, first);
}

}  // namespace

int main() {
  cubecases::program_launcher::start();
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::printf("median of %d runs of /bin/true\n", kRuns);
  report("this process small:", input, output);
  std::vector<char> held(std::size_t{200} << 20, 1);
  report("this process holding 200 MB:", input, output);
  return held[held.size() / 2] == 1 ? 0 : 1;
}
