#include "case_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cubecases {
namespace {

std::string system_reason() { return std::strerror(errno); }

[[noreturn]] void fail(const std::string& what, const std::string& name) {
  throw failure(what + " " + name + ": " + system_reason());
}

mode_t new_file_mode() {
  // The umask can only be read by setting it; the tool runs on one thread.
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Writes all of `contents` to `fd`, flushes it to the disk and closes it.
// On failure returns false with errno set; the descriptor is closed either way.
bool write_sync_close(int fd, std::string_view contents) {
  const char* data = contents.data();
  std::size_t left = contents.size();
  bool written_all = true;
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      written_all = false;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (written_all && ::fsync(fd) != 0) written_all = false;
  const int saved = errno;
  if (::close(fd) != 0) return false;  // close reports late write errors
  errno = saved;
  return written_all;
}

}  // namespace

std::string input_file_name(int case_number) { return "." + std::to_string(case_number) + ".in"; }

std::string answer_file_name(int case_number) {
  return "." + std::to_string(case_number) + ".out";
}

std::string answer_file_text(int answer) { return std::to_string(answer) + "\n"; }

staged_file::staged_file(std::string final_name, std::string_view contents)
    : final_name_(std::move(final_name)) {
  std::vector<char> name(final_name_.begin(), final_name_.end());
  static constexpr char kSuffix[] = ".tmp.XXXXXX";
  name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the terminating 0
  const int fd = ::mkstemp(name.data());
  if (fd < 0) fail("cannot create", final_name_);
  // Removes the temporary file and reports errno's reason.
  auto discard = [&](const char* what) {
    const int saved = errno;
    ::unlink(name.data());
    errno = saved;
    fail(what, final_name_);
  };
  if (::fchmod(fd, new_file_mode()) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    discard("cannot create");
  }
  if (!write_sync_close(fd, contents)) discard("cannot write");
  temporary_name_ = name.data();
}

staged_file::~staged_file() {
  if (!committed_ && !temporary_name_.empty()) ::unlink(temporary_name_.c_str());
}

void staged_file::commit() {
  if (::rename(temporary_name_.c_str(), final_name_.c_str()) != 0) fail("cannot create", final_name_);
  committed_ = true;
}

bool remove_file_if_present(const std::string& name) {
  if (::unlink(name.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  fail("cannot remove", name);
}

void sync_current_directory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", "the current directory");
  const int result = ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  // Some file systems cannot sync a directory; their entries are then as
  // safe as they can be made.
  if (result != 0 && errno != EINVAL && errno != EROFS) fail("cannot sync", "the current directory");
}

}  // namespace cubecases
