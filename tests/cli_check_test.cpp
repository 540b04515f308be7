// End-to-end tests of --solve and --verify.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_support.h"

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

TEST(Solve, AgreesWithTheGeneratedAnswers) {
  scratch_dir dir;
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
  dir.write("alike.in", "3 1\n1 6 5 4 3 2\n1 6 5 4 3 2\n2 5 4 3 6 1\n");  // 1-2 6-4 5-3 each
  dir.write("one.in", "1 0\n4 2 6 1 3 5\n");
  dir.write("readme.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");  // the same three pairs
  const run_result run = run_cubecases(dir.path(), {{"--solve", "alike.in", "one.in", "readme.in"}, "", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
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
  dir.write(".1.out", std::to_string((std::stoi(answer) + 1) % kModulus) + "\n");
  std::vector<std::string> lines = lines_of(dir.read(".2.in"));
  std::string edited = lines[0] + "\n";
  for (std::size_t at = 1; at < lines.size(); ++at) edited += "1 2 3 4 5 6\n";
  dir.write(".2.in", edited);
  std::filesystem::remove(dir.file(".3.out"));

  const run_result faulty = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(faulty.exit_code, 1);
  const std::vector<std::string> report = lines_of(faulty.out);
  ASSERT_EQ(report.size(), 4u) << faulty.out;
  EXPECT_EQ(report[0].rfind("case 1: .1.out: holds \"", 0), 0u) << report[0];
  EXPECT_EQ(report[1].rfind("case 2: .2.out: holds \"", 0), 0u) << report[1];
  EXPECT_EQ(report[2], "case 3: .3.out: No such file or directory");
  EXPECT_EQ(report[3], "4 cases checked, 3 faulty");
}

TEST(Verify, ReportsABrokenInputFileAndAnEmptyDirectory) {
  scratch_dir dir;
  dir.write(".1.in", "2 0\n1 2 3 4 5 6\n");
  dir.write(".1.out", "6\n");
  const run_result broken = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_EQ(broken.out, "case 1: .1.in:3: expected cube 2 of 2, found end of file\n"
                        "1 cases checked, 1 faulty\n");
  scratch_dir empty;
  const run_result none = run_cubecases(empty.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "no cases to check: .1.in is missing\n");
}

}  // namespace
}  // namespace cubecases
