// End-to-end tests: the built program run in fresh temporary directories.

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <linux/fs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "case_check.h"
#include "case_files.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "run_binary.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;
using testing::started_run;

// Drives the built program in fresh temporary directories: generating test sets from parameters on
// standard input, then --seed, --solve, --verify and usage errors. A test supplies standard input
// or files, runs the program with run_cubecases, and checks the exit code, the output and the
// files left. entries and case_names compare the directory as a set of names, so a leftover
// temporary file shows as well as a missing case, while expect_sound_case recomputes the answer
// from the input file, so random cubes need no stored answers. Only the kill test uses
// started_run, to signal a running process.
std::set<std::string> entries(const scratch_dir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Zero cases give the empty set, which stands for a run that must leave nothing behind.
std::set<std::string> case_names(int case_count) {
  std::set<std::string> names;
  for (int i = 1; i <= case_count; ++i) {
    names.insert(input_file_name(i));
    names.insert(answer_file_name(i));
  }
  return names;
}

// A final line feed adds no empty line, so "6\n" and "6" both give one line; tests that care about
// the last byte compare the whole text instead.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The case's input file reads back in the generated layout, and its answer
// file holds exactly the answer recomputed from it.
void expect_sound_case(const scratch_dir& dir, int case_number) {
  const cube_case read = read_case_file(dir.file(input_file_name(case_number)));
  // read.m goes in as it stands in the file, negative or above n, just as the generating run had
  // it.
  const int answer = count_closed_flip_sets(read.partners.data(), read.n, read.m);
  EXPECT_EQ(dir.read(answer_file_name(case_number)), answer_file_text(answer))
      << "case " << case_number;
}

// ---- Generating ----------------------------------------------------------

TEST(Generate, WritesEachCaseInOrderWithItsParameterLineAndCubes) {
  scratch_dir dir;
  // Watch the directory to see the order in which the case names appear.
  const int watch = inotify_init1(IN_NONBLOCK);
  // The watch has to stand before the program starts, or the first names would be missed.
  // IN_NONBLOCK lets the reading loop below end once the queue is empty instead of waiting for
  // more.
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO | IN_CREATE), 0);

  const run_result run = run_cubecases(dir.path(), {{}, "3\n2 0\n1 5\n3 1\n", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(entries(dir), case_names(3));

  std::vector<std::string> appeared;
  // The events are read in place through a pointer cast, so the buffer needs the alignment of
  // inotify_event.
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->name;
      // Files are first created under a name with ".tmp." and renamed when complete, so only the
      // final names count for the order.
      if (name.find(".tmp.") == std::string::npos) appeared.push_back(name);
      // Each event is followed by len bytes of padded name, so the step differs from event to
      // event.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  // Within a case the input appears before its answer, and a case is finished before the next
  // begins.
  EXPECT_EQ(appeared, (std::vector<std::string>{".1.in", ".1.out", ".2.in", ".2.out", ".3.in",
                                                ".3.out"}));

  const std::pair<const char*, int> parameters[] = {{"2 0", 2}, {"1 5", 1}, {"3 1", 3}};
  for (int i = 1; i <= 3; ++i) {
    const std::vector<std::string> lines = lines_of(dir.read(input_file_name(i)));
    // One parameter line and n cube lines: 3, 2 and 4 lines for the three cases.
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

// The seed is fixed, so any difference between the files can only come from how the parameters
// were read.
TEST(Generate, ReadsParametersAlikeWhateverTheirLayout) {
  const std::string layouts[] = {
      "3\n2 0\n1 5\n3 1\n",
      "3 2 0 1 5 3 1",
      "  3\n\n2\n0\r\n1\t5\n3\n1\n",
      "3\n+2 0\n1 +5\n3 1\nvalues past the last case stay unread",
  };
  scratch_dir first;
  ASSERT_EQ(run_cubecases(first.path(), {{"--seed", "42"}, layouts[0], {}}).exit_code, 0);
  // The first layout runs again as well, which shows that the same seed and text repeat the same
  // files.
  for (const std::string& layout : layouts) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{"--seed", "42"}, layout, {}});
    ASSERT_EQ(run.exit_code, 0) << layout << run.err;
    ASSERT_EQ(entries(dir), case_names(3));
    for (const std::string& name : case_names(3)) EXPECT_EQ(dir.read(name), first.read(name));
  }
}

TEST(Generate, WritesParametersBackAsRead) {
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{}, "2\n1 -4\n1 -2147483648\n", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> first = lines_of(dir.read(".1.in"));
  ASSERT_EQ(first.size(), 2u);  // n = 1: the parameter line and one cube
  EXPECT_EQ(first[0], "1 -4");
  EXPECT_EQ(lines_of(dir.read(".2.in"))[0], "1 -2147483648");
  // One cube closes a walk only when it is not flipped, as a flip takes each label to another one.
  // A negative m allows zero flips, so all 6 labels count.
  EXPECT_EQ(dir.read(".1.out"), "6\n");
  EXPECT_EQ(dir.read(".2.out"), "6\n");
}

TEST(Generate, OverwritesExistingCaseFilesFromTheirStart) {
  scratch_dir dir;
  // The old files are longer than the new ones, so writing over them without truncating or
  // replacing would leave old bytes behind the new text.
  dir.write(".1.in", std::string(20000, 'x') + "\n");
  dir.write(".1.out", "123456\nstale\n");
  const run_result run = run_cubecases(dir.path(), {{}, "1\n1 0\n", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = lines_of(dir.read(".1.in"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1 0");
  EXPECT_EQ(dir.read(".1.out"), "6\n");
  EXPECT_EQ(entries(dir), case_names(1));
}

TEST(Generate, ACaseCountOfZeroOrBelowCreatesNothing) {
  // The last two inputs carry more text after the count; with no case to read, it must not be
  // looked at or reported.
  for (const char* input : {"0\n", "-3\n", "0 5 5\n", "-1 garbage"}) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{}, input, {}});
    EXPECT_EQ(run.exit_code, 0) << input << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(entries(dir).empty()) << input;
  }
}

TEST(Generate, FilesGetTheUsualPermissionsOfNewFiles) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "1\n1 0\n", {}}).exit_code, 0);
  // umask can only be read by setting it, so the old value is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const std::string& name : case_names(1)) {
    const auto perms = std::filesystem::status(dir.file(name)).permissions();
    // With a mask of 022 this is 0644. The 0600 that mkstemp gives a temporary file would fail
    // here for the usual masks.
    EXPECT_EQ(static_cast<mode_t>(perms), 0666 & ~mask) << name;
  }
}

// ---- Bad input -----------------------------------------------------------

TEST(Generate, RejectsBadInputNamingTheCaseAndKeepsEarlierCases) {
  struct row {
    std::string input;
    std::string message;  // the whole of standard error
    // Cases before the faulty one must remain, complete and sound; the faulty one must leave no
    // file.
    int complete_cases;
  };
  // The bounds of n are tried from just outside, 0 and 1010. A missing m has its own message,
  // apart from a case where both numbers are missing.
  std::vector<row> rows = {
      {"", "cubecases: expected the number of cases, found end of input\n", 0},
      {"   \n\t", "cubecases: expected the number of cases, found end of input\n", 0},
      {"three", "cubecases: expected the number of cases, found \"three\"\n", 0},
      {"2\n1 0\n", "cubecases: case 2: expected n and m, found end of input\n", 1},
      {"2\n1 0\n4", "cubecases: case 2: expected m, found end of input\n", 1},
      {"2\n1 0\n0 0\n", "cubecases: case 2: n must be between 1 and 1009, got 0\n", 1},
      {"2\n1 0\n-5 0\n", "cubecases: case 2: n must be between 1 and 1009, got -5\n", 1},
      {"2\n1 0\n1010 0\n", "cubecases: case 2: n must be between 1 and 1009, got 1010\n", 1},
      {"3\n1 0\n2 1\n", "cubecases: case 3: expected n and m, found end of input\n", 2},
  };
  // Each token goes in once as n and once as m. Reading only the leading digits would take "1.5",
  // "12abc" or "1e3" for a number and leave the rest for the next field.
  for (const char* token : {"abc", "1.5", "0x10", "12abc", "1e3"}) {
    rows.push_back({std::string("2\n1 0\n") + token + " 0\n",
                    std::string("cubecases: case 2: expected n and m, found \"") + token + "\"\n",
                    1});
    rows.push_back({std::string("2\n1 0\n3 ") + token + "\n",
                    std::string("cubecases: case 2: expected m, found \"") + token + "\"\n", 1});
  }
  // 2147483648 is one above the largest int and -2147483649, in the next row, one below the
  // smallest.
  rows.push_back({"2\n1 0\n2147483648 0\n",
                  "cubecases: case 2: expected n and m, found \"2147483648\", beyond the range of "
                  "int\n",
                  1});
  rows.push_back({"2\n1 0\n3 -2147483649\n",
                  "cubecases: case 2: expected m, found \"-2147483649\", beyond the range of int\n",
                  1});
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, and the run would pass as a valid
  // one-case set.
  rows.push_back({"4294967297\n1 0\n",
                  "cubecases: expected the number of cases, found \"4294967297\", beyond the "
                  "range of int\n",
                  0});

  for (const row& r : rows) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{}, r.input, {}});
    EXPECT_EQ(run.exit_code, 1) << r.input;
    EXPECT_EQ(run.err, r.message) << r.input;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(entries(dir), case_names(r.complete_cases)) << r.input;
    for (int i = 1; i <= r.complete_cases; ++i) expect_sound_case(dir, i);
  }
}

// ---- Failed writes -------------------------------------------------------

// Sets or clears the immutable attribute of a directory; false where the
// file system or the user cannot.
bool set_immutable(const std::string& path, bool immutable) {
  // O_DIRECTORY makes the open fail for anything but a directory, so the attribute cannot land on
  // a plain file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // Only the one bit changes; the directory's other flags are written back as they were read.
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
  // Does not throw on failure: the caller has to ask locked() and skip the test if it is false.
  explicit locked_directory(const std::string& path) : path_(path) {
    if (::geteuid() == 0) {
      // immutable_ is set only when the attribute really was, so the destructor clears it only
      // then.
      immutable_ = locked_ = set_immutable(path, true);
    } else {
      // Mode 0555 leaves reading and entering, but takes away the write permission that creating
      // or renaming an entry needs.
      locked_ = ::chmod(path.c_str(), 0555) == 0;
    }
  }
  // Must run before the directory is deleted, since entries cannot be removed from a locked one
  // either.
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
  // Declared after dir and so destroyed before it: the lock is lifted by the time the scratch
  // directory goes.
  locked_directory lock(dir.path());
  if (!lock.locked()) GTEST_SKIP() << "cannot make the directory refuse new files here";
  const run_result run = run_cubecases(dir.path(), {{}, "1\n1 0\n", {}});
  EXPECT_EQ(run.exit_code, 1);
  // Only the start is compared, because the reason differs: an immutable directory gives another
  // error than missing write permission.
  EXPECT_EQ(run.err.rfind("cubecases: cannot create .1.in: ", 0), 0u) << run.err;
  EXPECT_TRUE(entries(dir).empty());
}

TEST(Generate, ReportsADirectoryInTheWayOfACaseFile) {
  const std::pair<const char*, const char*> rows[] = {
      {".1.in", "cubecases: cannot create .1.in: Is a directory\n"},
      // The old answer goes before the new input takes its name.
      {".1.out", "cubecases: cannot remove .1.out: Is a directory\n"},
  };
  for (const auto& [blocked, message] : rows) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file(blocked));
    // The blocking directory is not empty, so a remove call that also deletes empty directories
    // cannot clear it out of the way.
    std::filesystem::create_directory(dir.file(std::string(blocked) + "/inside"));
    const run_result run = run_cubecases(dir.path(), {{}, "1\n2 0\n", {}});
    EXPECT_EQ(run.exit_code, 1) << blocked;
    // A blocked .1.in fails as the input is put in place, a blocked .1.out already when the old
    // answer is removed.
    EXPECT_EQ(run.err, message);
    // Only the directory is left: no temporary file, and no half of the case.
    EXPECT_EQ(entries(dir), std::set<std::string>{blocked}) << blocked;
  }
}

TEST(Generate, ReportsAFullDiskAndKeepsEarlierCases) {
  scratch_dir dir;
  // Case 1 fits within the limit, the 1009 cube lines of case 2 do not.
  const run_result run = run_cubecases(dir.path(), {{}, "3\n2 0\n1009 3\n1 0\n", rlim_t{4096}});
  // Case 1 takes 4 + 2 * 12 = 28 bytes, case 2 needs 7 + 1009 * 12 = 12115, beyond the limit of
  // 4096. The write can fail with this error only if SIGXFSZ does not kill the process.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "cubecases: cannot write .2.in: File too large\n");
  // Neither a partial case 2 nor the small case 3, which would have fitted, may appear: the run
  // stops at the first failure.
  EXPECT_EQ(entries(dir), case_names(1));
  expect_sound_case(dir, 1);
}

// ---- Interrupted runs ----------------------------------------------------

TEST(Generate, AKilledRunNeverLeavesAMismatchedOrHalfWrittenCase) {
  constexpr int kCases = 150;
  std::string input = std::to_string(kCases) + "\n";
  for (int i = 1; i <= kCases; ++i) {
    // n runs from 1003 to 1009 and m from 203 to 650: case 1 is "1008 203", case 150 is "1006
    // 650". Large cases make the run long enough to be hit in the middle of its work.
    input += std::to_string(kMaxCubes - i % 7) + " " + std::to_string(200 + 3 * i) + "\n";
  }
  scratch_dir dir;
  // A complete older test set to be overwritten, timed to place the kills.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "1"}, input, {}}).exit_code, 0);
  const auto full_run = std::chrono::steady_clock::now() - start;

  // A fixed seed gives the same fractions of the run time in every test run, though the files they
  // hit vary with the machine.
  std::mt19937 engine(20261220);
  int killed = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    std::uniform_real_distribution<double> moment(0.02, 0.9);
    // Seeds 100 to 105 differ from each other and from the 1 of the first set, so an old answer
    // beside a new input would belong to other cubes and show as a mismatch.
    started_run run(dir.path(), {{"--seed", std::to_string(100 + attempt)}, input, {}});
    std::this_thread::sleep_for(
        std::chrono::duration_cast<std::chrono::microseconds>(full_run * moment(engine)));
    ::kill(run.pid(), SIGKILL);
    // A run that finished before the signal reached it is not counted.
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
  // Without enough real interruptions the checks above would pass and prove nothing.
  EXPECT_GE(killed, 3) << "the runs ended before they could be interrupted";
}

// ---- Options ---------------------------------------------------------------

TEST(Seed, PinsTheFilesOfARun) {
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{"--seed", "1"}, "2\n3 0\n2 5\n", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(entries(dir), case_names(2));
  // std::mt19937's sequence is fixed by the C++ standard, so these bytes
  // hold on every compiler and platform.
  EXPECT_EQ(dir.read(".1.in"), "3 0\n2 5 1 3 6 4\n6 2 4 1 3 5\n5 4 2 1 3 6\n");
  // Worked through: no flip closes all 6 labels, and one flip none. Of the pairs of cubes only the
  // second and third share a pair, 5-6, which closes 2. All three flipped close 2 more, 2-4-3-2
  // and 4-2-1-4. 6 + 2 + 2 = 10.
  EXPECT_EQ(dir.read(".1.out"), "10\n");
  EXPECT_EQ(dir.read(".2.in"), "2 5\n3 2 6 1 4 5\n4 2 3 6 5 1\n");
  // Two cubes cannot give the 5 flips that m asks for.
  EXPECT_EQ(dir.read(".2.out"), "0\n");
}

// Reseeding at each case would still get case 1 right, so the later cases are what this test is
// about.
TEST(Seed, EveryCubeOfEveryCaseComesFromOneStreamSeededOnce) {
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{"--seed", "977"}, "3\n4 1\n1 0\n7 3\n", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Six values of std::mt19937 per cube, running on from case to case.
  std::mt19937 engine(977);
  // Captures the engine by reference: a copy would restart the sequence instead of running on
  // through all 12 cubes.
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  const std::pair<int, int> parameters[] = {{4, 1}, {1, 0}, {7, 3}};
  for (int i = 1; i <= 3; ++i) {
    std::string expected =
        std::to_string(parameters[i - 1].first) + " " + std::to_string(parameters[i - 1].second) + "\n";
    // Draws through the same draw_cube_line the tests include, so this checks the order and number
    // of draws across cases; the pinned bytes above check the drawing itself.
    for (int cube = 0; cube < parameters[i - 1].first; ++cube) {
      append_cube_line(expected, draw_cube_line(next_random));
    }
    EXPECT_EQ(dir.read(input_file_name(i)), expected) << "case " << i;
  }
}

TEST(Seed, SameSeedSameFilesOtherSeedOtherCubes) {
  const std::string input = "2\n50 10\n50 20\n";
  scratch_dir first, again, other;
  // 4294967295 is the largest 32-bit value; a seed cut to fewer bits or clamped could make it
  // equal to its neighbour below.
  ASSERT_EQ(run_cubecases(first.path(), {{"--seed", "4294967295"}, input, {}}).exit_code, 0);
  // The form with '=' must give the same seed as the one with a separate word.
  ASSERT_EQ(run_cubecases(again.path(), {{"--seed=4294967295"}, input, {}}).exit_code, 0);
  ASSERT_EQ(run_cubecases(other.path(), {{"--seed", "4294967294"}, input, {}}).exit_code, 0);
  for (const std::string& name : case_names(2)) EXPECT_EQ(first.read(name), again.read(name));
  EXPECT_NE(first.read(".1.in"), other.read(".1.in"));
  EXPECT_NE(first.read(".2.in"), other.read(".2.in"));
}

TEST(Solve, AgreesWithTheGeneratedAnswers) {
  scratch_dir dir;
  // Case 4 asks for 600 flips of 1009, so its counts run far beyond the modulus and both ways of
  // running must reduce them alike.
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "4\n1 0\n12 3\n200 100\n1009 600\n", {}}).exit_code, 0);
  const run_result run =
      run_cubecases(dir.path(), {{"--solve", ".1.in", ".2.in", ".3.in", ".4.in"}, "", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, dir.read(".1.out") + dir.read(".2.out") + dir.read(".3.out") +
                         dir.read(".4.out"));
  EXPECT_EQ(run.err, "");
}

TEST(Solve, AnswersHandWrittenCases) {
  scratch_dir dir;
  // The third cube is written with other labels in front but has the same opposite pairs, so the
  // answer must depend on the pairs and not on the order of the line.
  dir.write("alike.in", "3 1\n1 6 5 4 3 2\n1 6 5 4 3 2\n2 5 4 3 6 1\n");  // 1-2 6-4 5-3 each
  dir.write("one.in", "1 0\n4 2 6 1 3 5\n");
  dir.write("readme.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");  // the same three pairs
  const run_result run = run_cubecases(dir.path(), {{"--solve", "alike.in", "one.in", "readme.in"}, "", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // With m = 1 the empty set drops out for the three cubes, leaving 3 sets of two flips, 3 * 6 =
  // 18; with m = 0 it stays in the other two files and gives 6 and 12.
  EXPECT_EQ(run.out, "18\n6\n12\n");
}

TEST(Solve, ReportsAMalformedFileWithItsLine) {
  scratch_dir dir;
  dir.write("good.in", "1 0\n1 2 3 4 5 6\n");
  dir.write("bad.in", "2 0\n1 2 3 4 5 6\n1 2 3 4 5 5\n");
  const run_result run = run_cubecases(dir.path(), {{"--solve", "good.in", "bad.in"}, "", {}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "6\n");
  EXPECT_EQ(run.err, "cubecases: bad.in:3: the labels are not an arrangement of 1 to 6\n");
  // Here the fault is the file itself, so the message names no line.
  const run_result missing = run_cubecases(dir.path(), {{"--solve", "none.in"}, "", {}});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "cubecases: none.in: No such file or directory\n");
}

TEST(Verify, PassesAFreshTestSetAndReportsEachFault) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "4\n5 1\n30 10\n30 10\n8 0\n", {}}).exit_code, 0);
  const run_result sound = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(sound.exit_code, 0) << sound.out << sound.err;
  EXPECT_EQ(sound.out, "4 cases checked, all sound\n");

  // A wrong answer, a cube line turned into another pairing, a lost answer.
  const std::string answer = dir.read(".1.out");
  // The result stays below kModulus, so the file looks like a normal answer and only recomputing
  // can expose it.
  dir.write(".1.out", std::to_string((std::stoi(answer) + 1) % kModulus) + "\n");
  std::vector<std::string> lines = lines_of(dir.read(".2.in"));
  std::string edited = lines[0] + "\n";
  // The parameter line is kept and the cubes replaced, so the input stays well formed; the fault
  // shows up at the untouched answer file, which is why the report names .2.out.
  for (std::size_t at = 1; at < lines.size(); ++at) edited += "1 2 3 4 5 6\n";
  dir.write(".2.in", edited);
  std::filesystem::remove(dir.file(".3.out"));

  const run_result faulty = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(faulty.exit_code, 1);
  const std::vector<std::string> report = lines_of(faulty.out);
  // The sound case 4 is silent, leaving one line per faulty case and the summary.
  ASSERT_EQ(report.size(), 4u) << faulty.out;
  EXPECT_EQ(report[0].rfind("case 1: .1.out: holds \"", 0), 0u) << report[0];
  EXPECT_EQ(report[1].rfind("case 2: .2.out: holds \"", 0), 0u) << report[1];
  EXPECT_EQ(report[2], "case 3: .3.out: No such file or directory");
  EXPECT_EQ(report[3], "4 cases checked, 3 faulty");
}

TEST(Verify, ReportsABrokenInputFileAndAnEmptyDirectory) {
  scratch_dir dir;
  // The file ends after a complete line, so it is the count in the parameter line that reveals the
  // loss.
  dir.write(".1.in", "2 0\n1 2 3 4 5 6\n");
  dir.write(".1.out", "6\n");
  const run_result broken = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_EQ(broken.out, "case 1: .1.in:3: expected cube 2 of 2, found end of file\n"
                        "1 cases checked, 1 faulty\n");
  scratch_dir empty;
  const run_result none = run_cubecases(empty.path(), {{"--verify"}, "", {}});
  // Finding nothing to check counts as a failure, not as a sound set.
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "no cases to check: .1.in is missing\n");
}

TEST(Usage, ErrorsExitWithTwoAndWriteNothing) {
  // The calls cover unknown options, missing, malformed and out-of-range seeds, modes that exclude
  // each other, stray words, and a value given to an option that takes none.
  const std::vector<std::vector<std::string>> calls = {
      {"--bogus"},           {"-x"},
      {"--seed"},            {"--seed", "abc"},
      {"--seed", "-1"},      {"--seed", "4294967296"},
      {"--seed", ""},        {"--seed", "12 "},
      {"--solve"},           {"--solve", "--verify", "a.in"},
      {"stray"},             {"--seed", "1", "--verify"},
      {"--verify", "stray"}, {"--help=yes"},
  };
  for (const auto& args : calls) {
    scratch_dir dir;
    // Standard input holds a valid one-case set, so a mistake that was let through would show as
    // .1.in and .1.out in the directory.
    const run_result run = run_cubecases(dir.path(), {args, "1\n1 0\n", {}});
    EXPECT_EQ(run.exit_code, 2) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Try 'cubecases --help'"), std::string::npos) << run.err;
    EXPECT_TRUE(entries(dir).empty());
  }
}

TEST(Usage, HelpAndVersionPrintAndExitZero) {
  scratch_dir dir;
  // The valid parameters must stay unused: --help prints and ends without generating.
  const run_result help = run_cubecases(dir.path(), {{"--help"}, "1\n1 0\n", {}});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: cubecases", 0), 0u);
  for (const char* option : {"--seed", "--solve", "--verify", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const run_result version = run_cubecases(dir.path(), {{"--version"}, "", {}});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("cubecases ", 0), 0u);
  EXPECT_TRUE(entries(dir).empty());
}

}  // namespace
}  // namespace cubecases
