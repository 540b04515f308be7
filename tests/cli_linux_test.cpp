// End-to-end tests that need Linux facilities: inotify, the immutable
// attribute, file-size limits and signals.

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <linux/fs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "cli_support.h"
#include "cube_draw.h"

namespace cubecases {
namespace {

using testing::case_names;
using testing::entries;
using testing::expect_sound_case;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;

using testing::started_run;

TEST(Generate, WritesEachCaseInOrderWithItsParameterLineAndCubes) {
  scratch_dir dir;
  // Watch the directory to see the order in which the case names appear.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO | IN_CREATE), 0);

  const run_result run = run_cubecases(dir.path(), {{}, "3\n2 0\n1 5\n3 1\n", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(entries(dir), case_names(3));

  std::vector<std::string> appeared;
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->name;
      if (name.find(".tmp.") == std::string::npos) appeared.push_back(name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(appeared, (std::vector<std::string>{".1.in", ".1.out", ".2.in", ".2.out", ".3.in",
                                                ".3.out"}));

  const std::pair<const char*, int> parameters[] = {{"2 0", 2}, {"1 5", 1}, {"3 1", 3}};
  for (int i = 1; i <= 3; ++i) {
    const std::vector<std::string> lines = lines_of(dir.read(input_file_name(i)));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(parameters[i - 1].second) + 1) << i;
    EXPECT_EQ(lines[0], parameters[i - 1].first);
    for (std::size_t at = 1; at < lines.size(); ++at) {
      cube_line line{};
      std::istringstream fields(lines[at]);
      for (label& face : line) fields >> face;
      EXPECT_TRUE(is_arrangement(line)) << lines[at];
      EXPECT_EQ(lines[at].size(), 11u) << lines[at];  // six digits, five single spaces
    }
    EXPECT_EQ(lines_of(dir.read(answer_file_name(i))).size(), 1u);
    expect_sound_case(dir, i);
  }
  EXPECT_EQ(dir.read(".2.out"), "0\n");  // one cube, at least 5 flips
}

// ---- Failed writes -------------------------------------------------------

// Sets or clears the immutable attribute of a directory; false where the
// file system or the user cannot.
bool set_immutable(const std::string& path, bool immutable) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// Makes a directory refuse new entries, also for root (which ignores the
// permission bits): the immutable attribute where the file system has it.
class locked_directory {
 public:
  explicit locked_directory(const std::string& path) : path_(path) {
    if (::geteuid() == 0) {
      immutable_ = locked_ = set_immutable(path, true);
    } else {
      locked_ = ::chmod(path.c_str(), 0555) == 0;
    }
  }
  ~locked_directory() {
    if (immutable_) {
      set_immutable(path_, false);
    } else {
      ::chmod(path_.c_str(), 0755);
    }
  }
  bool locked() const { return locked_; }

 private:
  std::string path_;
  bool locked_ = false;
  bool immutable_ = false;
};

TEST(Generate, ReportsADirectoryThatRefusesNewFiles) {
  scratch_dir dir;
  locked_directory lock(dir.path());
  if (!lock.locked()) GTEST_SKIP() << "cannot make the directory refuse new files here";
  const run_result run = run_cubecases(dir.path(), {{}, "1\n1 0\n", {}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err.rfind("cubecases: cannot create .1.in: ", 0), 0u) << run.err;
  EXPECT_TRUE(entries(dir).empty());
}

TEST(Generate, ReportsAFullDiskAndKeepsEarlierCases) {
  scratch_dir dir;
  // Case 1 fits within the limit, the 1009 cube lines of case 2 do not.
  const run_result run = run_cubecases(dir.path(), {{}, "3\n2 0\n1009 3\n1 0\n", rlim_t{4096}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "cubecases: cannot write .2.in: File too large\n");
  EXPECT_EQ(entries(dir), case_names(1));
  expect_sound_case(dir, 1);
}

// ---- Interrupted runs ----------------------------------------------------

TEST(Generate, AKilledRunNeverLeavesAMismatchedOrHalfWrittenCase) {
  constexpr int kCases = 150;
  std::string input = std::to_string(kCases) + "\n";
  for (int i = 1; i <= kCases; ++i) {
    input += std::to_string(kMaxCubes - i % 7) + " " + std::to_string(200 + 3 * i) + "\n";
  }
  scratch_dir dir;
  // A complete older test set to be overwritten, timed to place the kills.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "1"}, input, {}}).exit_code, 0);
  const auto full_run = std::chrono::steady_clock::now() - start;

  std::mt19937 engine(20261220);
  int killed = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    std::uniform_real_distribution<double> moment(0.02, 0.9);
    started_run run(dir.path(), {{"--seed", std::to_string(100 + attempt)}, input, {}});
    std::this_thread::sleep_for(
        std::chrono::duration_cast<std::chrono::microseconds>(full_run * moment(engine)));
    ::kill(run.pid(), SIGKILL);
    if (run.wait().signal == SIGKILL) ++killed;

    for (int i = 1; i <= kCases; ++i) {
      const std::string input_name = input_file_name(i);
      if (!dir.exists(input_name)) continue;
      // Every case input file is complete ...
      cube_case read;
      ASSERT_NO_THROW(read = read_case_file(dir.file(input_name))) << input_name;
      // ... and an answer beside it belongs to it.
      if (dir.exists(answer_file_name(i))) expect_sound_case(dir, i);
    }
  }
  EXPECT_GE(killed, 3) << "the runs ended before they could be interrupted";
}

}  // namespace
}  // namespace cubecases
