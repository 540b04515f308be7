// End-to-end tests of --judge on the packages --plan writes, against what
// Kattis' own checker (problemtools' verifyproblem) finds of the same
// programs: the checker's findings are held here as fixed expectations,
// as tests/kattis_expectations_check.sh prints them where the checker is
// at hand.  The programs are shell scripts around the judged program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_support.h"
#include "plan_fixtures.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::four_group_plan;
using testing::readme_plan;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// The plans: the README's (plan_fixtures.h: sample of 3 and 20 cubes,
// small of 30 points of 1 to 10 cubes, full of 70, every case of it above
// 10 cubes: 1009, 1009, 29, 30 and the drawn 173, 486 and 562), and one of
// four groups whose folders sort otherwise than the plan lists them: the
// judges run big, four, one, three.

// A program of a package, and what Kattis' checker found of it.
struct package_program {
  const char* path;     // under submissions/
  const char* mode;     // of the judged program
  int most_cubes;       // above it: 0 for "answers 0", -N for "spins"; 0 for none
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
  script +=
      "{ echo \"$n $m\"; cat; } | '" CUBECASES_TEST_PROGRAM "' " + std::string(program.mode) + "\n";
  std::ofstream(path) << script;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Writes the package of `plan`, judges each program alone on it (stopped
// at its first failure as its package's grader stops) and checks its exit
// status and reason against the checker's finding.
void expect_checker_findings(const std::string& plan,
                             const std::vector<package_program>& programs) {
  scratch_dir dir;
  dir.write("problem.toml", plan);
  const run_result made = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "package"}});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  for (const package_program& program : programs) {
    SCOPED_TRACE(std::string(program.path) + ", which the checker finds: " + program.checker);
    const std::string path = write_program(dir, program);
    const run_result judged = run_cubecases(
        dir.path() + "/package", {{"--judge", "--first-failure", "--time-limit", "1", path}});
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
      readme_plan(),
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
      four_group_plan(),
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

// A 2025-09 package holds its programs to the format's own rules: the
// default folders' permitted and required verdicts, and those of its
// submissions.yaml, each case named as the format's globs name it.  The
// reasons are worked out by hand from the README's plan: the samples have
// 3 and 20 cubes, small 1 to 10, full 29 to 1009; a program "right" up to 10
// cubes is wrong or spins from sample/02 on.
LINUX_TEST(JudgePackage, HoldsEachProgramOfA2025PackageToTheFormatsRules, "runs shell scripts") {
  scratch_dir dir;
  dir.write("problem.toml", readme_plan());
  const run_result made = run_cubecases(
      dir.path(), {{"--plan", "problem.toml", "--layout", "kattis-2025-09", "-C", "package"}});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  std::filesystem::create_directories(scratch_dir::native(dir.file("package/submissions")));
  dir.write("package/submissions/submissions.yaml",
            "# The partial programs: the points of small alone.\n"
            "partial/*:\n  score: 30\n  secret/small:\n    permitted: [AC]\n"
            "# A slow program may be wrong too; it must still time out.\n"
            "time_limit_exceeded:\n  permitted: [AC, WA, TLE]\n");
  const std::vector<package_program> programs = {
      {"accepted/right", "right", 0, "", ""},
      {"accepted/small_only", "right", 10, "",
       "case sample/02 is WA, which accepted/ does not permit (permitted: AC)"},
      {"wrong_answer/small_only", "right", 10, "", ""},
      {"wrong_answer/spin_full", "right", -10, "",
       "case sample/02 is TLE, which wrong_answer/ does not permit (permitted: AC, WA)"},
      {"time_limit_exceeded/spin_full", "right", -10, "", ""},
      {"time_limit_exceeded/small_only", "right", 10, "",
       "no case is TLE, which submissions.yaml's `time_limit_exceeded` requires of one"},
      {"run_time_error/crash", "crash", 0, "", ""},
      {"brute_force/crash", "crash", 0, "", ""},
      {"rejected/right", "right", 0, "",
       "no case is WA, TLE or RTE, which rejected/ requires of one"},
      {"partial/small_only", "right", 10, "", ""},
      {"partial/wrong", "wrong", 0, "",
       "case secret/small/01 is WA, which submissions.yaml's `partial/*` for secret/small does "
       "not permit (permitted: AC)"},
  };
  for (const package_program& program : programs) {
    SCOPED_TRACE(program.path);
    const std::string under = std::string("package/submissions/") + program.path;
    const std::string path = write_program(dir, {under.c_str(), program.mode, program.most_cubes,
                                                 program.checker, program.why});
    const run_result judged =
        run_cubecases(dir.path() + "/package", {{"--judge", "--time-limit", "1", path}});
    const bool expected = std::string(program.why).empty();
    EXPECT_EQ(judged.exit_code, expected ? 0 : 1) << judged.out << judged.err;
    if (!expected) {
      EXPECT_TRUE(contains(judged.out, path + ": does not meet its expectation: " + program.why))
          << judged.out;
    }
  }
  // A key the format does not know ends the run before any program runs.
  dir.write("package/submissions/submissions.yaml", "accepted:\n  permited: [AC]\n");
  const run_result refused =
      run_cubecases(dir.path() + "/package", {{"--judge", "--time-limit", "1",
                                               dir.file("package/submissions/accepted/right")}});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(contains(refused.err, "cubecases: submissions/submissions.yaml: line 2: `accepted`: "
                                    "unknown key permited"))
      << refused.err;
  EXPECT_EQ(refused.out, "");
}

// --first-failure leaves a folder at its first failure where its on_reject
// is break, and goes on where it is continue.
LINUX_TEST(JudgePackage, StopsAtAFailureWhereTheFolderBreaksAndGoesOnWhereItContinues,
           "runs shell scripts") {
  scratch_dir dir;
  dir.write("scoring.toml", readme_plan());
  // Pass-fail: no points, one group in data/secret/ itself.
  dir.write("pass-fail.toml", "name = \"cubewalk\"\nseed = 3\n[[group]]\nname = \"sample\"\n"
                              "cases = [[3, 0], [20, 5]]\n[[group]]\nname = \"all\"\n"
                              "cases = [[5, 2], [10, -1], [1009, 0]]\n");
  for (const char* plan : {"scoring", "pass-fail"}) {
    const run_result made =
        run_cubecases(dir.path(), {{"--plan", std::string(plan) + ".toml", "-C", plan}});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  // Wrong on the sample of 20 cubes and on every case of more than 10.
  const std::string small_only =
      write_program(dir, {"submissions/partially_accepted/small_only", "right", 10, "", ""});
  const std::string wrong =
      write_program(dir, {"submissions/wrong_answer/small_only", "right", 10, "", ""});
  struct row {
    const char* plan;
    std::string program;
    const char* summary;  // in its summary line
  };
  const row rows[] = {
      // The samples and secret continue: full's cases after its first are not run.
      {"scoring", small_only, "AC 23/31, score 30/100, 6 cases not run (on_reject: break)"},
      // Every folder breaks: nothing after the failing sample runs.
      {"pass-fail", wrong, "AC 1/5, 3 cases not run (on_reject: break)"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.plan);
    const run_result judged =
        run_cubecases(dir.path() + "/" + each.plan,
                      {{"--judge", "--first-failure", "--time-limit", "1", each.program}});
    EXPECT_EQ(judged.exit_code, 0) << judged.out << judged.err;
    EXPECT_TRUE(
        contains(judged.out, each.program + ": WA (first on data/sample/02.in), " + each.summary))
        << judged.out;
  }
}

// --memory-limit holds the programs to its limit, above or below the
// plan's; without it the plan's holds.
LINUX_TEST(JudgePackage, HoldsTheProgramsToTheMemoryLimitGivenOverThePlans, "runs shell scripts") {
  scratch_dir dir;
  dir.write("problem.toml", "name = \"cubewalk\"\nseed = 3\nmemory_limit_mb = 64\n"
                            "[[group]]\nname = \"sample\"\ncases = [[3, 0]]\n[[group]]\n"
                            "name = \"all\"\ncases = [[5, 2], [10, -1]]\n");
  const run_result made = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "package"}});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // 100 MB taken in one go, then the right answer.
  const std::string burst = write_program(dir, {"submissions/accepted/burst", "burst", 0, "", ""});
  struct row {
    std::vector<std::string> options;
    int limit_mb;         // the report's
    const char* verdict;  // of every case
  };
  const row rows[] = {
      {{}, 64, "MLE"},
      {{"--memory-limit", "1024"}, 1024, "AC"},
      {{"--memory-limit", "32"}, 32, "MLE"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.options.empty() ? "the plan's" : each.options[1]);
    // Every case, not only as far as the package's grader goes.
    std::vector<std::string> args = {"--judge", "--all-cases", "--time-limit",
                                     "60",      "--report",    dir.file("report.json")};
    args.insert(args.end(), each.options.begin(), each.options.end());
    args.push_back(burst);
    const run_result judged = run_cubecases(dir.path() + "/package", {args, ""});
    const nlohmann::json report = nlohmann::json::parse(dir.read("report.json"));
    EXPECT_EQ(report["memory_limit_mb"], each.limit_mb) << judged.out << judged.err;
    ASSERT_EQ(report["programs"].size(), 1u);
    ASSERT_EQ(report["programs"][0]["cases"].size(), 3u);
    for (const nlohmann::json& run : report["programs"][0]["cases"]) {
      EXPECT_EQ(run["verdict"], each.verdict) << run;
    }
  }
  // A limit the setter changed in problem.yaml is the judges' limit, and
  // so the judge's, over what the plan said.
  std::string problem = dir.read("package/problem.yaml");
  const std::size_t at = problem.find("  memory: 64\n");
  ASSERT_NE(at, std::string::npos) << problem;
  problem.replace(at, 13, "  memory: 256\n");
  dir.write("package/problem.yaml", problem);
  const run_result judged = run_cubecases(
      dir.path() + "/package",
      {{"--judge", "--time-limit", "60", "--report", dir.file("report.json"), burst}, ""});
  EXPECT_EQ(judged.exit_code, 0) << judged.out << judged.err;
  EXPECT_EQ(nlohmann::json::parse(dir.read("report.json"))["memory_limit_mb"], 256);
  // One no judge could keep is refused before anything runs.
  problem.replace(at, 14, "  memory: 0\n");
  dir.write("package/problem.yaml", problem);
  const run_result refused = run_cubecases(dir.path() + "/package", {{"--judge", burst}, ""});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "cubecases: the package's memory limit: 0 MB is not from 1 to 1048576\n");
}

// ---- The package as it lies on disk --------------------------------------------

// Writes the package of the README's plan in `dir`/package and returns its
// path.
std::string readme_package(const scratch_dir& dir) {
  dir.write("problem.toml", readme_plan());
  const run_result made = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "package"}});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  return dir.path() + "/package";
}

// Replaces `from` by `to` in the file `name` of `dir`, which must hold it.
void edit_file(const scratch_dir& dir, const std::string& name, const std::string& from,
               const std::string& to) {
  std::string text = dir.read(name);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << name << " holds no " << from;
  dir.write(name, text.replace(at, from.size(), to));
}

// The time limit a package gives is the one the judges use, whichever file
// holds it, and the one --write-time-limit writes is read back by the next
// --judge: an accepted program taking 1.2 s on full is AC under the limit
// found from it and TLE under the package's 1 s; --time-limit overrides it.
LINUX_TEST(JudgePackage, JudgesAtTheTimeLimitThePackageGives, "runs shell scripts") {
  struct row {
    const char* format;  // what goes before problem.yaml, empty for the legacy format
    const char* file;    // where --write-time-limit records the limit
  };
  const row rows[] = {{"", ".timelimit"}, {"problem_format_version: 2023-07\n", "problem.yaml"}};
  for (const row& each : rows) {
    SCOPED_TRACE(each.file);
    scratch_dir dir;
    const std::string package = readme_package(dir);
    dir.write("package/problem.yaml", each.format + dir.read("package/problem.yaml"));
    const std::string right =
        write_program(dir, {"submissions/accepted/right", "right", 0, "", ""});
    const std::string slow =
        write_program(dir, {"submissions/accepted/slow", "cpu-from-1000", 0, "", ""});
    const run_result found = run_cubecases(package, {{"--judge", slow}});
    EXPECT_EQ(found.exit_code, 0) << found.out << found.err;
    const run_result written = run_cubecases(package, {{"--judge", "--write-time-limit", right}});
    ASSERT_EQ(written.exit_code, 0) << written.out << written.err;
    EXPECT_TRUE(contains(written.out, std::string("time limit 1 s written to ") + each.file))
        << written.out;
    const run_result judged = run_cubecases(package, {{"--judge", "--report", "../r.json", slow}});
    EXPECT_EQ(judged.exit_code, 1) << judged.out << judged.err;
    EXPECT_TRUE(contains(judged.out, slow + ": TLE (first on data/secret/full/01.in)"))
        << judged.out;
    EXPECT_TRUE(contains(dir.read("r.json"), "\"source\": \"package\"")) << dir.read("r.json");
    const run_result fast = run_cubecases(package, {{"--judge", right}});
    EXPECT_TRUE(contains(fast.out,
                         std::string("time limit 1 s (from the package's ") + each.file + ") is "))
        << fast.out;
    const run_result given = run_cubecases(package, {{"--judge", "--time-limit", "5", slow}});
    EXPECT_EQ(given.exit_code, 0) << given.out << given.err;
  }
}

// Every .in under data/ is judged, as the judges judge it, against its .ans:
// a case a setter adds by hand to full, after full's own by name.
LINUX_TEST(JudgePackage, JudgesACaseAddedByHandAgainstItsAnswer, "runs shell scripts") {
  struct row {
    const char* answer;  // hand.ans: "right", "wrong" or none
    int exit_code;
    bool failed;        // ended with an error on standard error, before any run
    const char* shown;  // in standard error then, else in standard output
  };
  const row rows[] = {
      {"right", 0, false, ": AC 32/32, score 100/100"},
      {"wrong", 1, false, ": WA (first on data/secret/full/hand.in), AC 31/32, score 30/100"},
      {"", 1, true, "cubecases: data/secret/full/hand.in: data/secret/full/hand.ans is missing"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.answer);
    scratch_dir dir;
    const std::string package = readme_package(dir);
    const std::string right =
        write_program(dir, {"submissions/accepted/right", "right", 0, "", ""});
    // A copy of small's first case: its answer file holds the right answer.
    dir.write("package/data/secret/full/hand.in", dir.read("package/data/secret/small/01.in"));
    std::string answer = dir.read("package/data/secret/small/01.ans");
    answer = answer.substr(0, answer.find('\n'));
    if (std::string(each.answer) == "wrong") answer = answer == "0" ? "1" : answer + "0";
    if (each.answer[0] != '\0') dir.write("package/data/secret/full/hand.ans", answer + "\n");
    const run_result judged = run_cubecases(package, {{"--judge", "--time-limit", "5", right}});
    EXPECT_EQ(judged.exit_code, each.exit_code) << judged.out << judged.err;
    const std::string& shown = each.failed ? judged.err : judged.out;
    const std::string expected = each.failed ? each.shown : right + each.shown;
    if (each.failed) {
      EXPECT_EQ(judged.out, "");
    }
    EXPECT_TRUE(contains(shown, expected)) << shown;
  }
}

// The grading is the package's testdata.yaml files as a setter left them:
// a hand edit of on_reject or grader_flags changes what runs and the
// verdict as it changes them on the judge.
LINUX_TEST(JudgePackage, GradesByTheTestdataFilesAsASetterEditedThem, "runs shell scripts") {
  struct row {
    const char* file;  // under data/, empty for none
    const char* from;
    const char* to;
    const char* summary;  // after "WA (first on data/sample/02.in), "
    const char* groups;   // the end of its groups line
  };
  const row rows[] = {
      {"", "", "", "AC 23/31, score 30/100, 6 cases not run (on_reject: break), slowest",
       "; graded AC 30/100"},
      // full goes on after its first failure: its other cases run.
      {"secret/full/testdata.yaml", "on_reject: break", "on_reject: continue",
       "AC 23/31, score 30/100, slowest", "; graded AC 30/100"},
      // secret is no longer AC when one of its groups is: its first error.
      {"secret/testdata.yaml", "first_error accept_if_any_accepted", "first_error",
       "AC 23/31, score 30/100, 6 cases not run (on_reject: break), slowest", "; graded WA 30/100"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.file);
    scratch_dir dir;
    const std::string package = readme_package(dir);
    // Wrong on the sample of 20 cubes and on every case of more than 10.
    const std::string small_only =
        write_program(dir, {"submissions/partially_accepted/small_only", "right", 10, "", ""});
    if (each.file[0] != '\0') {
      edit_file(dir, std::string("package/data/") + each.file, each.from, each.to);
    }
    const run_result judged =
        run_cubecases(package, {{"--judge", "--time-limit", "1", small_only}});
    EXPECT_TRUE(
        contains(judged.out, small_only + ": WA (first on data/sample/02.in), " + each.summary))
        << judged.out;
    const std::size_t groups = judged.out.find("  groups: ");
    ASSERT_NE(groups, std::string::npos) << judged.out;
    const std::string line = judged.out.substr(groups, judged.out.find('\n', groups) - groups);
    EXPECT_TRUE(line.size() >= std::string(each.groups).size() &&
                line.compare(line.size() - std::string(each.groups).size(), std::string::npos,
                             each.groups) == 0)
        << line;
  }
}

// By default --judge runs a package's folders as far as the judges do, and
// --all-cases runs every case; the report counts the cases not run.
LINUX_TEST(JudgePackage, StopsWhereTheJudgesStopUnlessAllCasesIsGiven, "runs shell scripts") {
  scratch_dir dir;
  const std::string package = readme_package(dir);
  const std::string small_only =
      write_program(dir, {"submissions/partially_accepted/small_only", "right", 10, "", ""});
  struct row {
    std::vector<std::string> options;
    const char* summary;  // after "WA (first on data/sample/02.in), "
    int not_run;          // the report's cases_not_run
  };
  const row rows[] = {
      {{}, "AC 23/31, score 30/100, 6 cases not run (on_reject: break), slowest", 6},
      {{"--first-failure"},
       "AC 23/31, score 30/100, 6 cases not run (on_reject: break), slowest",
       6},
      {{"--all-cases"}, "AC 23/31, score 30/100, slowest", 0},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.options.empty() ? "default" : each.options[0]);
    std::vector<std::string> arguments = {"--judge", "--time-limit", "1", "--report", "../r.json"};
    arguments.insert(arguments.end(), each.options.begin(), each.options.end());
    arguments.push_back(small_only);
    const run_result judged = run_cubecases(package, {arguments});
    EXPECT_EQ(judged.exit_code, 0) << judged.out << judged.err;
    EXPECT_TRUE(
        contains(judged.out, small_only + ": WA (first on data/sample/02.in), " + each.summary))
        << judged.out;
    EXPECT_TRUE(contains(dir.read("r.json"), "\"cases_not_run\": " + std::to_string(each.not_run)))
        << dir.read("r.json");
  }
  const run_result both =
      run_cubecases(package, {{"--judge", "--all-cases", "--first-failure", small_only}});
  // A usage error, found before anything runs.
  EXPECT_EQ(both.exit_code, 2) << both.out;
  EXPECT_EQ(both.out, "");
  EXPECT_TRUE(contains(both.err,
                       "cubecases: --all-cases and --first-failure cannot be combined: one runs "
                       "every case, the other stops at the first failure\n"))
      << both.err;
}

}  // namespace
}  // namespace cubecases
