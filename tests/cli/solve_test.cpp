// End-to-end tests of --solve: the built program answering case files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace cubecases {
namespace {

using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

TEST(Solve, AgreesWithTheGeneratedAnswers) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "4\n1 0\n12 3\n200 100\n1009 600\n"}).exit_code, 0);
  const run_result run =
      run_cubecases(dir.path(), {{"--solve", ".1.in", ".2.in", ".3.in", ".4.in"}, ""});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            dir.read(".1.out") + dir.read(".2.out") + dir.read(".3.out") + dir.read(".4.out"));
  EXPECT_EQ(run.err, "");
}

TEST(Solve, AnswersHandWrittenCases) {
  scratch_dir dir;
  // With alike cubes the answer is 6 times the sum of C(n, k) over even k >= m. Here n = 3 and m =
  // 1 leave only k = 2, so 6 * 3 = 18.
  dir.write("alike.in", "3 1\n1 6 5 4 3 2\n1 6 5 4 3 2\n2 5 4 3 6 1\n");  // 1-2 6-4 5-3 each
  dir.write("one.in", "1 0\n4 2 6 1 3 5\n");
  // Here m = 0 admits k = 0 and k = 2, so 6 * (1 + 1) = 12.
  dir.write("readme.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");  // the same three pairs
  const run_result run =
      run_cubecases(dir.path(), {{"--solve", "alike.in", "one.in", "readme.in"}, ""});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "18\n6\n12\n");
}

TEST(Solve, ReportsAMalformedFileWithItsLine) {
  scratch_dir dir;
  dir.write("good.in", "1 0\n1 2 3 4 5 6\n");
  dir.write("bad.in", "2 0\n1 2 3 4 5 6\n1 2 3 4 5 5\n");
  const run_result run = run_cubecases(dir.path(), {{"--solve", "good.in", "bad.in"}, ""});
  EXPECT_EQ(run.exit_code, 1);
  // The answer of the file before the fault is still printed, although the run fails.
  EXPECT_EQ(run.out, "6\n");
  EXPECT_EQ(run.err, "cubecases: bad.in:3: the labels are not an arrangement of 1 to 6\n");
  const run_result missing = run_cubecases(dir.path(), {{"--solve", "none.in"}, ""});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "cubecases: none.in: No such file or directory\n");
}

// 1009 alike cubes (pairs 1-2, 6-4, 5-3 each): a walk closes after an even
// number of flips, so the answer is 6 times the sum of C(1009, k) over even
// k >= m: for m = 505, 719454448 modulo 1000000007.
std::string alike_case(int m) {
  std::string text = "1009 " + std::to_string(m) + "\n";
  // The header above spells out 1009, so kMaxCubes must equal it or the cube lines would not match
  // the count.
  for (int cube = 0; cube < kMaxCubes; ++cube) text += "1 6 5 4 3 2\n";
  return text;
}

TEST(Solve, PrintsInTheOrderOfTheFilesWhateverTheThreads) {
  scratch_dir dir;
  dir.write("slow.in", alike_case(505));
  dir.write("one.in", "1 0\n4 2 6 1 3 5\n");                  // 6
  dir.write("readme.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");  // 12
  dir.write("bad.in", "1 0\n1 2 3 4 5 5\n");
  // The largest case leads each group of three, so answers printed as they finish, rather than in
  // file order, would be likely to show with several threads.
  const std::pair<const char*, const char*> kinds[] = {
      {"slow.in", "719454448\n"}, {"one.in", "6\n"}, {"readme.in", "12\n"}};
  std::vector<std::string> args = {"--solve"};
  std::string expected;
  std::string first_forty;
  for (int at = 0; at < 60; ++at) {
    args.push_back(kinds[at % 3].first);
    expected += kinds[at % 3].second;
    if (at < 40) first_forty += kinds[at % 3].second;
  }
  for (const char* jobs : {"1", "3", "16"}) {
    // A fresh copy each round keeps the inserted options and the faulty file out of the next
    // round.
    std::vector<std::string> with_jobs = args;
    with_jobs.insert(with_jobs.begin(), {"-j", jobs});
    const run_result run = run_cubecases(dir.path(), {with_jobs, ""});
    EXPECT_EQ(run.exit_code, 0) << jobs << run.err;
    EXPECT_EQ(run.out, expected) << jobs;

    // A faulty 41st file: the 40 answers before it, then the fault.
    with_jobs[3 + 40] = "bad.in";  // after "-j", the jobs and "--solve"
    const run_result stopped = run_cubecases(dir.path(), {with_jobs, ""});
    EXPECT_EQ(stopped.exit_code, 1) << jobs;
    // Files 42 to 60 are sound, yet none of their answers may appear, even if another thread has
    // already solved them.
    EXPECT_EQ(stopped.out, first_forty) << jobs;
    EXPECT_EQ(stopped.err, "cubecases: bad.in:2: the labels are not an arrangement of 1 to 6\n");
  }
}

TEST(Solve, StopsAtALineTooLong) {
  scratch_dir dir;
  // 1048576 digits with no newline, so the reader has to give up on length before any line end.
  dir.write("big.in", std::string(1 << 20, '1'));
  const run_result run = run_cubecases(dir.path(), {{"--solve", "big.in"}, ""});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cubecases: big.in:1: line too long\n");
}

}  // namespace
}  // namespace cubecases
