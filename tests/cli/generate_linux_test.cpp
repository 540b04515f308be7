// End-to-end tests of generating runs that need Linux facilities:
// inotify, the immutable attribute, file-size limits and signals.

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "case_publisher.h"
#include "cli_support.h"
#include "cube_draw.h"
#include "manifest.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::answer_file_name;
using testing::case_names;
using testing::entries;
using testing::expect_sound_case;
using testing::input_file_name;
using testing::input_source;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;
using testing::set_names;
using testing::started_run;

// The program with its standard input on a pipe that the test writes and
// closes when it chooses, and SIGINT, SIGTERM and SIGHUP set to their
// default action, as a shell would leave them.
run_request piped(std::vector<std::string> args) {
  run_request request{std::move(args), input_source::pipe()};
  request.reset_signals = true;
  return request;
}

// Waits for the next event on the directory watched by `watch` whose name
// passes `wanted`; false when the run ends first (or after `timeout_ms`
// without an event, a minute unless told).
template <class Wanted>
bool wait_for_entry(int watch, Wanted wanted, int timeout_ms = 60000,
                    const std::string& follow_staging_in = "") {
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    pollfd ready = {watch, POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) != 1) return false;
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->len > 0 ? event->name : "";
      // The files a run stages are made in a directory of its own.
      if (!follow_staging_in.empty() && (event->mask & IN_CREATE) && (event->mask & IN_ISDIR) &&
          name.rfind(kStagingPrefix, 0) == 0) {
        inotify_add_watch(watch, (follow_staging_in + "/" + name).c_str(), IN_CREATE | IN_MOVED_TO);
      }
      if (event->len > 0 && wanted(event->mask, name)) return true;
      at += sizeof(inotify_event) + event->len;
    }
  }
}

// The cases in `dir` are 1 to some k, each complete and sound, the
// manifest lists exactly them, and nothing else is there (no temporary
// file).  Returns k.
// Without `with_manifest`, the manifest is not there either; with it, it
// may be missing only when no case is.
int expect_sound_prefix(const scratch_dir& dir, bool with_manifest = true) {
  const std::set<std::string> names = entries(dir);
  int k = 0;
  while (names.count(input_file_name(k + 1)) != 0) ++k;
  const bool no_manifest = !with_manifest || (k == 0 && names.count(kManifestName) == 0);
  EXPECT_EQ(names, no_manifest ? case_names(k) : set_names(k));
  for (int i = 1; i <= k; ++i) expect_sound_case(dir, i);
  if (names.count(kManifestName) != 0) {
    EXPECT_EQ(parse_manifest(dir.read(kManifestName), kManifestName).cases.size(),
              static_cast<std::size_t>(k));
  }
  return k;
}

// Many cases of the largest size with costly m: a long run.
std::string long_input(int listed, int declared) {
  std::string input = std::to_string(declared) + "\n";
  for (int i = 0; i < listed; ++i) input += "1009 " + std::to_string(300 + i % 400) + "\n";
  return input;
}

LINUX_TEST(Generate, WritesEachCaseInOrderWithItsParameterLineAndCubes,
           "watches the order in which names appear with inotify, which only Linux has") {
  scratch_dir dir;
  // An older set of four cases: the new run replaces three of them.
  ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "5"}, "4\n3 0\n2 0\n1 0\n4 0\n"}).exit_code, 0);
  // Watch the directory to see the order in which the case names go and
  // appear.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO | IN_CREATE | IN_DELETE), 0);

  const run_result run = run_cubecases(dir.path(), {{}, "3\n2 0\n1 5\n3 1\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  std::set<std::string> expected_names = set_names(4);
  EXPECT_EQ(entries(dir), expected_names);

  std::vector<std::string> appeared;
  std::map<std::string, std::size_t> deleted_before;  // name: how many names had appeared
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->name;
      if (name.rfind(kStagingPrefix, 0) == 0 || name == kManifestName) {
        // The staging directory comes and goes; the manifest is replaced
        // with every batch.
      } else if (event->mask & IN_DELETE) {
        deleted_before[name] = appeared.size();
      } else {
        appeared.push_back(name);
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(appeared,
            (std::vector<std::string>{".1.in", ".1.out", ".2.in", ".2.out", ".3.in", ".3.out"}));
  // Only the old answers went, each before its new input appeared.
  EXPECT_EQ(deleted_before.size(), 3u);
  for (int i = 1; i <= 3; ++i) {
    const auto deleted = deleted_before.find(answer_file_name(i));
    ASSERT_NE(deleted, deleted_before.end()) << i;
    EXPECT_LE(deleted->second, 2u * (i - 1)) << "the old .out of case " << i << " went too late";
  }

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

LINUX_TEST(Generate, ReportsADirectoryThatRefusesNewFiles,
           "makes a directory refuse new files with the immutable attribute of Linux "
           "file systems") {
  // In an empty directory the first case is the first file of a run,
  // with a manifest or without.
  const std::pair<std::vector<std::string>, const char*> rows[] = {
      {{}, "cubecases: cannot create .1.in: "},
      {{"--no-manifest"}, "cubecases: cannot create .1.in: "},
  };
  for (const auto& [args, message] : rows) {
    scratch_dir dir;
    locked_directory lock(dir.path());
    if (!lock.locked()) GTEST_SKIP() << "cannot make the directory refuse new files here";
    const run_result run = run_cubecases(dir.path(), {args, "1\n1 0\n"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind(message, 0), 0u) << run.err;
    EXPECT_TRUE(entries(dir).empty());
  }
}

LINUX_TEST(Generate, ReportsAFullDiskAndKeepsEarlierCases,
           "fills the disk with a file-size limit (ulimit -f), which Windows does not have") {
  scratch_dir dir;
  // Case 1 fits within the limit, the 1009 cube lines of case 2 do not.
  run_request request{{}, "3\n2 0\n1009 3\n1 0\n"};
  request.file_size_limit_bytes = 4096;
  const run_result run = run_cubecases(dir.path(), request);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "cubecases: cannot write .2.in: File too large\n");
  EXPECT_EQ(entries(dir), set_names(1));
  expect_sound_case(dir, 1);
}

// ---- Interrupted runs ----------------------------------------------------

// A tmpfs of `size` mounted on a fresh directory for as long as this
// lives, where the test may mount one (as root).
class small_file_system {
 public:
  explicit small_file_system(const std::string& size) {
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~small_file_system() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  small_file_system(const small_file_system&) = delete;
  small_file_system& operator=(const small_file_system&) = delete;
  bool mounted() const { return mounted_; }
  const scratch_dir& dir() const { return dir_; }

 private:
  scratch_dir dir_;
  bool mounted_ = false;
};

// "count\n" and then `count` lines "1009 505".
std::string large_cases(int count) {
  std::string parameters = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) parameters += "1009 505\n";
  return parameters;
}

LINUX_TEST(Generate, AFullDiskKeepsTheCompleteCasesBeforeTheFailedWriteListedInTheManifest,
           "mounts a small tmpfs, which needs root on Linux") {
  // Cases of some 12 KB each: the disk fills part-way through a batch,
  // with the manifest's bytes or without, or at the second case.
  const struct {
    const char* size;
    int cases;
    std::vector<std::string> args;
  } rows[] = {{"5m", 600, {}}, {"5m", 600, {"--no-manifest"}}, {"64k", 5, {}}, {"24k", 5, {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.size) + (row.args.empty() ? "" : " " + row.args.front()));
    small_file_system disk(row.size);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    std::vector<std::string> args = {"--seed", "4", "-j", "4"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const run_result run = run_cubecases(disk.dir().path(), {args, large_cases(row.cases)});
    EXPECT_EQ(run.exit_code, 1);
    // "cannot write .K.in: No space left on device", and, where the cases
    // before it could not all be published, what is kept.
    const std::string prefix = "cubecases: cannot write .";
    ASSERT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    const int failed = std::stoi(run.err.substr(prefix.size()));
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    const int kept = expect_sound_prefix(disk.dir(), row.args.empty());
    const std::size_t note = run.err.find("; then ");
    if (note == std::string::npos) {
      EXPECT_EQ(kept, failed - 1) << run.err;
    } else {
      const std::string said =
          kept == 0 ? "no case is kept" : "cases 1 to " + std::to_string(kept) + " are kept";
      EXPECT_NE(run.err.find(said, note), std::string::npos) << run.err;
    }
    // More than the first batch of 256 cases.
    if (std::string(row.size) == "5m") {
      EXPECT_GT(kept, 256) << run.err;
    }
  }
}

LINUX_TEST(Generate, RunsInOneDirectoryOneAtATime,
           "holds runs open on piped standard input; the Windows directory lock is tested "
           "in WindowsFileSystem.LocksADirectorySharedOrExclusivelyAndLeavesNoFile") {
  const std::string message = "cubecases: another cubecases run is using this directory\n";
  for (const int runs : {2, 3}) {
    scratch_dir dir;
    // The first run to take the directory waits on its input, which comes
    // only once the others have ended: they cannot wait for it to finish.
    std::vector<std::unique_ptr<started_run>> started;
    for (int at = 0; at < runs; ++at) {
      started.push_back(
          std::make_unique<started_run>(dir.path(), piped({"--seed", std::to_string(at)})));
    }
    // All but one end at once, before reading anything (writing to them
    // could meet a closed pipe); a minute only guards against a hang.
    std::vector<started_run*> ended;
    for (int tick = 0; tick < 6000 && static_cast<int>(ended.size()) < runs - 1; ++tick) {
      for (auto& run : started) {
        if (std::find(ended.begin(), ended.end(), run.get()) == ended.end() && run->has_ended()) {
          ended.push_back(run.get());
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(static_cast<int>(ended.size()), runs - 1) << "the runs waited for each other";
    for (started_run* run : ended) {
      const run_result result = run->wait();
      EXPECT_EQ(result.exit_code, 1) << runs;
      EXPECT_EQ(result.err, message);
    }
    for (auto& run : started) {
      if (std::find(ended.begin(), ended.end(), run.get()) != ended.end()) continue;
      run->send("3\n5 0\n6 1\n7 2\n");
      run->close_input();
      const run_result result = run->wait();
      EXPECT_EQ(result.exit_code, 0) << result.err;
    }
    EXPECT_EQ(expect_sound_prefix(dir), 3);
  }
}

LINUX_TEST(Generate, FilesGetTheModeThatTheUmaskLeaves,
           "Windows files have no mode bits: a new file takes the access rules its "
           "directory passes on") {
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{077, 0600}, {002, 0664}, {0, 0666}}) {
    scratch_dir dir;
    run_request request = piped({});
    request.umask = mask;
    started_run run(dir.path(), request);
    run.send("2\n3 0\n1 0\n");
    run.close_input();
    ASSERT_EQ(run.wait().exit_code, 0);
    for (const std::string& name : case_names(2)) {
      struct stat info;
      ASSERT_EQ(::stat(dir.file(name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, mode) << name << " under umask " << mask;
    }
  }
}

LINUX_TEST(Generate, AnInterruptedRunRemovesItsTemporaryFilesAndEndsByTheSignal,
           "sends POSIX signals; Ctrl-C on Windows is a console event, which only a "
           "process sharing the run's console can send") {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    scratch_dir dir;
    const int watch = inotify_init1(0);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO | IN_CREATE), 0);
    // More cases are announced than sent: the run cannot end by itself.
    started_run run(dir.path(), piped({"--seed", "3", "-j", "2"}));
    run.send(long_input(300, 1000));
    // Once a batch is published and the next one has begun.
    EXPECT_TRUE(wait_for_entry(
        watch,
        [](std::uint32_t mask, const std::string& name) {
          return (mask & IN_MOVED_TO) && name == ".1.out";
        },
        60000, dir.path()));
    // A file made in the staging directory.
    EXPECT_TRUE(wait_for_entry(
        watch,
        [](std::uint32_t mask, const std::string& name) {
          return (mask & IN_CREATE) && name.rfind(kStagingPrefix, 0) != 0;
        },
        60000, dir.path()));
    ::close(watch);
    ::kill(run.pid(), signal_number);
    const run_result result = run.wait();
    EXPECT_EQ(result.signal, signal_number) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_GE(expect_sound_prefix(dir), 1) << "signal " << signal_number;
  }
}

LINUX_TEST(Generate, OneCaseTrickledOnAnOpenPipeIsOnDiskAfterTheBatchWait,
           "holds a run open on piped standard input and watches its names with inotify, "
           "which only Linux has") {
  // Three cases announced and one sent, the pipe left open: the run waits
  // for case 2 for as long as the test likes, and case 1 is published
  // about 150 ms (the batch wait) after it was counted.  The bound of a
  // minute leaves room for any loaded machine's flushes, far below "never".
  const auto bound = std::chrono::seconds(60);
  const struct {
    std::string first_case;
    std::vector<std::string> args;
    bool over_older_set;
  } rows[] = {
      {"2 0\n", {}, false},                // counted on the reading thread
      {"1009 504\n", {"-j", "2"}, false},  // counted on the pool
      {"1009 504\n", {"--no-manifest"}, false},
      {"2 0\n", {}, true},  // the older manifest is first replaced by one of no case
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first_case + (row.args.empty() ? "" : row.args.front()) +
                 (row.over_older_set ? ", over an older set" : ""));
    scratch_dir dir;
    if (row.over_older_set) {
      ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "1"}, "2\n1 0\n1 0\n"}).exit_code, 0);
    }
    const bool with_manifest = row.args.empty() || row.args.front() != "--no-manifest";
    const int watch = inotify_init1(0);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO), 0);
    std::vector<std::string> args = {"--seed", "7"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    started_run run(dir.path(), piped(args));
    const auto sent = std::chrono::steady_clock::now();
    run.send("3\n" + row.first_case);
    // The answer, and then the manifest that lists it: the batch's last name.
    bool answer_placed = false;
    const bool published = wait_for_entry(
        watch,
        [&](std::uint32_t, const std::string& name) {
          answer_placed = answer_placed || name == ".1.out";
          return answer_placed && (!with_manifest || name == kManifestName);
        },
        static_cast<int>(std::chrono::milliseconds(bound).count()));
    const auto waited = std::chrono::steady_clock::now() - sent;
    ::close(watch);
    EXPECT_TRUE(published) << "case 1 is not on disk " << bound.count() << " s after it was sent";
    EXPECT_LT(waited, bound);
    EXPECT_FALSE(run.has_ended()) << "the run ended instead of waiting for case 2";
    if (published) {
      expect_sound_case(dir, 1);
      if (with_manifest) {
        const manifest listed = parse_manifest(dir.read(kManifestName), kManifestName);
        ASSERT_EQ(listed.cases.size(), 1u);
        EXPECT_EQ(listed.seed, 7u);
      }
    }
    run.close_input();
    const run_result result = run.wait();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "cubecases: case 2: expected n and m, found end of input\n");
  }
}

LINUX_TEST(Generate, CountedCasesOfAStalledPipeArePublishedAndKeptOnCtrlC,
           "sends SIGINT to a run that waits on a pipe; Ctrl-C on Windows is a console "
           "event, which only a process sharing the run's console can send") {
  // Ten cases announced and five sent: the run waits on its input.  All
  // five are counted and handed to the publisher, the batch deadline
  // publishes the first, and SIGINT publishes whatever of them is left.
  // A minute only guards against a hang.
  scratch_dir dir;
  const int watch = inotify_init1(0);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO | IN_CREATE), 0);
  started_run run(dir.path(), piped({"--seed", "1", "-j", "2"}));
  // Cases large enough that the last is still counting when the reader
  // turns to the next.
  run.send("10\n1009 500\n1009 501\n1009 502\n1009 503\n1009 504\n");
  bool first_published = false, last_staged = false;
  EXPECT_TRUE(wait_for_entry(
      watch,
      [&](std::uint32_t mask, const std::string& name) {
        first_published = first_published || ((mask & IN_MOVED_TO) && name == ".1.out");
        // Made in the staging directory, or renamed into the set.
        last_staged = last_staged || name == ".5.out";
        return first_published && last_staged;
      },
      60000, dir.path()));
  ::close(watch);
  ::kill(run.pid(), SIGINT);
  const run_result result = run.wait();
  EXPECT_EQ(result.signal, SIGINT) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(expect_sound_prefix(dir), 5);
  const manifest listed = parse_manifest(dir.read(kManifestName), kManifestName);
  ASSERT_EQ(listed.cases.size(), 5u);
  EXPECT_EQ(listed.cases.back().n, 1009);
  EXPECT_EQ(listed.cases.back().m, 504);
}

LINUX_TEST(Generate, ASignalIgnoredAtTheStartStaysIgnored,
           "POSIX signal dispositions, which Windows does not have") {
  // As under nohup, or for a background job of a script.
  scratch_dir dir;
  const int watch = inotify_init1(0);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO), 0);
  run_request request = piped({"--seed", "3", "-j", "2"});
  request.ignored_signals = {SIGHUP, SIGINT};
  started_run run(dir.path(), request);
  run.send(long_input(20, 21));
  EXPECT_TRUE(wait_for_entry(watch, [](std::uint32_t, const std::string& name) {
    return name == ".1.out";
  }));
  ::close(watch);
  ::kill(run.pid(), SIGHUP);
  ::kill(run.pid(), SIGINT);
  run.send("3 1\n");
  run.close_input();
  const run_result result = run.wait();
  EXPECT_EQ(result.exit_code, 0) << result.signal << result.err;
  EXPECT_EQ(expect_sound_prefix(dir), 21);
}

}  // namespace
}  // namespace cubecases
