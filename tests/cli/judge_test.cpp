// End-to-end tests of --judge, on the modes of judged_program.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_support.h"
#include "judged_programs.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::lines_of;
using testing::make_judged_program;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& each : lines_of(text)) {
    if (each == line) return true;
  }
  return false;
}

// A set of two cases written by hand, in the dot layout without a
// manifest: the README's --solve example (12), and the cubes of its worked
// example with m = 1 (10 closed walks less the 6 of no flip: 4).
void make_hand_set(const scratch_dir& set) {
  set.write(".1.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");
  set.write(".1.out", "12\n");
  set.write(".2.in", "3 1\n2 5 1 3 6 4\n6 2 4 1 3 5\n5 4 2 1 3 6\n");
  set.write(".2.out", "4\n");
}

// A kattis set of two generated cases, with its manifest.
void make_set(const scratch_dir& set) {
  const run_result made = run_cubecases(
      set.path(), {{"--seed", "7", "--layout", "kattis"}, "2\n2 0\n3 1\n"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

TEST(Judge, GivesEachKindOfProgramItsVerdictAndReportsThem) {
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  struct row {
    const char* folder;
    const char* mode;
    const char* verdict;
  };
  const row rows[] = {
      {"accepted", "right", "AC"},
      {"accepted", "spaced", "AC"},
      {"wrong_answer", "wrong", "WA"},
      {"wrong_answer", "extra", "WA"},
      {"wrong_answer", "none", "WA"},
      {"wrong_answer", "flood", "WA"},
      {"time_limit_exceeded", "spin", "TLE"},
      {"time_limit_exceeded", "sleep", "TLE"},
      {"memory_limit_exceeded", "memory", "MLE"},
      {"memory_limit_exceeded", "burst", "MLE"},
      {"run_time_error", "crash", "RE"},
      {"run_time_error", "exit3", "RE"},
  };
  std::vector<std::string> args = {"--judge", "--time-limit", "0.5", "--memory-limit", "64",
                                   "--report", "report.json", "-j", "2"};
  std::map<std::string, const row*> by_program;
  std::map<std::string, std::string> path_of;  // by mode
  std::size_t judged = 0;
  for (const row& each : rows) {
    if (testing::running_under_wine() && std::string(each.verdict) == "MLE") {
      std::printf("skipped under Wine, whose job objects do not limit memory: %s\n", each.mode);
      continue;
    }
    if (testing::running_under_wine() && std::string(each.mode) == "flood") {
      std::printf("skipped under Wine, whose pipes take longer than the wall limit to carry "
                  "64 MB: %s\n", each.mode);
      continue;
    }
    ++judged;
    const std::string program = make_judged_program(programs, each.folder, each.mode);
    args.push_back(program);
    by_program[program] = &each;
    path_of[each.mode] = program;
  }
  const run_result run = run_cubecases(set.path(), {args, ""});
  // Every program meets the expectation of its folder.
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // No progress line where standard error is not a terminal.
  EXPECT_EQ(run.err, "");

  const nlohmann::json report = nlohmann::json::parse(set.read("report.json"));
  EXPECT_EQ(report.at("time_limit_seconds"), 0.5);
  EXPECT_EQ(report.at("memory_limit_mb"), 64);
  ASSERT_EQ(report.at("programs").size(), judged);
  for (const nlohmann::json& program : report.at("programs")) {
    const std::string name = program.at("program");
    ASSERT_EQ(by_program.count(name), 1u) << name;
    const row& expected = *by_program[name];
    SCOPED_TRACE(expected.mode);
    EXPECT_EQ(program.at("expected"), expected.verdict);
    EXPECT_EQ(program.at("verdict"), expected.verdict);
    ASSERT_EQ(program.at("cases").size(), 2u);
    int number = 0;
    for (const nlohmann::json& one : program.at("cases")) {
      EXPECT_EQ(one.at("case"), ++number);
      EXPECT_EQ(one.at("verdict"), expected.verdict);
      EXPECT_GE(one.at("cpu_seconds").get<double>(), 0);
      EXPECT_GT(one.at("wall_seconds").get<double>(), 0);
      EXPECT_GE(one.at("peak_memory_mb").get<double>(), 0);
    }
  }
  // The case lines, the summaries, the margin, the note on -j, the table.
  EXPECT_TRUE(contains(run.out, path_of["crash"] + ": case 1: RE: ended by ")) << run.out;
  EXPECT_TRUE(contains(run.out, path_of["exit3"] + ": case 2: RE: exit status 3")) << run.out;
  EXPECT_TRUE(contains(run.out, path_of["wrong"] + ": case 2: WA: expected 4, got \"5\""))
      << run.out;
  EXPECT_TRUE(contains(run.out, path_of["none"] + ": case 1: WA: no output, expected 12"))
      << run.out;
  EXPECT_TRUE(contains(run.out, path_of["extra"] + ": case 1: WA: extra output after the answer"))
      << run.out;
  EXPECT_TRUE(contains(run.out, path_of["right"] + ": AC 2/2, slowest ")) << run.out;
  EXPECT_TRUE(contains(run.out, path_of["wrong"] + ": WA (first on case 1), AC 0/2, slowest "))
      << run.out;
  EXPECT_TRUE(contains(run.out, "\ntime limit 0.5 s")) << run.out;
  EXPECT_TRUE(contains(run.out, "under parallel load they are less exact")) << run.out;
  EXPECT_TRUE(contains(run.out, "  AC   WA  TLE  MLE   RE  slowest\n")) << run.out;
}

TEST(Judge, ExpectationsFromFolderNamesSetTheExitStatus) {
  scratch_dir set;
  make_hand_set(set);
  struct row {
    const char* folder;
    const char* mode;
    int status;
    const char* why;  // the end of the line that says why, when it fails
  };
  const row rows[] = {
      {"solutions", "right", 0, ""},
      {"solutions", "wrong", 1, "expected AC on every case, got WA on case 1"},
      {"accepted", "exit3", 1, "expected AC on every case, got RE on case 1"},
      {"wrong_answer", "right", 1, "expected WA on a case, got AC on every case"},
      {"wrong_answer", "crash", 1, "expected WA on a case and AC elsewhere, got RE on case 1"},
      // WA on the second case (three cubes, m = 1) only, AC on the first: met.
      {"x/wrong_answer/y", "wrong-from-three", 0, ""},
      // The last such folder counts.
      {"wrong_answer/accepted", "wrong", 1, "expected AC on every case, got WA on case 1"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(std::string(each.folder) + "/" + each.mode);
    scratch_dir programs;
    const std::string program = make_judged_program(programs, each.folder, each.mode);
    const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, each.status) << run.out << run.err;
    if (each.status != 0) {
      EXPECT_TRUE(has_line(run.out, program + ": does not meet its expectation: " + each.why))
          << run.out;
    }
  }
}

TEST(Judge, RefusesWhatIsNotASetToRunOn) {
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  {
    scratch_dir empty;
    const run_result run = run_cubecases(empty.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cubecases: no cases to run: .1.in is missing\n");
  }
  {
    scratch_dir set;
    make_set(set);
    std::filesystem::remove(scratch_dir::native(set.file("02.ans")));
    const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cubecases: case 2: 02.ans is missing\n");
  }
  {
    scratch_dir set;
    set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
    set.write(".1.out", "6 6\n");
    const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cubecases: case 1: .1.out: holds no answer (one decimal number)\n");
  }
  {
    scratch_dir set;
    make_set(set);
    const run_result run = run_cubecases(
        set.path(), {{"--judge", programs.file("accepted/missing")}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, "cubecases: cannot run " + programs.file("accepted/missing")))
        << run.err;
  }
}

TEST(Judge, RunsTheCasesTheManifestListsAndNoOthers) {
  scratch_dir set;
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  // A set of three, then a run of another seed that fails at its case 3:
  // its manifest lists 2 of its 3 cases, and 03.in is the first run's.
  ASSERT_EQ(run_cubecases(set.path(), {{"--seed", "1", "--layout", "kattis"}, "3\n2 0\n3 1\n4 1\n"})
                .exit_code,
            0);
  ASSERT_EQ(run_cubecases(set.path(), {{"--seed", "2", "--layout", "kattis"}, "3\n2 0\n3 1\n0 0\n"})
                .exit_code,
            1);
  const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(contains(run.out, program + ": AC 2/2")) << run.out;
}

TEST(Judge, RefusesOptionsThatDoNotFit) {
  const std::vector<std::vector<std::string>> rows = {
      {"--judge"},
      {"--stress"},
      {"--judge", "--time-limit", "0", "p"},
      {"--judge", "--time-limit", "1e3", "p"},
      {"--judge", "--time-limit", "-1", "p"},
      {"--judge", "--memory-limit", "0", "p"},
      {"--judge", "--tries", "5", "p"},
      {"--judge", "--seed", "5", "p"},
      {"--stress", "--report", "r.json", "p"},
      {"--stress", "p", "q"},
      {"--stress", "--max-n", "21", "p"},
      {"--verify", "--time-limit", "1"},
      {"--judge", "--verify", "p"},
  };
  scratch_dir dir;
  for (const std::vector<std::string>& args : rows) {
    SCOPED_TRACE(args.back());
    const run_result run = run_cubecases(dir.path(), {args, ""});
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "Try 'cubecases --help'")) << run.err;
  }
}

}  // namespace
}  // namespace cubecases
