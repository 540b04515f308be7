// End-to-end tests of --stress, on the modes of judged_program.

#include <gtest/gtest.h>

#include <cstdio>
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

TEST(Stress, ShrinksAFailureToTheSmallestCaseAndTheSameSeedFindsIt) {
  scratch_dir programs;
  // Wrong only on three cubes or more with m of 1 or more: the smallest
  // failing case has three cubes, m at the edge n + 1 = 4 (answer 0), and
  // three cubes alike.
  const std::string program = make_judged_program(programs, "wrong", "wrong-from-three");
  scratch_dir first;
  scratch_dir second;
  const run_result run = run_cubecases(
      first.path(), {{"--stress", "--seed", "11", "--tries", "1000", program}, ""});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const written_case found = read_written_case(first);
  EXPECT_EQ(found.n, 3) << run.out;
  EXPECT_EQ(found.m, 4) << run.out;
  ASSERT_EQ(found.cubes.size(), 3u) << run.out;
  EXPECT_EQ(found.cubes[0], found.cubes[1]);
  EXPECT_EQ(found.cubes[1], found.cubes[2]);
  EXPECT_EQ(first.read("stress-failure.ans"), "0\n");
  EXPECT_TRUE(contains(run.out, "answer: 0\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "WA: expected 0, got \"1\"\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "output: \"1\\x0a\"\n")) << run.out;

  // The same seed, through -C: the same tries, the same case.
  const run_result again = run_cubecases(
      programs.path(),
      {{"-C", second.path(), "--stress", "--seed", "11", "--tries", "1000", program}, ""});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.out, run.out);
  EXPECT_EQ(second.read("stress-failure.in"), first.read("stress-failure.in"));
}

TEST(Stress, ShrinksToTheSmallestCaseOnAnyFailure) {
  // Too slow from four cubes on: the smallest case has four cubes alike.
  scratch_dir programs;
  scratch_dir dir;
  const std::string program = make_judged_program(programs, "slow", "slow-from-four");
  const run_result run = run_cubecases(
      dir.path(), {{"--stress", "--seed", "3", "--time-limit", "0.2", program}, ""});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  const written_case found = read_written_case(dir);
  EXPECT_EQ(found.n, 4) << run.out;
  ASSERT_EQ(found.cubes.size(), 4u);
  for (const std::string& cube : found.cubes) EXPECT_EQ(cube, found.cubes[0]);
  // m at an edge, -1 or n + 1 = 5, and its answer: on four equal cubes a
  // flip set closes all six walks when it flips an even number of them,
  // 6 x (1 + 6 + 1) = 48 for m = -1; none has 5 flips.
  EXPECT_TRUE(found.m == -1 || found.m == 5) << run.out;
  EXPECT_EQ(dir.read("stress-failure.ans"), found.m == -1 ? "48\n" : "0\n");
  EXPECT_TRUE(contains(run.out, "TLE: ")) << run.out;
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
}

}  // namespace
}  // namespace cubecases
