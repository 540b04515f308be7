// A small program for the tests of --judge, --stress and the process
// layer: it reads a case from standard input and behaves as its mode says.
// The mode is the first argument, or else the program's own file name
// without directory and extension (so that a copy named wrong.exe is the
// wrong solution where scripts cannot pass an argument).
//
// It counts with the slow reference of the tests, not with cubecases' own
// code, and is built without the sanitizers, whose address-space
// reservations and memory would change what the limits see.

#include <cerrno>
#include <chrono>
#include <ctime>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "reference_counts.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

[[noreturn]] void sleep_for_ever() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// Takes `megabytes` and touches every page of it.
char* touch_megabytes(std::size_t megabytes) {
  // Volatile, so that the compiler keeps every store.
  volatile char* memory = static_cast<char*>(std::malloc(megabytes * kMegabyte));
  if (memory == nullptr) std::abort();
  for (std::size_t at = 0; at < megabytes * kMegabyte; at += 4096) memory[at] = 1;
  return const_cast<char*>(memory);
}

__attribute__((noinline)) int recurse(int depth) {
  volatile char frame[64];
  frame[0] = static_cast<char>(depth);
  if (depth == 0) return frame[0];
  return recurse(depth - 1) + frame[0];
}

__attribute__((noinline)) int local_array() {
  volatile char array[64 * kMegabyte];
  // From the top down, as the stack grows.
  for (std::size_t at = sizeof array; at > 0; at -= 4096) array[at - 1] = 1;
  return array[4095];
}

#ifndef _WIN32
// Whether only descriptors 0 to 2 are open; else which are, in `open`.
bool only_standard_descriptors(std::string& open) {
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return false;
  bool only = true;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd == ::dirfd(listing)) continue;
    open += std::to_string(fd) + ",";
    if (fd > 2) only = false;
  }
  ::closedir(listing);
  return only;
}

// Whether every signal a judge could leave altered is at its default and
// unblocked.
bool signals_as_default() {
  sigset_t blocked;
  ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE, SIGXCPU, SIGCHLD}) {
    struct sigaction action;
    ::sigaction(number, nullptr, &action);
    if (sigismember(&blocked, number) || action.sa_handler != SIG_DFL) return false;
  }
  return true;
}

// Writes a new file in `directory` every `milliseconds`, for ever.
[[noreturn]] void keep_writing(const std::string& directory, int milliseconds) {
  for (long count = 0;; ++count) {
    std::ofstream(directory + "/" + std::to_string(::getpid()) + "-" + std::to_string(count))
        << "x";
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

// Spins until this process has used `seconds` of CPU time: the same work
// however loaded the machine.
void spin_for_cpu(double seconds) {
  for (;;) {
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    if (static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9 >= seconds) {
      return;
    }
    for (int step = 0; step < 100000; ++step) spin_sink = spin_sink + 1;
  }
}

// Takes 68 MB in pages of 2 MB where the system has them, touches them
// and gives them back at once: resident for a few milliseconds only.  A
// refusal (an address-space limit) ends it as C++ ends a refused
// allocation.
void flash_memory() {
  const std::size_t bytes = 68 * kMegabyte;
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  ::madvise(memory, bytes, MADV_HUGEPAGE);
  volatile char* pages = static_cast<char*>(memory);
  for (std::size_t at = 0; at < bytes; at += 4096) pages[at] = 1;
  ::munmap(memory, bytes);
}

// Three grandchildren one after another, each 0.4 s of CPU: each is
// orphaned at once (its parent ends), so that the supervisor reaps it, and
// the next starts once it has ended (the pipe it holds closes).
void relay_spin() {
  for (int each = 0; each < 3; ++each) {
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(4);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::fork() == 0) {
        ::close(ends[0]);
        spin_for_cpu(0.4);
      }
      std::_Exit(0);
    }
    ::close(ends[1]);
    ::waitpid(child, nullptr, 0);
    char byte = 0;
    while (::read(ends[0], &byte, 1) != 0 && errno == EINTR) {
    }
    ::close(ends[0]);
  }
}

// The modes that the process tests and the limit tests of --judge run,
// which need POSIX (fork, signals, /proc).  Returns only for the modes that
// then answer; `argument` is argv[2] or empty.
void posix_mode(const std::string& mode, const std::string& argument) {
  if (mode == "fork-spin" && !argument.empty()) {
    // A child that would sleep for ever, its id in the file `argument`.
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) ::pause();
    }
    std::ofstream(argument) << child << "\n";
    spin();
  }
  if (mode == "workers") {
    // Four children spin; none is waited for.
    for (int each = 0; each < 4; ++each) {
      if (::fork() == 0) spin();
    }
    sleep_for_ever();
  }
  if (mode == "child-touch") {
    // A child takes 400 MB and sleeps; it is not waited for.
    if (::fork() == 0) {
      touch_megabytes(400);
      sleep_for_ever();
    }
    sleep_for_ever();
  }
  if (mode == "share-sleep") {
    // 150 MB, then two children that share it (a fork's copy on write),
    // and all sleep.
    touch_megabytes(150);
    for (int each = 0; each < 2; ++each) {
      if (::fork() == 0) sleep_for_ever();
    }
    sleep_for_ever();
  }
  if (mode == "system-time") {
    // System calls that do little each: nearly all of its time is the
    // system's.
    for (;;) ::syscall(SYS_getppid);
  }
  if (mode == "grandchild" && !argument.empty()) {
    // A grandchild in a session of its own writes its id to `argument`,
    // then after 300 ms a file `argument`.late; the program answers at once.
    if (::fork() == 0) {
      if (::fork() == 0) {
        ::setsid();
        std::ofstream(argument + ".tmp") << ::getpid() << "\n";
        std::rename((argument + ".tmp").c_str(), argument.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(argument + ".late") << "x";
        std::_Exit(0);
      }
      std::_Exit(0);
    }
    ::wait(nullptr);
    for (int wait = 0; wait < 500 && ::access(argument.c_str(), F_OK) != 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (mode == "fork-bomb") {
    // Each process forks once a round, eight rounds: 256 processes at most,
    // each sleeping 20 s, so that a judge that does not stop it is harmed
    // no more than that.
    for (int round = 0; round < 8; ++round) {
      if (::fork() < 0) break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::_Exit(0);
  }
  if (mode == "fill-disk") {
    // Writes 1 MB after another to one file in its working directory, up
    // to 200 MB at most, then answers.
    std::FILE* file = std::fopen("filler", "wb");
    if (file == nullptr) std::_Exit(3);
    static char block[1 << 20];
    std::memset(block, 'x', sizeof block);
    for (int written = 0; written < 200; ++written) {
      if (std::fwrite(block, 1, sizeof block, file) != sizeof block || std::fflush(file) != 0) {
        std::_Exit(4);
      }
    }
    std::fclose(file);
    return;
  }
  if (mode == "keep-writing" && !argument.empty()) {
    // A child in a session of its own writes files in `argument`, the
    // program and three more children in its working directory, as fast
    // as they can, for ever.
    if (::fork() == 0) {
      ::setsid();
      keep_writing(argument, 5);
    }
    for (int each = 0; each < 3; ++each) {
      if (::fork() == 0) break;
    }
    keep_writing(".", 0);
  }
  if (mode == "flash") flash_memory();
  if (mode == "relay-spin") relay_spin();
  if (mode == "lock-out") {
    // A folder of its working directory that its owner may not enter.
    if (::mkdir("sub", 0700) != 0 || ::mkdir("sub/inner", 0700) != 0 || ::chmod("sub", 0) != 0) {
      std::exit(4);
    }
  }
}
#endif

// The modes that take memory or the stack.  Returns the exit status of a
// mode that ends here, or -1 for one that goes on to answer.
int memory_mode(const std::string& mode) {
  if (mode == "memory") {
    // Takes and touches 1 MB after another, up to 1 GB (a bound for a
    // system that does not enforce the limit), then waits.  An allocation
    // refused throws std::bad_alloc, which ends it as C++ does.
    std::vector<char*> blocks;
    blocks.reserve(1024);
    while (blocks.size() < 1024) {
      char* block = new char[1 << 20];
      std::memset(block, 1, 1 << 20);
      blocks.push_back(block);
    }
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (mode == "malloc-hog") {
    // As "memory", in C: a refused allocation ends it by abort(), with
    // nothing said.
    for (int taken = 0; taken < 1024; ++taken) {
      char* block = static_cast<char*>(std::malloc(1 << 20));
      if (block == nullptr) std::abort();
      std::memset(block, 1, 1 << 20);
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
  if (mode == "reserve") {
    // 100 MB of address space taken and never touched, then the answer.
    char* volatile reserved = static_cast<char*>(std::malloc(std::size_t{100} << 20));
    if (reserved == nullptr) return 2;
  }
  if (mode == "touch-100") touch_megabytes(100);
  if (mode == "local-array" && local_array() != 1) return 2;
  if (mode == "recurse" && recurse(200000) == -1) return 2;
  if (mode == "vector") {
    std::vector<int> values(std::size_t{3} << 28);  // 3 GB
    if (values[values.size() / 2] != 0) return 2;
  }
  if (mode == "threads") {
    // Ten threads take 40 MB each, then sleep.
    std::vector<std::thread> threads;
    for (int each = 0; each < 10; ++each) {
      threads.emplace_back([] {
        touch_megabytes(40);
        sleep_for_ever();
      });
    }
    for (std::thread& each : threads) each.join();
  }
  if (mode == "stderr-junk") {
    std::fputs("junk 12345\n", stderr);
    std::fflush(stderr);
  }
  if (mode == "reserve-then-fail") {
    // 100 MB of address space taken, never touched, then a failure, as a
    // program fails when a later allocation is refused.
    volatile char* reserved = static_cast<char*>(std::malloc(std::size_t{100} << 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return reserved == nullptr ? 2 : 1;
  }
  return -1;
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
  const int status = memory_mode(mode);
  if (status >= 0) return status;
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
  posix_mode(mode, argc > 2 ? argv[2] : "");
  std::string open;
  if (mode == "descriptors" && !only_standard_descriptors(open)) {
    std::printf("open: %s\n", open.c_str());
    return 0;
  }
  if (mode == "signals" && !signals_as_default()) {
    std::printf("signals altered\n");
    return 0;
  }
#endif
  const read_case input = read_input();
  const int answer = answer_of(input);
  if (mode == "padded") {
    // The answer, then 60 MB of blanks: accepted, and held by the judge.
    std::printf("%d\n", answer);
    const std::string blanks(kMegabyte, ' ');
    for (int each = 0; each < 60; ++each) std::fwrite(blanks.data(), 1, blanks.size(), stdout);
    return 0;
  }
  const bool answers = mode == "right" || mode == "reserve" || mode == "touch-100" ||
                       mode == "local-array" || mode == "recurse" || mode == "stderr-junk" ||
                       mode == "grandchild" || mode == "lock-out" || mode == "descriptors" ||
                       mode == "signals" || mode == "flash" || mode == "relay-spin";
  if (answers) std::printf("%d\n", answer);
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
  // Right, after 1.2 s of CPU time on cases of 1000 cubes or more: over a
  // limit of 1 s, under any limit found from it.
  if (mode == "cpu-from-1000") {
    if (input.n >= 1000) {
      while (std::clock() < CLOCKS_PER_SEC * 12 / 10) spin_sink = spin_sink + 1;
    }
    std::printf("%d\n", answer);
  }
  // Right on small cases, exit status 3 from four cubes on.
  if (mode == "exit3-from-four") {
    std::printf("%d\n", answer);
    if (input.n >= 4) return 3;
  }
  // 0 when m = n >= 2, else right.
  if (mode == "zero-at-m-n") {
    std::printf("%d\n", input.n >= 2 && input.m == input.n ? 0 : answer);
  }
  // 0 at the least m, -2147483648, else right.
  if (mode == "zero-at-least-m") {
    std::printf("%d\n", input.m == INT_MIN ? 0 : answer);
  }
  // 0 when m = n >= 2 on cubes whose faces pair up alike, else right.
  if (mode == "zero-on-alike-m-n") {
    bool alike = true;
    for (const partner_row& row : input.partners) alike = alike && row == input.partners[0];
    std::printf("%d\n", alike && input.n >= 2 && input.m == input.n ? 0 : answer);
  }
  return 0;
}
