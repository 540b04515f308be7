// A small program for the tests of the program launcher: it does what its
// first argument says, the way a judged solution might, to meet or keep
// within a limit.  Linux only.  Built without the sanitizers, whose
// reservations and memory would change what the limits see.
//
//   spin                      burns CPU for ever
//   touch MB                  allocates MB and touches every page
//   vector MB                 a std::vector<int> of MB (its elements set to 0)
//   reserve MB                allocates MB and touches none of it
//   recurse DEPTH             a recursion DEPTH calls deep
//   local-array               a 64 MB array on the stack, every page touched
//   threads COUNT MB          COUNT threads touch MB between them, then sleep
//   workers COUNT             COUNT children spin; none is waited for
//   child-touch MB            a child touches MB and sleeps; it is not waited for
//   share MB COUNT            touches MB, then COUNT children share it (copy on
//                             write) for 300 ms, and are waited for
//   grandchild WAIT END FILE  a grandchild in a session of its own prints its
//                             pid, sleeps WAIT ms and writes FILE; the program
//                             ends END ms after the pid is printed
//   descriptors               prints the descriptors it has open
//   print KB WAIT             prints KB kilobytes of 'x', then sleeps WAIT ms
//   fork-bomb ROUNDS          each process forks once a round, ROUNDS rounds
//                             (2^ROUNDS processes, 8 rounds at most), then
//                             every one sleeps 20 s
//   fill-file MB              writes MB (at most 256) to a file, 1 MB a write
//   say-bad-alloc             writes std::bad_alloc's message and aborts
//
// Every mode that returns exits 0.

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

void sleep_ms(long milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

[[noreturn]] void spin() {
  volatile unsigned long counter = 0;
  for (;;) counter = counter + 1;
}

void touch(char* memory, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t at = 0; at < bytes; at += page) memory[at] = 1;
}

void touch_megabytes(std::size_t megabytes) {
  char* memory = new char[megabytes * kMegabyte];
  touch(memory, megabytes * kMegabyte);
  volatile char kept = memory[megabytes * kMegabyte / 2];
  (void)kept;
}

__attribute__((noinline)) int recurse(int depth) {
  volatile char frame[64];
  frame[0] = static_cast<char>(depth);
  if (depth == 0) return frame[0];
  return recurse(depth - 1) + frame[0];
}

__attribute__((noinline)) void local_array() {
  volatile char array[64 * kMegabyte];
  // From the top down, as the stack grows.
  for (std::size_t at = sizeof array; at > 0; at -= 4096) array[at - 1] = 1;
}

void threads(int count, std::size_t megabytes) {
  std::vector<std::thread> running;
  for (int each = 0; each < count; ++each) {
    running.emplace_back([count, megabytes] {
      touch_megabytes(megabytes / static_cast<std::size_t>(count));
      sleep_ms(10000);
    });
  }
  for (std::thread& each : running) each.join();
}

void workers(int count) {
  for (int each = 0; each < count; ++each) {
    if (::fork() == 0) spin();
  }
  sleep_ms(10000);
}

// Bounded: 256 processes at most, each ending by itself.
void fork_bomb(int rounds) {
  for (int round = 0; round < std::min(rounds, 8); ++round) {
    if (::fork() < 0) break;
  }
  sleep_ms(20000);
}

// Bounded: 256 MB at most.
void fill_file(std::size_t megabytes) {
  std::FILE* file = std::fopen("fill", "wb");
  if (file == nullptr) std::exit(3);
  const std::vector<char> block(kMegabyte, 'x');
  for (std::size_t written = 0; written < std::min<std::size_t>(megabytes, 256); ++written) {
    if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) std::exit(4);
    std::fflush(file);
  }
  std::fclose(file);
}

void child_touch(std::size_t megabytes) {
  if (::fork() == 0) {
    touch_megabytes(megabytes);
    sleep_ms(10000);
    std::_Exit(0);
  }
  sleep_ms(10000);
}

void share(std::size_t megabytes, int count) {
  touch_megabytes(megabytes);
  for (int each = 0; each < count; ++each) {
    if (::fork() == 0) {
      sleep_ms(300);
      std::_Exit(0);
    }
  }
  while (::wait(nullptr) > 0) {
  }
}

void grandchild(long wait, long end, const char* file) {
  int ends[2];
  if (::pipe(ends) != 0) std::exit(2);
  if (::fork() == 0) {
    if (::fork() == 0) {
      ::setsid();
      std::printf("%d\n", static_cast<int>(::getpid()));
      std::fflush(stdout);
      ::close(ends[1]);  // the program may end now
      sleep_ms(wait);
      if (FILE* written = std::fopen(file, "w")) std::fclose(written);
      std::_Exit(0);
    }
    std::_Exit(0);
  }
  ::close(ends[1]);
  char byte;
  while (::read(ends[0], &byte, 1) > 0) {
  }
  ::wait(nullptr);
  sleep_ms(end);
}

void descriptors() {
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) std::exit(2);
  std::vector<int> open;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(listing)) open.push_back(fd);
  }
  ::closedir(listing);
  std::sort(open.begin(), open.end());
  for (int fd : open) std::printf("%d ", fd);
  std::printf("\n");
}

void print(long kilobytes, long wait) {
  const std::string block(1024, 'x');
  for (long each = 0; each < kilobytes; ++each) std::fwrite(block.data(), 1, block.size(), stdout);
  std::fflush(stdout);
  sleep_ms(wait);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto number = [argc, argv](int at) { return at < argc ? std::atol(argv[at]) : 0L; };
  const auto megabytes = static_cast<std::size_t>(number(2));
  if (mode == "spin") spin();
  if (mode == "touch") touch_megabytes(megabytes);
  if (mode == "vector") {
    std::vector<int> values(megabytes * kMegabyte / sizeof(int));
    volatile int kept = values[values.size() / 2];
    (void)kept;
  }
  if (mode == "reserve") {
    char* volatile reserved = static_cast<char*>(std::malloc(megabytes * kMegabyte));
    if (reserved == nullptr) return 3;
  }
  if (mode == "recurse") recurse(static_cast<int>(number(2)));
  if (mode == "local-array") local_array();
  if (mode == "threads") threads(static_cast<int>(number(2)), static_cast<std::size_t>(number(3)));
  if (mode == "workers") workers(static_cast<int>(number(2)));
  if (mode == "child-touch") child_touch(megabytes);
  if (mode == "share") share(megabytes, static_cast<int>(number(3)));
  if (mode == "grandchild") grandchild(number(2), number(3), argc > 4 ? argv[4] : "/dev/null");
  if (mode == "descriptors") descriptors();
  if (mode == "print") print(number(2), number(3));
  if (mode == "fork-bomb") fork_bomb(static_cast<int>(number(2)));
  if (mode == "fill-file") fill_file(megabytes);
  if (mode == "say-bad-alloc") {
    std::fputs("terminate called after throwing an instance of 'std::bad_alloc'\n", stderr);
    std::abort();
  }
  return 0;
}
