// End-to-end tests of --judge on the packages --plan writes, against what
// Kattis' own checker (problemtools' verifyproblem) finds of the same
// programs: the checker's findings are held here as fixed expectations,
// as tests/kattis_expectations_check.sh prints them where the checker is
// at hand.  The programs are shell scripts around the judged program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// The README's plan: sample (3 and 20 cubes), small of 30 points (1 to 10
// cubes), full of 70 (1009 cubes).
const char kReadmePlan[] = R"(name = "cubewalk"
title = "Cube walk"
seed = 2026
[[group]]
name = "sample"
cases = [[3, 0], [20, 5]]
[[group]]
name = "small"
points = 30
n = [1, 10]
cases = [[5, 2], [10, -1]]
random = { count = 20, m = [-1, 11] }
[[group]]
name = "full"
points = 70
cases = [[1009, 505], [1009, 0]]
)";

// Four groups whose folders sort otherwise than the plan lists them: the
// judges run big, four, one, three.
const char kFourGroupPlan[] = R"(name = "quads"
title = "Four groups"
seed = 7
memory_limit_mb = 256
[[group]]
name = "sample"
cases = [[2, 0], [3, 1]]
[[group]]
name = "one"
points = 10
n = [1, 2]
cases = [[1, 0], [2, 1], [2, 2]]
[[group]]
name = "three"
points = 20
n = [3, 3]
cases = [[3, 0], [3, 2]]
[[group]]
name = "four"
points = 30
n = [4, 6]
cases = [[4, 0], [5, 1]]
[[group]]
name = "big"
points = 40
cases = [[6, 3], [8, -1]]
)";

// A program of a package, and what Kattis' checker found of it.
struct package_program {
  const char* path;   // under submissions/
  const char* mode;   // of the judged program
  int most_cubes;     // above it: 0 for "answers 0", -N for "spins"; 0 for none
  const char* checker;  // the checker's line, for the record
  const char* why;      // --judge's reason, empty where the checker finds it as expected
};

// Writes `program` as a shell script in `dir`: the judged program in its
// mode, or, on a case of more cubes than it takes, 0 or a spin.
std::string write_program(const scratch_dir& dir, const package_program& program) {
  namespace fs = std::filesystem;
  const std::string path = dir.file(program.path);
  fs::create_directories(scratch_dir::native(path).parent_path());
  std::string script = "#!/bin/sh\nread -r n m\n";
  if (program.most_cubes != 0) {
    const int most = program.most_cubes > 0 ? program.most_cubes : -program.most_cubes;
    script += "if [ \"$n\" -gt " + std::to_string(most) + " ]; then " +
              (program.most_cubes > 0 ? "echo 0; exit 0" : "while :; do :; done") + "; fi\n";
  }
  script += "{ echo \"$n $m\"; cat; } | '" CUBECASES_TEST_PROGRAM "' " +
            std::string(program.mode) + "\n";
  std::ofstream(path) << script;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Writes the package of `plan`, judges each program alone on it (stopped
// at its first failure as its package's grader stops) and checks its exit
// status and reason against the checker's finding.
void expect_checker_findings(const char* plan, const std::vector<package_program>& programs) {
  scratch_dir dir;
  dir.write("problem.toml", plan);
  const run_result made = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "package"}});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  for (const package_program& program : programs) {
    SCOPED_TRACE(std::string(program.path) + ", which the checker finds: " + program.checker);
    const std::string path = write_program(dir, program);
    const run_result judged = run_cubecases(
        dir.path() + "/package",
        {{"--judge", "--first-failure", "--time-limit", "1", path}});
    const bool expected = std::string(program.why).empty();
    EXPECT_EQ(judged.exit_code, expected ? 0 : 1) << judged.out << judged.err;
    if (!expected) {
      EXPECT_TRUE(contains(judged.out, path + ": does not meet its expectation: " + program.why))
          << judged.out;
    }
  }
}

LINUX_TEST(JudgePackage, HoldsEachProgramOfTheReadmesPlanToWhatKattisCheckerFinds,
           "runs shell scripts") {
  expect_checker_findings(
      kReadmePlan,
      {
          {"accepted/right", "right", 0, "OK: AC (100)", ""},
          {"accepted/wrong", "wrong", 0, "got WA",
           "ends WA (on data/secret/full/01.in), 0 of 100: a scoring package wants it in "
           "wrong_answer/"},
          // WA on the sample of 20 cubes, which the grader leaves out.
          {"partially_accepted/small_only", "right", 10, "OK: AC (30)", ""},
          {"partially_accepted/wrong", "wrong", 0, "got WA",
           "ends WA (on data/secret/full/01.in), 0 of 100: a scoring package wants it in "
           "wrong_answer/"},
          {"wrong_answer/wrong", "wrong", 0, "OK: WA", ""},
          // One group accepted makes the problem accepted.
          {"wrong_answer/small_only", "right", 10, "got AC (30)",
           "earns 30 of 100: a scoring package wants it in partially_accepted/"},
          {"time_limit_exceeded/spin", "spin", 0, "OK: TLE", ""},
          {"time_limit_exceeded/spin_full", "right", -10, "got AC (30)",
           "earns 30 of 100: a scoring package wants it in partially_accepted/"},
          {"run_time_error/crash", "crash", 0, "OK: RTE", ""},
          {"run_time_error/wrong", "wrong", 0, "got WA",
           "ends WA (on data/secret/full/01.in), 0 of 100: a scoring package wants it in "
           "wrong_answer/"},
      });
}

LINUX_TEST(JudgePackage, HoldsEachProgramOfAFourGroupPlanToWhatKattisCheckerFinds,
           "runs shell scripts") {
  expect_checker_findings(
      kFourGroupPlan,
      {
          {"accepted/right", "right", 0, "OK: AC (100)", ""},
          // Spins from four cubes: big and four TLE, one and three AC.
          {"partially_accepted/slow_from_four", "slow-from-four", 0, "OK: AC (30)", ""},
          // WA from three cubes where m >= 1: the sample (3 1), three, four
          // and big; only one is AC.
          {"partially_accepted/wrong_from_three", "wrong-from-three", 0, "OK: AC (10)", ""},
          {"wrong_answer/wrong", "wrong", 0, "OK: WA", ""},
          {"wrong_answer/wrong_from_three", "wrong-from-three", 0, "got AC (10)",
           "earns 10 of 100: a scoring package wants it in partially_accepted/"},
          // big comes first: its RE is the first error of secret.
          {"wrong_answer/crash", "crash", 0, "got RTE",
           "ends RE (on data/secret/big/01.in), 0 of 100: a scoring package wants it in "
           "run_time_error/"},
          {"time_limit_exceeded/spin", "spin", 0, "OK: TLE", ""},
          {"time_limit_exceeded/slow_from_four", "slow-from-four", 0, "got AC (30)",
           "earns 30 of 100: a scoring package wants it in partially_accepted/"},
          {"run_time_error/crash", "crash", 0, "OK: RTE", ""},
          // Over the memory limit: MLE here, RTE to the checker.
          {"run_time_error/memory", "memory", 0, "OK: RTE", ""},
          {"run_time_error/spin", "spin", 0, "got TLE",
           "ends TLE (on data/secret/big/01.in), 0 of 100: a scoring package wants it in "
           "time_limit_exceeded/"},
      });
}

// --first-failure leaves a folder at its first failure where its on_reject
// is break, and goes on where it is continue.
LINUX_TEST(JudgePackage, StopsAtAFailureWhereTheFolderBreaksAndGoesOnWhereItContinues,
           "runs shell scripts") {
  scratch_dir dir;
  dir.write("scoring.toml", kReadmePlan);
  // Pass-fail: no points, one group in data/secret/ itself.
  dir.write("pass-fail.toml", "name = \"cubewalk\"\nseed = 3\n[[group]]\nname = \"sample\"\n"
                              "cases = [[3, 0], [20, 5]]\n[[group]]\nname = \"all\"\n"
                              "cases = [[5, 2], [10, -1], [1009, 0]]\n");
  for (const char* plan : {"scoring", "pass-fail"}) {
    const run_result made = run_cubecases(
        dir.path(), {{"--plan", std::string(plan) + ".toml", "-C", plan}});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  // Wrong on the sample of 20 cubes and on every case of more than 10.
  const std::string small_only = write_program(
      dir, {"submissions/partially_accepted/small_only", "right", 10, "", ""});
  const std::string wrong = write_program(
      dir, {"submissions/wrong_answer/small_only", "right", 10, "", ""});
  struct row {
    const char* plan;
    std::string program;
    const char* summary;  // in its summary line
  };
  const row rows[] = {
      // The samples and secret continue: only full's second case is not run.
      {"scoring", small_only, "AC 23/26, score 30/100, 1 case not run (on_reject: break)"},
      // Every folder breaks: nothing after the failing sample runs.
      {"pass-fail", wrong, "AC 1/5, 3 cases not run (on_reject: break)"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.plan);
    const run_result judged = run_cubecases(
        dir.path() + "/" + each.plan,
        {{"--judge", "--first-failure", "--time-limit", "1", each.program}});
    EXPECT_EQ(judged.exit_code, 0) << judged.out << judged.err;
    EXPECT_TRUE(contains(judged.out, each.program + ": WA (first on data/sample/02.in), " +
                                         each.summary))
        << judged.out;
  }
}

}  // namespace
}  // namespace cubecases
