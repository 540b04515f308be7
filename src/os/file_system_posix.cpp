// The operating-system interface on POSIX systems (Linux, macOS, the BSDs).
// Only POSIX calls, and flock, which all of them have; calls that only
// Linux offers (syncfs, sched_getaffinity) sit behind a check with a
// POSIX fallback.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <cstring>
#include <thread>
#include <utility>

#include "file_system.h"

namespace cubecases {
namespace {

os_result from_errno() { return os_result::failed(std::strerror(errno)); }

// Runs a system call again while a signal interrupts it.
template <class Call>
auto retry_interrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// The letters after ".tmp." in a temporary file's name.  The file is
// created exclusively and drawn again on a collision, so the letters need
// only be unlikely to repeat, not unpredictable.
std::string random_suffix() {
  static std::mutex mutex;
  static std::mt19937_64 engine = [] {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                       static_cast<std::uint32_t>(::getpid()),
                       static_cast<std::uint32_t>(::time(nullptr))};
    return std::mt19937_64(seed);
  }();
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, 'a');
  const std::lock_guard<std::mutex> hold(mutex);
  for (char& letter : suffix) letter = kLetters[engine() % (sizeof kLetters - 1)];
  return suffix;
}

int descriptor(os_file file) { return static_cast<int>(file); }

class posix_file_system final : public file_system {
 public:
  os_result create_temporary(const std::string& final_name, std::string& temporary_name,
                             os_file& file) override {
    // One call: exclusive, close-on-exec, and the mode 0666 less the
    // umask, which open applies itself.  Many collisions in a row mean
    // something else is wrong.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string name = final_name + ".tmp." + random_suffix();
      const int fd = retry_interrupted([&] {
        return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      });
      if (fd >= 0) {
        temporary_name = std::move(name);
        file = fd;
        return {};
      }
      if (errno != EEXIST) return from_errno();
    }
    return from_errno();
  }

  os_result write(os_file file, std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t written =
          retry_interrupted([&] { return ::write(descriptor(file), data, left); });
      if (written < 0) return from_errno();
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    return {};
  }

  os_result flush_file(os_file file) override {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
    if (retry_interrupted([&] { return ::fdatasync(descriptor(file)); }) != 0) return from_errno();
#else
    if (retry_interrupted([&] { return ::fsync(descriptor(file)); }) != 0) return from_errno();
#endif
    return {};
  }

  os_result close(os_file file) override {
    if (::close(descriptor(file)) != 0 && errno != EINTR) return from_errno();
    return {};
  }

  bool can_flush_all_files() override {
#if defined(__linux__)
    return true;
#else
    return false;
#endif
  }

  os_result flush_all_files() override {
#if defined(__linux__)
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return from_errno();
    const int result = ::syncfs(fd);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (result != 0) return from_errno();
    return {};
#else
    return os_result::failed("flushing a whole file system is not supported here");
#endif
  }

  os_result replace(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return from_errno();
    return {};
  }

  os_result remove(const std::string& name, bool& removed) override {
    removed = false;
    if (::unlink(name.c_str()) == 0) {
      removed = true;
      return {};
    }
    if (errno == ENOENT) return {};
    return from_errno();
  }

  os_result flush_directory(const std::string& directory) override {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return from_errno();
    const int result = retry_interrupted([&] { return ::fsync(fd); });
    const int saved = errno;
    ::close(fd);
    errno = saved;
    // Some file systems cannot flush a directory; their entries are then
    // as safe as they can be made.
    if (result != 0 && errno != EINVAL && errno != EROFS) return from_errno();
    return {};
  }

  os_result make_directories(const std::string& directory) override {
    for (std::size_t end = 0; end != std::string::npos;) {
      end = directory.find('/', end + 1);
      const std::string prefix = directory.substr(0, end);
      if (prefix.empty() || ::mkdir(prefix.c_str(), 0777) == 0) continue;
      if (errno != EEXIST) return from_errno();
      struct stat info;
      if (::stat(prefix.c_str(), &info) != 0) return from_errno();
      if (!S_ISDIR(info.st_mode)) return os_result::failed(std::strerror(ENOTDIR));
    }
    return {};
  }

  os_result remove_directory(const std::string& directory) override {
    if (::rmdir(directory.c_str()) != 0) return from_errno();
    return {};
  }

  os_result open_for_reading(const std::string& name, bool regular_only, os_file& file) override {
    // Opening a FIFO without O_NONBLOCK waits for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0);
    const int fd = retry_interrupted([&] { return ::open(name.c_str(), flags); });
    if (fd < 0) return from_errno();
    if (regular_only) {
      struct stat info;
      if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return from_errno();
      }
      if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return os_result::failed(S_ISDIR(info.st_mode)    ? "is a directory, not a regular file"
                                 : S_ISFIFO(info.st_mode) ? "is a FIFO, not a regular file"
                                 : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)
                                     ? "is a device, not a regular file"
                                     : "is not a regular file");
      }
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    file = fd;
    return {};
  }

  os_result read(os_file file, char* buffer, std::size_t size, std::size_t& got) override {
    const ssize_t result = retry_interrupted([&] { return ::read(descriptor(file), buffer, size); });
    if (result < 0) return from_errno();
    got = static_cast<std::size_t>(result);
    return {};
  }

  file_kind kind_of(const std::string& name) override {
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) return file_kind::missing;
    if (S_ISREG(info.st_mode)) return file_kind::regular;
    if (S_ISDIR(info.st_mode)) return file_kind::directory;
    return file_kind::other;
  }

  os_result list_directory(const std::string& directory, std::vector<std::string>& names) override {
    names.clear();
    return visit_directory(directory, [&names](const std::string& name) { names.push_back(name); });
  }

  os_result visit_directory(const std::string& directory,
                            const std::function<void(const std::string&)>& visit) override {
    DIR* stream = ::opendir(directory.c_str());
    if (stream == nullptr) return from_errno();
    std::string name;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
      name = entry->d_name;
      if (name != "." && name != "..") visit(name);
      errno = 0;
    }
    const int saved = errno;
    ::closedir(stream);
    if (saved != 0) {
      errno = saved;
      return from_errno();
    }
    return {};
  }

  os_result change_directory(const std::string& directory) override {
    if (::chdir(directory.c_str()) != 0) return from_errno();
    return {};
  }

  os_result lock_current_directory(lock_mode mode, bool& busy) override {
    busy = false;
    // The descriptor stays open, and the lock held, until the process ends.
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return from_errno();
    const int operation = (mode == lock_mode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (retry_interrupted([&] { return ::flock(fd, operation); }) != 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      if (errno == EWOULDBLOCK || errno == EAGAIN) {
        busy = true;
        return os_result::failed("locked by another process");
      }
      return from_errno();
    }
    return {};
  }
};

}  // namespace

file_system& system_file_system() {
  static posix_file_system instance;
  return instance;
}

int available_processors() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

namespace {
bool closed_at_start[3] = {false, false, false};
}  // namespace

void prepare_process() {
  // A descriptor 0 to 2 left closed would be taken by the next file opened
  // (the directory's lock, a case file), and reading standard input or
  // writing a message would then reach that file.  open() takes the lowest
  // free number, so in turn each closed one gets its own.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);  // no null device: nothing to be done
  }
  // A write beyond the file size limit should fail and be reported, not
  // end the process.
  ::signal(SIGXFSZ, SIG_IGN);
}

bool standard_stream_was_closed(int which) {
  return which >= 0 && which <= 2 && closed_at_start[which];
}

void end_on_interrupt(std::function<void()> clean_up) {
  // Never destroyed, so that a signal that comes while the process exits
  // finds them intact.
  static std::mutex* const mutex = new std::mutex;
  static std::vector<std::function<void()>>* const clean_ups =
      new std::vector<std::function<void()>>;
  {
    std::lock_guard<std::mutex> lock(*mutex);
    clean_ups->push_back(std::move(clean_up));
    if (clean_ups->size() > 1) return;  // the watcher runs it too
  }
  // The signals are blocked in this thread and so in every thread started
  // after it; one watcher thread takes them with sigwait, where any code
  // may run, unlike in a signal handler.  A signal the process was started
  // with ignored (nohup, a background job of a script) stays ignored: a
  // blocked signal is kept pending even when it is ignored, and sigwait
  // would take it.
  sigset_t signals;
  sigemptyset(&signals);
  bool any = false;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current;
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaddset(&signals, signal_number);
    any = true;
  }
  if (!any) return;
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signal_number = 0;
    while (::sigwait(&signals, &signal_number) != 0) {
    }
    // Never unlocked: no clean-up is added while they run.
    mutex->lock();
    for (const std::function<void()>& each : *clean_ups) {
      try {
        each();
      } catch (...) {
        // Ending by the signal matters more than what one could not do.
      }
    }
    // End by the signal itself: default action, unblocked in this thread.
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
  }).detach();
}

}  // namespace cubecases
