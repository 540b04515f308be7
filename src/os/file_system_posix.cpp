// The file-system interface on POSIX systems (Linux, macOS, the BSDs).
// Only POSIX calls, and flock, which all of them have; syncfs, which only
// Linux offers, sits behind a check with a POSIX fallback.

#include <dirent.h>
#include <fcntl.h>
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
#include <utility>

#include "file_system.h"
#include "interruption.h"

namespace cubecases {
namespace {

// Puts the file-system interface onto POSIX calls, with each failure handed back as the text of
// errno in an os_result. Because errno is the only channel for the reason, helpers and methods
// save it around any cleanup that could overwrite it. New files go through one helper that opens
// them exclusively, and temporary names are drawn at random until one is free. The object itself
// holds no data: open files are descriptors owned by the caller, while the current directory and
// its lock belong to the whole process.
os_result from_errno() { return os_result::failed(std::strerror(errno)); }

// Runs a system call again while a signal interrupts it.
template <class Call>
auto retry_interrupted(Call call) {
  // The type follows the call, int for open and ssize_t for read or write, so no byte count is
  // narrowed. The call must report failure as a negative value with errno set.
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// The letters after ".tmp." in a temporary file's name.  The file is
// created exclusively and drawn again on a collision, so the letters need
// only be unlikely to repeat, not unpredictable.
std::string random_suffix() {
  static std::mutex mutex;
  // Seeded once, on the first call. The process id sets apart two runs that start at the same
  // tick.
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
  // Drawing from the engine changes its state, so threads must take turns.
  const std::lock_guard<std::mutex> hold(mutex);
  // The array's size counts the terminating null, so one is taken off: 62 letters, indexes 0 to
  // 61, giving about 57 billion suffixes.
  for (char& letter : suffix) letter = kLetters[engine() % (sizeof kLetters - 1)];
  return suffix;
}

int descriptor(os_file file) { return static_cast<int>(file); }

// Creates the file `name` exclusively, open for writing: one call,
// close-on-exec, with the mode 0666 less the umask, which open applies
// itself.  Not while an interruption removes the directory, should it be a
// temporary one (interruption.h).  The descriptor, or -1 with errno.
int create_new_file(const std::string& name) {
  int fd = -1;
  int error = 0;
  {
    const file_creation creating(name);
    fd = retry_interrupted(
        [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    // Read before the guard's destructor runs, which may change errno. The callers tell a taken
    // name (EEXIST) from other failures by it.
    error = errno;
  }
  errno = error;  // as the call left it
  return fd;
}

class posix_file_system final : public file_system {
 public:
  os_result create_temporary(const std::string& final_name, std::string& temporary_name,
                             os_file& file) override {
    // Many collisions in a row mean something else is wrong.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string name = final_name + ".tmp." + random_suffix();
      const int fd = create_new_file(name);
      if (fd >= 0) {
        temporary_name = std::move(name);
        file = fd;
        return {};
      }
      // Only a taken name is worth another draw; a missing directory or a full disk would fail the
      // same way each time.
      if (errno != EEXIST) return from_errno();
    }
    return from_errno();
  }

  os_result create_file(const std::string& name, os_file& file) override {
    const int fd = create_new_file(name);
    if (fd < 0) return from_errno();
    file = fd;
    return {};
  }

  os_result create_unique_directory(const std::string& prefix, std::string& name) override {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string candidate = prefix + random_suffix();
      // mkdir fails with EEXIST on a name of any kind, so success means this call made the
      // directory. The umask can only narrow the mode 0700.
      if (::mkdir(candidate.c_str(), 0700) == 0) {
        name = std::move(candidate);
        return {};
      }
      if (errno != EEXIST) return from_errno();
    }
    return from_errno();
  }

  os_result write(os_file file, std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    // write may take fewer bytes than asked. Of 10 bytes, if 4 are taken, the next call starts at
    // the fifth with 6 left. Empty input makes no call and succeeds.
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
    // An interrupted close counts as done and is not retried: on Linux the descriptor is already
    // released, and a second close could hit a file that another thread has just opened under the
    // same number.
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
    // syncfs takes any descriptor on the file system to flush, so the current directory picks
    // which one.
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
    // rename works only within one file system; across two it fails with EXDEV and `to` keeps its
    // old file.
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
    // Goes through the prefixes from the shortest: "a/b" gives "a", then "a/b". The search starts
    // one past the last slash, so the root of "/x" is never tried alone. An empty name creates
    // nothing and succeeds.
    for (std::size_t end = 0; end != std::string::npos;) {
      end = directory.find('/', end + 1);
      const std::string prefix = directory.substr(0, end);
      if (prefix.empty() || ::mkdir(prefix.c_str(), 0777) == 0) continue;
      if (errno != EEXIST) return from_errno();
      struct stat info;
      // Something already has this name. stat follows symbolic links, so a link to a directory is
      // accepted as a parent.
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
      // Asks about the open descriptor, not the name, so the answer holds for the very file that
      // will be read even if the name is replaced meanwhile.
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
    const ssize_t result =
        retry_interrupted([&] { return ::read(descriptor(file), buffer, size); });
    if (result < 0) return from_errno();
    // May be less than `size` before the end of the file; only 0 means the end.
    got = static_cast<std::size_t>(result);
    return {};
  }

  file_kind kind_of(const std::string& name) override {
    struct stat info;
    // Every stat failure reads as missing, including a dangling link or a directory that may not
    // be searched.
    if (::stat(name.c_str(), &info) != 0) return file_kind::missing;
    if (S_ISREG(info.st_mode)) return file_kind::regular;
    if (S_ISDIR(info.st_mode)) return file_kind::directory;
    return file_kind::other;
  }

  os_result list_directory(const std::string& directory, std::vector<std::string>& names) override {
    names.clear();
    // The inherited visit_directory calls list_directory, so the override below is what keeps
    // these two from calling each other forever.
    return visit_directory(directory, [&names](const std::string& name) { names.push_back(name); });
  }

  os_result visit_directory(const std::string& directory,
                            const std::function<void(const std::string&)>& visit) override {
    DIR* stream = ::opendir(directory.c_str());
    if (stream == nullptr) return from_errno();
    std::string name;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again after each visit, which may have set it.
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

  os_result current_directory(std::string& directory) override {
    std::vector<char> path(4096);
    while (::getcwd(path.data(), path.size()) == nullptr) {
      if (errno != ERANGE) return from_errno();
      // The buffer was too small: 4096 bytes become 8192, and so on until the path fits.
      path.resize(path.size() * 2);
    }
    directory = path.data();
    return {};
  }

  os_result lock_current_directory(lock_mode mode, bool& busy) override {
    busy = false;
    // The descriptor stays open, and the lock held, until the process ends.
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return from_errno();
    // LOCK_NB makes a conflicting lock fail at once instead of waiting for the other run to end.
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
  // Built on the first call, which C++ makes safe between threads, and shared by all callers.
  static posix_file_system instance;
  return instance;
}

}  // namespace cubecases
