// The CPU time and memory of a run (Linux): the usage of each process of it
// the supervisor reaps (rusage), and samples of those alive, the tree under
// the supervisor as /proc shows it.

#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "program_launcher_internal.h"

namespace cubecases::launching {
namespace {

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Reads the whole of a small file (from /proc) into `text`.
bool read_file(const char* path, std::string& text) {
  text.clear();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  if (!text.empty()) return true;
  errno = ENODATA;
  return false;
}

}  // namespace

double cpu_seconds_of(const rusage& usage) {
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

long tasks_of_user(uid_t user) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  long tasks = 0;
  char path[64];
  std::string text;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    std::snprintf(path, sizeof path, "/proc/%d/stat", std::atoi(entry->d_name));
    struct stat status;
    if (::stat(path, &status) != 0 || status.st_uid != user || !read_file(path, text)) continue;
    const std::size_t name_end = text.rfind(')');
    long threads = 0;
    // state ... num_threads, the 18th field after the name.
    if (name_end != std::string::npos &&
        std::sscanf(text.c_str() + name_end + 1,
                    " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %ld",
                    &threads) == 1) {
      tasks += threads;
    }
  }
  ::closedir(proc);
  return tasks;
}

// ---- The tree of processes under the supervisor ----------------------------

process_tree::process_tree()
    : self_(::getpid()),
      page_bytes_(::sysconf(_SC_PAGESIZE)),
      tick_seconds_(1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK))) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(self_),
                static_cast<int>(self_));
  children_files_ = ::access(path, R_OK) == 0;
}

const std::vector<process_tree::member>& process_tree::walk() {
  members_.clear();
  if (!children_files_) scan_parents();
  add_children(self_, 1, kNoParent);
  for (std::size_t at = 0; at < members_.size(); ++at) {
    if (read_stat(members_[at])) add_children(members_[at].pid, members_[at].threads, at);
  }
  return members_;
}

void process_tree::add_children(pid_t pid, long threads, std::size_t parent) {
  if (!children_files_) {
    for (const auto& [parent_pid, child] : parents_) {
      if (parent_pid == pid) members_.push_back({child, parent});
    }
    return;
  }
  char path[96];
  if (threads <= 1) {
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid),
                  static_cast<int>(pid));
    add_listed(path, parent);
    return;
  }
  // Each thread's children are listed apart.
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* tasks = ::opendir(path);
  if (tasks == nullptr) return;
  std::vector<int> ids;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') ids.push_back(std::atoi(entry->d_name));
  }
  ::closedir(tasks);
  for (int task : ids) {
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid), task);
    add_listed(path, parent);
  }
}

void process_tree::add_listed(const char* path, std::size_t parent) {
  if (!read_file(path, text_)) return;
  const char* at = text_.c_str();
  char* end = nullptr;
  for (long pid = std::strtol(at, &end, 10); end != at; pid = std::strtol(at, &end, 10)) {
    // Never 0: kill(0) would reach the launcher's whole group.
    if (pid > 0) members_.push_back({static_cast<pid_t>(pid), parent});
    at = end;
  }
}

// Where the kernel does not list children (built without it), each
// process's parent from its stat.
void process_tree::scan_parents() {
  parents_.clear();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  char path[64];
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const int pid = std::atoi(entry->d_name);
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    if (!read_file(path, text_)) continue;
    const std::size_t name_end = text_.rfind(')');
    int parent = 0;
    if (name_end == std::string::npos ||
        std::sscanf(text_.c_str() + name_end + 1, " %*s %d", &parent) != 1) {
      continue;
    }
    parents_.emplace_back(parent, pid);
  }
  ::closedir(proc);
}

bool process_tree::read_stat(member& into) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(into.pid));
  if (!read_file(path, text_)) return false;
  // The name, in parentheses, may hold anything: the fields follow the last ')'.
  const std::size_t name_end = text_.rfind(')');
  if (name_end == std::string::npos) return false;
  unsigned long long user = 0, system = 0;
  long long children_user = 0, children_system = 0, resident_pages = 0;
  long threads = 0;
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt,
  // utime stime cutime cstime, priority nice, num_threads, itrealvalue
  // starttime vsize, rss.
  if (std::sscanf(text_.c_str() + name_end + 1,
                  " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu %lld %lld %*s %*s %ld"
                  " %*s %*s %*s %lld",
                  &user, &system, &children_user, &children_system, &threads,
                  &resident_pages) != 6) {
    return false;
  }
  const auto ticks =
      static_cast<double>(user + system) + static_cast<double>(children_user + children_system);
  into.cpu_seconds = ticks * tick_seconds_;
  into.resident_bytes = resident_pages * page_bytes_;
  into.threads = threads;
  return true;
}

// Whether `child` runs in its parent's memory (a vfork before its exec):
// the same pages, counted once.
bool process_tree::shares_parent_memory(const member& child) const {
  if (child.parent == kNoParent) return false;
  const member& parent = members_[child.parent];
  if (parent.resident_bytes != child.resident_bytes) return false;
#if defined(SYS_kcmp)
  return ::syscall(SYS_kcmp, parent.pid, child.pid, KCMP_VM, 0, 0) == 0;
#else
  return false;
#endif
}

// Its proportional share of the pages it holds (each page divided by the
// number of processes that map it); all it holds where the kernel does not
// show it; nothing once it has ended.
std::int64_t process_tree::proportional_bytes(const member& holder) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", static_cast<int>(holder.pid));
  if (!read_file(path, text_)) {
    return errno == EACCES || errno == EPERM ? holder.resident_bytes : 0;
  }
  const std::size_t line = text_.find("\nPss:");
  long long kilobytes = 0;
  if (line == std::string::npos ||
      std::sscanf(text_.c_str() + line, "\nPss: %lld", &kilobytes) != 1) {
    return holder.resident_bytes;
  }
  return kilobytes * 1024;
}

std::int64_t process_tree::held_bytes(std::int64_t limit) {
  std::int64_t resident = 0;
  int holders = 0;
  for (member& each : members_) {
    each.holds_own_memory = each.resident_bytes > 0 && !shares_parent_memory(each);
    if (!each.holds_own_memory) continue;
    resident += each.resident_bytes;
    ++holders;
  }
  if (resident < limit || holders < 2) return resident;
  // Pages a fork left shared (copy on write) are resident in every process
  // that shares them: what the processes hold together is the sum of their
  // proportional shares.  Read only near the limit, as it walks the pages.
  std::int64_t proportional = 0;
  for (const member& each : members_) {
    if (each.holds_own_memory) proportional += proportional_bytes(each);
  }
  return proportional;
}

// ---- What a run used --------------------------------------------------------

void run_usage::add_reaped(const rusage& usage) {
  reaped_cpu_seconds_ += cpu_seconds_of(usage);
  // ru_maxrss: the most it (or a child it waited for) held, in kilobytes.
  reaped_peak_bytes_ =
      std::max(reaped_peak_bytes_, static_cast<std::int64_t>(usage.ru_maxrss) * 1024);
}

run_usage::sample run_usage::take_sample(process_tree& tree, std::int64_t memory_limit) {
  sample taken;
  taken.cpu_seconds = reaped_cpu_seconds_;
  for (const process_tree::member& each : tree.walk()) {
    taken.cpu_seconds += each.cpu_seconds;
    if (each.threads > 0) ++taken.processes;
  }
  taken.held_bytes = tree.held_bytes(memory_limit);
  if (taken.held_bytes >= memory_limit) {
    // Confirmed by a second look: a process that ended while the first
    // looked leaves the others' shares of what they shared with it larger.
    tree.walk();
    taken.held_bytes = std::min(taken.held_bytes, tree.held_bytes(memory_limit));
  }
  most_cpu_seconds_ = std::max(most_cpu_seconds_, taken.cpu_seconds);
  most_held_bytes_ = std::max(most_held_bytes_, taken.held_bytes);
  return taken;
}

double run_usage::cpu_seconds() const { return std::max(most_cpu_seconds_, reaped_cpu_seconds_); }

std::int64_t run_usage::peak_memory_bytes() const {
  return std::max(most_held_bytes_, reaped_peak_bytes_);
}

}  // namespace cubecases::launching
