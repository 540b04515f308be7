// A small program for the tests of --judge, --stress and the process
// layer: it reads a case from standard input and behaves as its mode says.
// The mode is the first argument, or else the program's own file name
// without directory and extension (so that a copy named wrong.exe is the
// wrong solution where scripts cannot pass an argument).
//
// It counts with the slow reference of the tests, not with cubecases' own
// code, and is built without the sanitizers, whose address-space
// reservations and memory would change what the limits see.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "reference_counts.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using cubecases::partner_row;

struct read_case {
  int n = 0;
  int m = 0;
  std::vector<partner_row> partners;
};

read_case read_input() {
  read_case result;
  std::cin >> result.n >> result.m;
  for (int cube = 0; cube < result.n; ++cube) {
    int labels[6] = {};
    for (int& label : labels) std::cin >> label;
    partner_row row{};
    // Positions 1 and 6, 2 and 4, 3 and 5 are opposite faces.
    const int pairs[3][2] = {{0, 5}, {1, 3}, {2, 4}};
    for (const auto& pair : pairs) {
      row[labels[pair[0]]] = labels[pair[1]];
      row[labels[pair[1]]] = labels[pair[0]];
    }
    result.partners.push_back(row);
  }
  return result;
}

int answer_of(const read_case& input) {
  return cubecases::reference::sum_from(cubecases::reference::closed_by_flip_count(input.partners),
                                        input.m);
}

std::string mode_from_name(const char* path) {
  std::string name = path;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

volatile unsigned long long spin_sink = 0;

[[noreturn]] void spin() {
  for (;;) spin_sink = spin_sink + 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Line feeds as on every platform.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string mode = argc > 1 ? argv[1] : mode_from_name(argv[0]);
  if (mode == "spin") spin();
  if (mode == "sleep") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (mode == "memory") {
    // Takes and touches 1 MB after another, up to 1 GB (a bound for a
    // system that does not enforce the limit), then waits.
    std::vector<char*> blocks;
    while (blocks.size() < 1024) {
      char* block = static_cast<char*>(std::malloc(1 << 20));
      if (block == nullptr) std::abort();
      std::memset(block, 1, 1 << 20);
      blocks.push_back(block);
    }
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (mode == "burst") {
    // 100 MB taken and touched in one go, then the right answer: measured
    // over a limit of 64 MB however briefly it held them.
    std::vector<char> held(std::size_t{100} << 20, 1);
    const read_case input = read_input();
    std::printf("%d\n", answer_of(input) + (held[held.size() / 2] == 1 ? 0 : 1));
    return 0;
  }
  if (mode == "reserve-then-fail") {
    // 100 MB of address space taken, never touched, then a failure, as a
    // program fails when a later allocation is refused.
    volatile char* reserved = static_cast<char*>(std::malloc(std::size_t{100} << 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return reserved == nullptr ? 2 : 1;
  }
  if (mode == "flood") {
    static char line[4096];
    std::memset(line, '7', sizeof line);
    for (;;) std::fwrite(line, 1, sizeof line, stdout);
  }
  if (mode == "crash") {
#ifdef _WIN32
    // The C run-time's raise() exits with status 3 here: a real fault,
    // ended at once with its code, as a job that kills on an unhandled
    // exception ends it (and not through a debugger, as Wine would).
    ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* fault) -> LONG {
      ::TerminateProcess(::GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
      return EXCEPTION_CONTINUE_SEARCH;
    });
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
#else
    std::raise(SIGSEGV);
#endif
  }
#ifndef _WIN32
  if (mode == "fork-spin" && argc > 2) {
    // A child that would sleep for ever, its id in the file argv[2].
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) ::pause();
    }
    std::ofstream(argv[2]) << child << "\n";
    spin();
  }
#endif
  const read_case input = read_input();
  const int answer = answer_of(input);
  if (mode == "right") std::printf("%d\n", answer);
  if (mode == "spaced") std::printf("\n  %d \t\n\n", answer);
  if (mode == "wrong") std::printf("%d\n", answer + 1);
  if (mode == "extra") std::printf("%d\n%d\n", answer, answer);
  if (mode == "exit3") {
    std::printf("%d\n", answer);
    return 3;
  }
  // Wrong only on cases of three cubes or more with m of 1 or more.
  if (mode == "wrong-from-three") {
    std::printf("%d\n", input.n >= 3 && input.m >= 1 ? answer + 1 : answer);
  }
  // Right on small cases, too slow from four cubes on.
  if (mode == "slow-from-four") {
    if (input.n >= 4) spin();
    std::printf("%d\n", answer);
  }
  return 0;
}
