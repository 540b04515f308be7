// End-to-end tests of generating runs: the built program in fresh
// temporary directories, as a user would run it.

#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "cli_support.h"
#include "manifest.h"

namespace cubecases {
namespace {

using testing::answer_file_name;
using testing::case_names;
using testing::entries;
using testing::expect_sound_case;
using testing::input_file_name;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;
using testing::set_names;
using testing::started_run;

// ---- Generating ----------------------------------------------------------

TEST(Generate, ReadsParametersAlikeWhateverTheirLayout) {
  const std::string layouts[] = {
      "3\n2 0\n1 5\n3 1\n",
      "3 2 0 1 5 3 1",
      "  3\n\n2\n0\r\n1\t5\n3\n1\n",
      "3\n+2 0\n1 +5\n3 1\nvalues past the last case stay unread",
  };
  scratch_dir first;
  ASSERT_EQ(run_cubecases(first.path(), {{"--seed", "42"}, layouts[0]}).exit_code, 0);
  for (const std::string& layout : layouts) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{"--seed", "42"}, layout});
    ASSERT_EQ(run.exit_code, 0) << layout << run.err;
    ASSERT_EQ(entries(dir), set_names(3));
    for (const std::string& name : set_names(3)) EXPECT_EQ(dir.read(name), first.read(name));
  }
}

TEST(Generate, WritesParametersBackAsRead) {
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{}, "2\n1 -4\n1 -2147483648\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> first = lines_of(dir.read(".1.in"));
  ASSERT_EQ(first.size(), 2u);  // n = 1: the parameter line and one cube
  EXPECT_EQ(first[0], "1 -4");
  EXPECT_EQ(lines_of(dir.read(".2.in"))[0], "1 -2147483648");
  EXPECT_EQ(dir.read(".1.out"), "6\n");
  EXPECT_EQ(dir.read(".2.out"), "6\n");
}

TEST(Generate, OverwritesExistingCaseFilesFromTheirStart) {
  scratch_dir dir;
  dir.write(".1.in", std::string(20000, 'x') + "\n");
  dir.write(".1.out", "123456\nstale\n");
  const run_result run = run_cubecases(dir.path(), {{}, "1\n1 0\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = lines_of(dir.read(".1.in"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1 0");
  EXPECT_EQ(dir.read(".1.out"), "6\n");
  EXPECT_EQ(entries(dir), set_names(1));
}

TEST(Generate, ACaseCountOfZeroOrBelowCreatesNothing) {
  for (const char* input : {"0\n", "-3\n", "0 5 5\n", "-1 garbage"}) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{}, input});
    EXPECT_EQ(run.exit_code, 0) << input << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(entries(dir).empty()) << input;
  }
}

TEST(Generate, FilesGetTheUsualPermissionsOfNewFiles) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "1\n1 0\n"}).exit_code, 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const std::string& name : case_names(1)) {
    const auto perms = std::filesystem::status(dir.file(name)).permissions();
    EXPECT_EQ(static_cast<mode_t>(perms), 0666 & ~mask) << name;
  }
}

// ---- Bad input -----------------------------------------------------------

TEST(Generate, RejectsBadInputNamingTheCaseAndKeepsEarlierCases) {
  struct row {
    std::string input;
    std::string message;  // the whole of standard error
    int complete_cases;
    std::string first_parameters = {};  // the parameter line of .1.in, when checked
  };
  std::vector<row> rows = {
      {"", "cubecases: expected the number of cases, found end of input\n", 0},
      {"   \n\t", "cubecases: expected the number of cases, found end of input\n", 0},
      // A token is refused at the first byte that cannot belong to a number.
      {"three", "cubecases: expected the number of cases, found \"t\"\n", 0},
      {"2\n1 0\n", "cubecases: case 2: expected n and m, found end of input\n", 1},
      {"2\n1 0\n4", "cubecases: case 2: expected m, found end of input\n", 1},
      {"2\n1 0\n0 0\n", "cubecases: case 2: n must be between 1 and 1009, got 0\n", 1},
      {"2\n1 0\n-5 0\n", "cubecases: case 2: n must be between 1 and 1009, got -5\n", 1},
      {"2\n1 0\n1010 0\n", "cubecases: case 2: n must be between 1 and 1009, got 1010\n", 1},
      {"3\n1 0\n2 1\n", "cubecases: case 3: expected n and m, found end of input\n", 2},
  };
  const std::pair<std::string, std::string> refused[] = {
      {"abc", "a"}, {"1.5", "1."}, {"0x10", "0x"}, {"12abc", "12a"}, {"1e3", "1e"}};
  for (const auto& [token, read] : refused) {
    rows.push_back({"2\n1 0\n" + token + " 0\n",
                    "cubecases: case 2: expected n and m, found \"" + read + "\"\n", 1});
    rows.push_back({"2\n1 0\n3 " + token + "\n",
                    "cubecases: case 2: expected m, found \"" + read + "\"\n", 1});
  }
  rows.push_back({"2\n1 0\n2147483648 0\n",
                  "cubecases: case 2: expected n and m, found \"2147483648\", beyond the range of "
                  "int\n",
                  1});
  rows.push_back({"2\n1 0\n3 -2147483649\n",
                  "cubecases: case 2: expected m, found \"-2147483649\", beyond the range of int\n",
                  1});
  rows.push_back({"4294967297\n1 0\n",
                  "cubecases: expected the number of cases, found \"4294967297\", beyond the "
                  "range of int\n",
                  0});
  // n is judged before m is read.
  rows.push_back({"2\n1 0\n0", "cubecases: case 2: n must be between 1 and 1009, got 0\n", 1});
  // Long tokens are judged whole: leading zeros however many, and a value
  // beyond int however long.
  const std::string zeros(90, '0');
  rows.push_back({"2\n3 " + zeros + "5\n0 0\n",
                  "cubecases: case 2: n must be between 1 and 1009, got 0\n", 1, "3 5"});
  rows.push_back(
      {zeros + "2\n1 0\n", "cubecases: case 2: expected n and m, found end of input\n", 1});
  rows.push_back({"2\n1 0\n" + zeros + "1010 0\n",
                  "cubecases: case 2: n must be between 1 and 1009, got 1010\n", 1});
  for (const std::string& beyond :
       {zeros + "2147483648", "-" + zeros + "2147483649", "9" + zeros}) {
    rows.push_back({"2\n1 0\n3 " + beyond + "\n",
                    "cubecases: case 2: expected m, found \"" + beyond.substr(0, 40) +
                        "...\", beyond the range of int\n",
                    1});
  }

  for (const row& r : rows) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{}, r.input});
    EXPECT_EQ(run.exit_code, 1) << r.input;
    EXPECT_EQ(run.err, r.message) << r.input;
    EXPECT_EQ(run.out, "");
    // Only the rows that fail on the case count have no manifest.
    EXPECT_EQ(entries(dir),
              r.complete_cases == 0 ? std::set<std::string>{} : set_names(r.complete_cases))
        << r.input;
    for (int i = 1; i <= r.complete_cases; ++i) expect_sound_case(dir, i);
    if (!r.first_parameters.empty()) {
      EXPECT_EQ(lines_of(dir.read(".1.in")).at(0), r.first_parameters) << r.input;
    }
  }
}

// ---- Failed writes -------------------------------------------------------

TEST(Generate, ReportsADirectoryInTheWayOfACaseFile) {
  const std::pair<const char*, const char*> rows[] = {
      {".1.in", "cubecases: cannot create .1.in: Is a directory\n"},
      // The old answer goes before the new input takes its name.
      {".1.out", "cubecases: cannot remove .1.out: Is a directory\n"},
  };
  for (const auto& [blocked, message] : rows) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file(blocked));
    std::filesystem::create_directory(dir.file(std::string(blocked) + "/inside"));
    const run_result run = run_cubecases(dir.path(), {{}, "1\n2 0\n"});
    EXPECT_EQ(run.exit_code, 1) << blocked;
    EXPECT_EQ(run.err, message);
    // Only the directory is left: no temporary file, no half of the case,
    // and no manifest, as there was none before.
    EXPECT_EQ(entries(dir), (std::set<std::string>{blocked})) << blocked;
  }
}

TEST(Seed, PinsTheFilesOfARun) {
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{"--seed", "1"}, "2\n3 0\n2 5\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(entries(dir), set_names(2));
  // std::mt19937's sequence is fixed by the C++ standard, so these bytes
  // hold on every compiler and platform.
  EXPECT_EQ(dir.read(".1.in"), "3 0\n2 5 1 3 6 4\n6 2 4 1 3 5\n5 4 2 1 3 6\n");
  EXPECT_EQ(dir.read(".1.out"), "10\n");
  EXPECT_EQ(dir.read(".2.in"), "2 5\n3 2 6 1 4 5\n4 2 3 6 5 1\n");
  EXPECT_EQ(dir.read(".2.out"), "0\n");
}

TEST(Seed, EveryCubeOfEveryCaseComesFromOneStreamSeededOnce) {
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{"--seed", "977"}, "3\n4 1\n1 0\n7 3\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Six values of std::mt19937 per cube, running on from case to case:
  // worked out apart from this program, from MT19937 seeded by
  // init_genrand(977), each value v picking pool[v % left] from the pool
  // 1 to 6 and filling the gap with the pool's last label.
  EXPECT_EQ(dir.read(".1.in"), "4 1\n6 1 2 5 3 4\n1 2 6 5 3 4\n4 1 2 5 6 3\n4 6 1 2 5 3\n");
  EXPECT_EQ(dir.read(".2.in"), "1 0\n5 3 2 6 4 1\n");
  EXPECT_EQ(dir.read(".3.in"),
            "7 3\n1 2 5 4 3 6\n4 3 5 2 1 6\n4 6 2 1 3 5\n3 5 2 4 6 1\n4 3 1 5 2 6\n"
            "1 4 2 5 6 3\n1 5 4 6 2 3\n");
  for (int i = 1; i <= 3; ++i) expect_sound_case(dir, i);
}

TEST(Seed, SameSeedSameFilesOtherSeedOtherCubes) {
  const std::string input = "2\n50 10\n50 20\n";
  scratch_dir first, again, other;
  ASSERT_EQ(run_cubecases(first.path(), {{"--seed", "4294967295"}, input}).exit_code, 0);
  ASSERT_EQ(run_cubecases(again.path(), {{"--seed=4294967295"}, input}).exit_code, 0);
  ASSERT_EQ(run_cubecases(other.path(), {{"--seed", "4294967294"}, input}).exit_code, 0);
  for (const std::string& name : set_names(2)) EXPECT_EQ(first.read(name), again.read(name));
  EXPECT_NE(first.read(".1.in"), other.read(".1.in"));
  EXPECT_NE(first.read(".2.in"), other.read(".2.in"));
}

TEST(Jobs, TheFilesAreTheSameForAnyNumberOfThreads) {
  // Many cases of mixed sizes, so that counts finish out of order.
  std::string many = "300\n";
  for (int i = 1; i <= 300; ++i) {
    const int n = i % 5 == 0 ? 1009 - i : 1 + i % 37;
    many += std::to_string(n) + " " + std::to_string(i % 60) + "\n";
  }
  // Fewer cases than threads: each count is spread over the threads, also
  // for m above n (a count of no parts) and m at or below 2.
  const std::string few = "4\n1009 505\n700 698\n3 5\n1009 2\n";
  for (const std::string& input : {many, few}) {
    const int count = std::stoi(input);
    SCOPED_TRACE(std::to_string(count) + " cases");
    scratch_dir one;
    ASSERT_EQ(run_cubecases(one.path(), {{"--seed", "31", "-j", "1"}, input}).exit_code, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--seed", "31", "-j", "2"},
          {"--seed", "31", "--jobs", "7"},
          {"--seed", "31"}}) {
      scratch_dir dir;
      const run_result run = run_cubecases(dir.path(), {args, input});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      ASSERT_EQ(entries(dir), set_names(count));
      for (const std::string& name : set_names(count)) {
        ASSERT_EQ(dir.read(name), one.read(name)) << name << " with " << args.back();
      }
    }
    for (int i = 1; i <= count; i += count > 10 ? 37 : 1) expect_sound_case(one, i);
  }
}

// ---- Interrupted runs ----------------------------------------------------

// 150 large cases with costly m: a run long enough to be killed part-way.
std::string input_to_kill() {
  constexpr int kCases = 150;
  std::string input = std::to_string(kCases) + "\n";
  for (int i = 1; i <= kCases; ++i) {
    input += std::to_string(kMaxCubes - i % 7) + " " + std::to_string(200 + 3 * i) + "\n";
  }
  return input;
}

// A whole run of `input` with `seed` in `dir`, and how long it took.  The
// kills of a run are placed within the time such a run took just before
// it: a run's flushes of the file system take as long as the data other
// processes left unwritten (a build leaves much, for minutes), so one run
// timed at the start can take many times as long as those after it.
std::chrono::steady_clock::duration timed_run(const scratch_dir& dir, std::uint32_t seed,
                                              const std::string& input) {
  const auto start = std::chrono::steady_clock::now();
  const run_result run = run_cubecases(dir.path(), {{"--seed", std::to_string(seed)}, input});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return std::chrono::steady_clock::now() - start;
}

// Starts a run of `input` with `seed` in `dir` and kills it (SIGKILL, or
// TerminateProcess: as sudden as a power cut) at a moment drawn by
// `engine` within `whole_run`; true when it was still running then.
bool killed_part_way(const scratch_dir& dir, std::uint32_t seed, const std::string& input,
                     std::chrono::steady_clock::duration whole_run, std::mt19937& engine) {
  std::uniform_real_distribution<double> moment(0.02, 0.9);
  started_run run(dir.path(), {{"--seed", std::to_string(seed)}, input});
  std::this_thread::sleep_for(
      std::chrono::duration_cast<std::chrono::microseconds>(whole_run * moment(engine)));
  run.kill();
  return run.wait().killed;
}

TEST(Generate, AKilledRunNeverLeavesAMismatchedOrHalfWrittenCase) {
  const std::string input = input_to_kill();
  const int cases = std::stoi(input);
  scratch_dir dir;
  // A complete older test set to be overwritten.
  timed_run(dir, 1, input);

  std::mt19937 engine(20261220);
  int killed = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    const std::uint32_t seed = 100 + attempt;
    scratch_dir timing;
    killed += killed_part_way(dir, seed, input, timed_run(timing, seed, input), engine);

    for (int i = 1; i <= cases; ++i) {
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

TEST(Generate, TheNextRunRemovesTheStagingFolderOfAKilledRun) {
  // What a killed run of a problem leaves: its staging folder, with the
  // folders of its layout and staged files in them.
  scratch_dir dir;
  const std::string left = ".cubecases-staging.Zx81Qa";
  std::filesystem::create_directories(scratch_dir::native(dir.file(left + "/data/secret")));
  dir.write(left + "/data/secret/01.in", "1 0\n");
  dir.write(left + "/cubecases.json", "{");
  const run_result run = run_cubecases(dir.path(), {{"--seed", "3"}, "2\n1 0\n2 1\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(entries(dir), set_names(2));
}

TEST(Generate, AKilledRunsManifestListsOnlyCasesOnDiskFromThatRun) {
  const std::string input = input_to_kill();
  // The complete set of each seed, to tell whose files are on disk, and
  // the time its run took.
  std::map<std::uint32_t, std::unique_ptr<scratch_dir>> complete;
  const auto complete_set = [&](std::uint32_t seed) {
    auto dir = std::make_unique<scratch_dir>();
    const auto took = timed_run(*dir, seed, input);
    complete[seed] = std::move(dir);
    return took;
  };
  scratch_dir dir;
  // A complete older set to be overwritten.
  timed_run(dir, 1, input);
  complete_set(1);

  std::mt19937 engine(20261221);
  int killed = 0;
  std::uint32_t before = 1;  // the seed of the manifest before this run
  for (int attempt = 0; attempt < 6; ++attempt) {
    const std::uint32_t seed = 100 + attempt;
    killed += killed_part_way(dir, seed, input, complete_set(seed), engine);

    // Each replacement is atomic: a manifest is always there, this run's
    // or, if it was killed before its first, the one before.
    ASSERT_TRUE(dir.exists(kManifestName));
    const manifest listed = parse_manifest(dir.read(kManifestName), kManifestName);
    ASSERT_TRUE(listed.seed == seed || listed.seed == before) << listed.seed;
    before = listed.seed;
    const scratch_dir& whose = *complete.at(listed.seed);
    for (const manifest_case& entry : listed.cases) {
      for (const std::string& name : {entry.files.input, entry.files.answer}) {
        ASSERT_TRUE(dir.exists(name)) << name << " is listed but missing";
        EXPECT_EQ(dir.read(name), whose.read(name)) << name << " is not from seed " << listed.seed;
      }
    }
  }
  EXPECT_GE(killed, 3) << "the runs ended before they could be interrupted";
}

}  // namespace
}  // namespace cubecases
