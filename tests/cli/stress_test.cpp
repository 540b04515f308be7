// End-to-end tests of --stress, on the modes of judged_program.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>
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

// The case in the stress-failure files: n, m and the cube lines.
struct written_case {
  int n = 0;
  int m = 0;
  std::vector<std::string> cubes;
};

written_case read_written_case(const scratch_dir& dir) {
  const std::vector<std::string> lines = lines_of(dir.read("stress-failure.in"));
  written_case result;
  if (lines.empty() || std::sscanf(lines[0].c_str(), "%d %d", &result.n, &result.m) != 2) {
    return result;
  }
  result.cubes.assign(lines.begin() + 1, lines.end());
  return result;
}

// The line of `text` that starts with `start`, or "".
std::string line_starting(const std::string& text, const std::string& start) {
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "";
}

TEST(Stress, ShrinksAFailureToTheSmallestCaseAndShowsTheRunOnIt) {
  struct row {
    const char* mode;
    const char* seed;
    int n;
    int m;
    const char* output;  // the program's output on the smallest case
  };
  // Wrong on three cubes or more with m of 1 or more: three cubes alike, m
  // at the edge n + 2 = 5 (answer 0), and the program prints 1.  Wrong
  // (0) where m = n on cubes alike: two cubes alike at m = 2 (answer 6),
  // though three alike at m = 3 pass (answer 0).
  const row rows[] = {
      {"wrong-from-three", "11", 3, 5, "1\n"},
      {"zero-on-alike-m-n", "1", 2, 2, "0\n"},
      // Wrong (0) where m = n >= 2 on any cubes: from seed 51 the first
      // failing try has three cubes that share no pair, and two alike
      // cubes at m = 2 (answer 6) are the smallest.
      {"zero-at-m-n", "51", 2, 2, "0\n"},
      // Wrong (0) only at the least m, which the eighth try draws: one
      // cube there, answer 6.
      {"zero-at-least-m", "1", 1, INT_MIN, "0\n"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.mode);
    scratch_dir programs;
    const std::string program = make_judged_program(programs, "wrong", each.mode);
    scratch_dir first;
    scratch_dir second;
    // A limit no small case meets, however loaded the machine.
    const std::vector<std::string> args = {"--stress", "--seed",       each.seed, "--tries",
                                           "3000",     "--time-limit", "60",      program};
    const run_result run = run_cubecases(first.path(), {args, ""});
    ASSERT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const written_case found = read_written_case(first);
    EXPECT_EQ(found.n, each.n) << run.out;
    EXPECT_EQ(found.m, each.m) << run.out;
    ASSERT_EQ(found.cubes.size(), static_cast<std::size_t>(each.n)) << run.out;
    for (const std::string& cube : found.cubes) EXPECT_EQ(cube, found.cubes[0]);
    // The answer written, printed and in the verdict is that of the case
    // written, as --solve counts it; the output shown is the program's on it.
    const run_result solved = run_cubecases(first.path(), {{"--solve", "stress-failure.in"}, ""});
    ASSERT_EQ(solved.exit_code, 0) << solved.err;
    const std::string answer = lines_of(solved.out).at(0);
    EXPECT_EQ(first.read("stress-failure.ans"), answer + "\n");
    EXPECT_TRUE(contains(run.out, "\nanswer: " + answer + "\n")) << run.out;
    const std::string printed = std::string(each.output).substr(0, 1);
    EXPECT_TRUE(contains(run.out, "\nWA: expected " + answer + ", got \"" + printed + "\"\n"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "\noutput: \"" + printed + "\\x0a\"\n")) << run.out;

    // The same seed, through -C: the same tries, the same case.
    std::vector<std::string> again_args = {"-C", second.path()};
    again_args.insert(again_args.end(), args.begin(), args.end());
    const run_result again = run_cubecases(programs.path(), {again_args, ""});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.out, run.out);
    EXPECT_EQ(second.read("stress-failure.in"), first.read("stress-failure.in"));
  }
}

TEST(Stress, EachSeedDrawsItsOwnCasesAndOneTryRunsOne) {
  // Wrong on every case: the first try fails, whatever the seed, and
  // says what its case's answer was.  Seeds draw different cases.
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "wrong", "wrong");
  std::set<std::string> first_tries;
  for (const char* seed : {"1", "2", "3", "4", "5"}) {
    scratch_dir dir;
    const run_result run =
        run_cubecases(dir.path(), {{"--stress", "--tries", "1", "--seed", seed, program}, ""});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    const std::string tried =
        line_starting(run.out, "try 1 of 1 (seed " + std::string(seed) + "): WA: expected ");
    EXPECT_NE(tried, "") << run.out;
    first_tries.insert(tried.substr(tried.find(':')));
  }
  EXPECT_GE(first_tries.size(), 3u);
}

TEST(Stress, ShrinksToTheSmallestCaseOnAnyFailure) {
  // A run-time error from four cubes on, with a right answer printed: the
  // smallest case has four cubes alike.  A failure that is not a wrong
  // answer, and one no load on the machine brings about earlier (a time
  // limit would fail a small case too where starting a program takes
  // longer than its wall limit).
  scratch_dir programs;
  scratch_dir dir;
  const std::string program = make_judged_program(programs, "crashing", "exit3-from-four");
  const run_result run =
      run_cubecases(dir.path(), {{"--stress", "--seed", "3", "--time-limit", "60", program}, ""});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  const written_case found = read_written_case(dir);
  EXPECT_EQ(found.n, 4) << run.out;
  ASSERT_EQ(found.cubes.size(), 4u);
  for (const std::string& cube : found.cubes) EXPECT_EQ(cube, found.cubes[0]);
  // m at an edge, -2 or n + 2 = 6, and its answer: on four equal cubes a
  // flip set closes all six walks when it flips an even number of them,
  // 6 x (1 + 6 + 1) = 48 for m = -2; none has 6 flips.
  EXPECT_TRUE(found.m == -2 || found.m == 6) << run.out;
  EXPECT_EQ(dir.read("stress-failure.ans"), found.m == -2 ? "48\n" : "0\n");
  EXPECT_TRUE(contains(run.out, "RE: exit status 3")) << run.out;
}

TEST(Stress, PassesARightProgram) {
  scratch_dir programs;
  scratch_dir dir;
  const std::string program = make_judged_program(programs, "accepted", "right");
  const run_result run =
      run_cubecases(dir.path(), {{"--stress", "--seed", "5", "--tries", "50", program}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "50 tries (n 1 to 8, seed 5): all AC")) << run.out;
  EXPECT_FALSE(dir.exists("stress-failure.in"));
  // Cases of up to 1009 cubes, as many as a case may have.
  const run_result large = run_cubecases(
      dir.path(), {{"--stress", "--seed", "5", "--tries", "3", "--max-n", "1009", program}, ""});
  EXPECT_EQ(large.exit_code, 0) << large.out << large.err;
  EXPECT_TRUE(contains(large.out, "3 tries (n 1 to 1009, seed 5): all AC")) << large.out;
}

// Whether `text` is a time as --judge prints one: "0.00 s", "12.34 s".
bool is_judge_time(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point == 0 || point == std::string::npos || text.size() != point + 5) return false;
  const auto digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
      if (text[at] < '0' || text[at] > '9') return false;
    }
    return true;
  };
  return digits(0, point) && digits(point + 1, point + 3) && text.compare(point + 3, 2, " s") == 0;
}

TEST(Stress, PrintsTheSlowestTimeAsJudgeDoes) {
  EXPECT_TRUE(is_judge_time("0.00 s"));
  EXPECT_TRUE(is_judge_time("12.34 s"));
  EXPECT_FALSE(is_judge_time("0 s"));
  EXPECT_FALSE(is_judge_time("0.1 s"));
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  // One try of a program that answers at once, and many.
  for (const char* tries : {"1", "40"}) {
    scratch_dir dir;
    const run_result run =
        run_cubecases(dir.path(), {{"--stress", "--seed", "9", "--tries", tries, program}, ""});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::string start = std::string(tries) + " tries (n 1 to 8, seed 9): all AC, slowest ";
    const std::string line = line_starting(run.out, start);
    ASSERT_NE(line, "") << run.out;
    const std::size_t comma = line.find(", ", start.size());
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_TRUE(is_judge_time(line.substr(start.size(), comma - start.size()))) << line;
    EXPECT_EQ(line.substr(line.size() - 15), " tries a second") << line;
  }
}

}  // namespace
}  // namespace cubecases
