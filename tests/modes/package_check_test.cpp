// --verify on a problem's package: the files around the cases checked
// against the manifest, cases a setter added, and a rewrite of the package
// from another plan stopped at each of its steps.

#include "package_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "environment_override.h"
#include "fail_each_step.h"
#include "fake_file_system.h"
#include "generate.h"
#include "process.h"
#include "scratch_dir.h"
#include "verify.h"
#include "verify_output.h"

namespace cubecases {
namespace {

using testing::fake_file_system;
using testing::fake_options;
using testing::inside;
using testing::scratch_dir;

// Points in two groups: small takes n up to 10.
const char kScoringPlan[] = R"(name = "cubewalk"
seed = 7

[[group]]
name = "sample"
cases = [[3, 0]]

[[group]]
name = "small"
points = 30
n = [1, 10]
cases = [[5, 2], [10, -1]]

[[group]]
name = "full"
points = 70
cases = [[19, 5]]
)";

// Pass-fail, one secret group (in data/secret itself).
const char kPassFailPlan[] = R"(name = "cubewalk"
seed = 7

[[group]]
name = "sample"
cases = [[3, 0]]

[[group]]
name = "full"
n = [1, 10]
cases = [[5, 2], [10, 0]]
)";

// Writes the plan `plan_text` into `dir`/problem in the kattis layout
// through `files`; "" when it succeeds, else the failure's message.
std::string write_plan(const scratch_dir& dir, const std::string& plan_text, file_system& files,
                       set_layout layout = set_layout::kattis) {
  // The plan file is replaced at each call, while `dir`/problem is left as it stands. A second
  // call with another plan is therefore a rewrite over the first package, which the tests below
  // build on.
  dir.write("plan.toml", plan_text);
  // The plan and the target are named relative to `dir`, so the current directory has to change
  // before generate_set runs.
  inside here(dir.path());
  generate_source source;
  source.plan = "plan.toml";
  source.directory = "problem";
  generate_settings settings;
  settings.layout = layout;
  settings.version = "0.0-test";
  try {
    generate_set(source, settings, files);
  } catch (const failure& error) {
    // A failure comes back as text so that the tests which make a step fail can go on and look at
    // what was left on disk. Other exceptions are not caught here.
    return error.what();
  }
  return "";
}

std::string write_plan(const scratch_dir& dir, const std::string& plan_text) {
  // A new file system object for each call, with no step made to fail. The files end up in `dir`
  // on disk, where the tests read them back.
  fake_file_system files(fake_options::on_disk(true));
  return write_plan(dir, plan_text, files);
}

struct verified {
  // Stays false when verification throws, so a failure can never pass for a sound package.
  bool sound = false;
  std::string report;
};

// What --verify prints for `dir`/problem.
verified verify_problem(const scratch_dir& dir) {
  // The report is written outside the problem, so that it cannot be taken for a file of the
  // package under check.
  scratch_dir report_dir;
  verified result;
  std::FILE* out = std::fopen(report_dir.file("report").c_str(), "w+b");
  if (out == nullptr) return {false, "cannot open the report file"};
  {
    inside here(dir.file("problem"));
    fake_file_system files(fake_options::on_disk(true));
    try {
      result.sound = verify_current_directory(verify_settings{1, std::nullopt}, files, out);
    } catch (const failure& error) {
      // The message is put ahead of anything printed before the failure, since the report file is
      // appended below. The prefix tells a thrown failure from a reported fault.
      result.report = std::string("failure: ") + error.what() + "\n";
    }
  }
  // Has to come before the read below, as buffered text reaches the file only when it is flushed.
  std::fclose(out);
  // The strength of the set and the bounds its cases reach have tests of
  // their own.
  result.report += without_strength(report_dir.read("report"));
  return result;
}

// Every regular file under `dir`/problem, with its bytes.
std::map<std::string, std::string> problem_files(const scratch_dir& dir) {
  namespace fs = std::filesystem;
  const fs::path base = scratch_dir::native(dir.file("problem"));
  std::map<std::string, std::string> found;
  // A recursive walk of a folder that does not exist would throw; an absent problem counts as one
  // with no files.
  if (!fs::exists(base)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    // Folders are skipped, so an empty one left behind does not show in the map. The rewrite test
    // checks for such folders separately.
    if (!entry.is_regular_file()) continue;
    // Names are relative to the problem and use forward slashes on every platform, so maps from
    // different scratch directories can be compared, and keys such as "problem.yaml" can be
    // written by hand.
    const std::string name = fs::relative(entry.path(), base).generic_u8string();
    found[name] = dir.read("problem/" + name);
  }
  return found;
}

void remove_problem(const scratch_dir& dir) {
  // It is no error if the folder is missing: remove_all then removes nothing. The first run of the
  // interrupted rewrite needs this.
  std::filesystem::remove_all(scratch_dir::native(dir.file("problem")));
}

// Two cubes that each pair 1-6, 2-5 and 3-4, with m = 0: a walk comes back
// after no flip or after both, so each of the six walks has two closed
// sets and the answer is 12.
const char kHandInput[] = "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n";

TEST(VerifyPackage, AFreshPackageIsSound) {
  for (const char* plan : {kScoringPlan, kPassFailPlan}) {
    scratch_dir dir;
    ASSERT_EQ(write_plan(dir, plan), "");
    const verified run = verify_problem(dir);
    EXPECT_TRUE(run.sound) << run.report;
    // Comparing the pointers is enough, as the loop goes over these two arrays themselves. The
    // scoring plan has 1 + 2 + 1 = 4 cases, the pass-fail plan 1 + 2 = 3.
    EXPECT_EQ(run.report, plan == kScoringPlan ? "4 cases checked, all sound\n"
                                               : "3 cases checked, all sound\n");
  }
}

TEST(VerifyPackage, ReportsEachChangeToThePackage) {
  struct row {
    const char* what;
    // Edits a freshly written scoring package. A plain function pointer will do, because none of
    // the lambdas captures anything.
    void (*change)(const scratch_dir&);
    // Null where only `sound` is compared and the wording of the report is left open.
    const char* report;
    bool sound;
  };
  // The reports say "4 cases checked" even where a case was added by hand: the count covers the
  // plan's cases, while a fault in an added case still raises the number of faulty.
  const row rows[] = {
      {"a sound case added by hand",
       [](const scratch_dir& d) {
         d.write("problem/data/secret/full/hand.in", kHandInput);
         d.write("problem/data/secret/full/hand.ans", "12\n");
       },
       "4 cases checked, all sound\n", true},
      {"a case added by hand with a wrong answer",
       [](const scratch_dir& d) {
         d.write("problem/data/secret/full/hand.in", kHandInput);
         d.write("problem/data/secret/full/hand.ans", "13\n");
       },
       "data/secret/full/hand.ans: expected 12, holds 13\n4 cases checked, 1 faulty\n", false},
      {"a case added by hand past its group's bounds",
       [](const scratch_dir& d) {
         // One cube more than small's upper bound of 10. The same input would fit full, whose
         // group sets no bounds of its own.
         std::string input = "11 0\n";
         for (int cube = 0; cube < 11; ++cube) input += "1 2 3 4 5 6\n";
         d.write("problem/data/secret/small/big.in", input);
         d.write("problem/data/secret/small/big.ans", "0\n");
       },
       "data/secret/small/big.in: n = 11, but the group small takes n from 1 to 10\n"
       "4 cases checked, 1 faulty\n",
       false},
      {"a case added by hand that the validator refuses",
       [](const scratch_dir& d) {
         // Two spaces between n and m are the only difference from kHandInput, so the form of the
         // input is refused and not its cubes or its answer.
         d.write("problem/data/secret/full/hand.in", "2  0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");
         d.write("problem/data/secret/full/hand.ans", "12\n");
       },
       nullptr, false},
      {"an answer file alone, and a note among the cases",
       [](const scratch_dir& d) {
         d.write("problem/data/secret/full/lost.ans", "12\n");
         d.write("problem/data/secret/notes.txt", "to do\n");
       },
       "data/secret/full/lost.ans: has no data/secret/full/lost.in beside it\n"
       "data/secret/notes.txt: not a case file (the judges read every file here)\n"
       "4 cases checked, 2 faulty\n",
       false},
      {"the validator's flags edited by hand",
       [](const scratch_dir& d) {
         // Writing the file anew drops four of its keys besides raising n_max from 10 to 20, so
         // one edit gives 4 + 1 = 5 faults.
         d.write("problem/data/secret/small/testdata.yaml",
                 "input_validator_flags: n_min=1 n_max=20\n");
       },
       "data/secret/small/testdata.yaml: on_reject is missing; the plan gives break\n"
       "data/secret/small/testdata.yaml: accept_score is missing; the plan gives 30\n"
       "data/secret/small/testdata.yaml: range is missing; the plan gives 0 30\n"
       "data/secret/small/testdata.yaml: grader_flags is missing; the plan gives min\n"
       "data/secret/small/testdata.yaml: input_validator_flags is n_min=1 n_max=20, but the "
       "plan gives n_min=1 n_max=10\n"
       "4 cases checked, 5 faulty\n",
       false},
      {"the validator deleted",
       [](const scratch_dir& d) {
         std::filesystem::remove_all(scratch_dir::native(d.file("problem/input_validators")));
       },
       "input_validators/cubecases/validator.cpp: missing (cubecases writes it for this plan)\n"
       "4 cases checked, 1 faulty\n",
       false},
      {"the validator changed by the setter",
       [](const scratch_dir& d) {
         const std::string name = "problem/input_validators/cubecases/validator.cpp";
         // One comment line at the end is enough to differ from the written validator. The setter
         // may change it, so this gives a note and the package stays sound; deleting it, in the
         // row above, is a fault.
         d.write(name, d.read(name) + "// tightened by hand\n");
       },
       "note: input_validators/cubecases/validator.cpp is not the validator cubecases writes "
       "(changed by hand?); the judges run it as it is\n"
       "4 cases checked, all sound\n",
       true},
      {"the memory limit edited, a setter's license added",
       [](const scratch_dir& d) {
         std::string text = d.read("problem/problem.yaml");
         // Puts a 9 in front of the digits already there, so that a limit of 1024 would become
         // 91024. The result differs from the plan's limit whatever that is.
         text.replace(text.find("memory: "), std::string("memory: ").size(), "memory: 9");
         d.write("problem/problem.yaml", text + "license: cc by-sa\n");
       },
       nullptr, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    // Each row starts from a package of its own, so that no change carries over into the next
    // report.
    ASSERT_EQ(write_plan(dir, kScoringPlan), "");
    r.change(dir);
    const verified run = verify_problem(dir);
    EXPECT_EQ(run.sound, r.sound) << run.report;
    if (r.report != nullptr) {
      EXPECT_EQ(run.report, r.report);
    }
  }
}

TEST(VerifyPackage, TakesThe2025PackagesInvalidInputsAsItsOwn) {
  struct row {
    const char* what;
    void (*change)(const scratch_dir&);
    const char* report;
  };
  // The count stays at the plan's 1 + 2 = 3 cases in every row: the files in data/invalid_input
  // are checked but not counted as cases.
  const row rows[] = {
      {"as written", [](const scratch_dir&) {}, "3 cases checked, all sound\n"},
      {"an invalid input removed",
       [](const scratch_dir& d) {
         const std::string name = "problem/data/invalid_input/plus_sign.in";
         std::filesystem::remove(scratch_dir::native(d.file(name)));
       },
       "data/invalid_input/plus_sign.in: missing (cubecases writes it for this plan)\n"
       "3 cases checked, 1 faulty\n"},
      {"the bounds of one edited",
       [](const scratch_dir& d) {
         // Writes n_min=2 where the plan gives 3. The file is still well formed, so only a
         // comparison with the plan can find the change.
         d.write("problem/data/invalid_input/n_below_group.yaml",
                 "input_validator_args: [\"n_min=2\"]\n");
       },
       "data/invalid_input/n_below_group.yaml: input_validator_args is n_min=2, but the plan "
       "gives n_min=3\n"
       "3 cases checked, 1 faulty\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    fake_file_system files(fake_options::on_disk(true));
    // This layout is the one that brings the data/invalid_input folder, so the longer form of
    // write_plan is called to choose it.
    ASSERT_EQ(write_plan(dir, kPassFailPlan, files, set_layout::kattis_2025_09), "");
    r.change(dir);
    const verified run = verify_problem(dir);
    EXPECT_EQ(run.report, r.report);
  }
}

TEST(VerifyPackage, RunsTheValidatorOnEachCaseWithItsFoldersFlags) {
  std::string why_not;
  // The validator is C++ source that must be built before it can run; without a compiler the
  // rejections expected below could not appear.
  if (!find_cxx_compiler(why_not)) GTEST_SKIP() << why_not;
  scratch_dir dir;
  ASSERT_EQ(write_plan(dir, kScoringPlan), "");
  // The cases of small have n = 5 and n = 10; full's, n = 19, is held to
  // the flags of its own folder.
  dir.write("problem/data/secret/small/testdata.yaml",
            "on_reject: break\naccept_score: 30\nrange: 0 30\ngrader_flags: min\n"
            "input_validator_flags: n_min=1 n_max=4\n");
  const verified run = verify_problem(dir);
  EXPECT_FALSE(run.sound);
  // Three faults: the edited flags once, then small's two cases, as 5 and 10 are both above the
  // n_max of 4. Full's case with n = 19 is missing from the list, which shows that small's flags
  // are not applied outside its folder.
  EXPECT_EQ(run.report,
            "data/secret/small/testdata.yaml: input_validator_flags is n_min=1 n_max=4, but the "
            "plan gives n_min=1 n_max=10\n"
            "data/secret/small/01.in: the validator rejects it (status 43), with the flags "
            "n_min=1 n_max=4\n"
            "data/secret/small/02.in: the validator rejects it (status 43), with the flags "
            "n_min=1 n_max=4\n"
            "4 cases checked, 3 faulty\n");
}

TEST(VerifyPackage, NamesTheRefusedLineOfAHandAddedCaseAndAnEditedLimit) {
  scratch_dir dir;
  ASSERT_EQ(write_plan(dir, kScoringPlan), "");
  dir.write("problem/data/secret/full/hand.in", "2  0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");
  dir.write("problem/data/secret/full/hand.ans", "12\n");
  const verified run = verify_problem(dir);
  // Only the file and line are looked for, and not the reason that follows, so a new wording of
  // the message does not break the test.
  EXPECT_NE(run.report.find("data/secret/full/hand.in:1: "), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("4 cases checked, 1 faulty\n"), std::string::npos) << run.report;
}

TEST(PlanRewrite, LeavesNothingOfTheEarlierPlanButTheSettersFiles) {
  struct row {
    const char* what;
    const char* first;
    const char* second;
  };
  // Both directions are needed: going to pass-fail, files and folders of the groups must
  // disappear; going to scoring, they must appear.
  const row rows[] = {
      {"scoring, then pass-fail", kScoringPlan, kPassFailPlan},
      {"pass-fail, then scoring", kPassFailPlan, kScoringPlan},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir clean;
    ASSERT_EQ(write_plan(clean, r.second), "");
    // The second plan written into an empty directory is the measure. Once the setter's own files
    // are added to it, a rewrite over the first plan must match it byte for byte.
    std::map<std::string, std::string> expected = problem_files(clean);

    scratch_dir dir;
    ASSERT_EQ(write_plan(dir, r.first), "");
    // The setter's own: a key of problem.yaml, a submission, a statement.
    dir.write("problem/problem.yaml", dir.read("problem/problem.yaml") + "license: cc0\n");
    std::filesystem::create_directories(scratch_dir::native(dir.file("problem/submissions")));
    dir.write("problem/submissions/sol.cpp", "int main() {}\n");
    const std::string statement = "problem/problem_statement/problem.en.tex";
    dir.write(statement, "\\problemname{Mine}\n");
    ASSERT_EQ(write_plan(dir, r.second), "");

    // The setter's key is expected after the keys the second plan writes, just as it was appended
    // to the first plan's file.
    expected["problem.yaml"] += "license: cc0\n";
    expected["submissions/sol.cpp"] = "int main() {}\n";
    // Assigning through the map's index covers both cases: it replaces the text if the clean
    // package has a statement of that name and adds it if not.
    expected["problem_statement/problem.en.tex"] = "\\problemname{Mine}\n";
    EXPECT_EQ(problem_files(dir), expected);
    namespace fs = std::filesystem;
    // The map holds files only, so an emptied folder would go unseen in the comparison above.
    // Whether each folder should exist is read from the clean package: the scoring plan has both,
    // the pass-fail plan keeps its cases in data/secret itself.
    for (const char* folder : {"data/secret/small", "data/secret/full"}) {
      const bool wanted =
          fs::exists(scratch_dir::native(clean.file("problem/" + std::string(folder))));
      EXPECT_EQ(fs::exists(scratch_dir::native(dir.file("problem/" + std::string(folder)))), wanted)
          << folder;
    }
    EXPECT_TRUE(verify_problem(dir).sound) << verify_problem(dir).report;
  }
}

TEST(VerifyPackage, ReportsTheFilesAnEarlierPlanLeft) {
  // The scoring plan's package under the pass-fail plan's cases and
  // manifest: what a rewrite stopped before its package files leaves.
  scratch_dir fresh;
  ASSERT_EQ(write_plan(fresh, kPassFailPlan), "");
  scratch_dir dir;
  ASSERT_EQ(write_plan(dir, kScoringPlan), "");
  namespace fs = std::filesystem;
  // The manifest and the input and answer of each of the three pass-fail cases, seven files in
  // all. Everything else in `dir` still comes from the scoring plan.
  for (const char* name :
       {"cubecases.json", "data/sample/01.in", "data/sample/01.ans", "data/secret/01.in",
        "data/secret/01.ans", "data/secret/02.in", "data/secret/02.ans"}) {
    dir.write(std::string("problem/") + name, fresh.read(std::string("problem/") + name));
  }
  const verified run = verify_problem(dir);
  EXPECT_FALSE(run.sound);
  // The 16 faults are 2 keys in problem.yaml, 4 in the sample's testdata.yaml, 4 in data/secret's,
  // 3 testdata.yaml files too many and 3 cases in folders without a group. data/sample/01.in is
  // not among them, as both plans have that file.
  EXPECT_EQ(
      run.report,
      "problem.yaml: type is not for this plan (left from an earlier one?)\n"
      "problem.yaml: grading is not for this plan (left from an earlier one?)\n"
      "data/sample/testdata.yaml: on_reject is not for this plan (left from an earlier one?)\n"
      "data/sample/testdata.yaml: range is not for this plan (left from an earlier one?)\n"
      "data/sample/testdata.yaml: accept_score is not for this plan (left from an earlier "
      "one?)\n"
      "data/sample/testdata.yaml: grader_flags is not for this plan (left from an earlier "
      "one?)\n"
      "data/secret/testdata.yaml: input_validator_flags is missing; the plan gives n_min=1 "
      "n_max=10\n"
      "data/secret/testdata.yaml: on_reject is not for this plan (left from an earlier one?)\n"
      "data/secret/testdata.yaml: range is not for this plan (left from an earlier one?)\n"
      "data/secret/testdata.yaml: grader_flags is not for this plan (left from an earlier "
      "one?)\n"
      "data/testdata.yaml: not written for this plan (left from an earlier one?)\n"
      "data/secret/full/testdata.yaml: not written for this plan (left from an earlier "
      "one?)\n"
      "data/secret/small/testdata.yaml: not written for this plan (left from an earlier "
      "one?)\n"
      "data/secret/full/01.in: in a folder of no group of this problem\n"
      "data/secret/small/01.in: in a folder of no group of this problem\n"
      "data/secret/small/02.in: in a folder of no group of this problem\n"
      "3 cases checked, 16 faulty\n");
  // The same plan written again: the old plan's keys and the testdata.yaml
  // files cubecases wrote go; the old cases are left for the setter.
  ASSERT_EQ(write_plan(dir, kPassFailPlan), "");
  // Equal to a fresh package to the byte, so the scoring keys, type and grading, are gone and
  // nothing else has changed.
  EXPECT_EQ(dir.read("problem/problem.yaml"), fresh.read("problem/problem.yaml"));
  for (const char* name : {"data/testdata.yaml", "data/secret/full/testdata.yaml",
                           "data/secret/small/testdata.yaml"}) {
    EXPECT_FALSE(dir.exists(std::string("problem/") + name)) << name;
  }
  const verified again = verify_problem(dir);
  // The old cases are still reported until the setter removes them, so a rewrite alone does not
  // make this package sound.
  EXPECT_EQ(again.report, "data/secret/full/01.in: in a folder of no group of this problem\n"
                          "data/secret/small/01.in: in a folder of no group of this problem\n"
                          "data/secret/small/02.in: in a folder of no group of this problem\n"
                          "3 cases checked, 3 faulty\n");
}

TEST(VerifyPackage, AnInterruptedRewriteFromAnotherPlanIsNeverSound) {
  // The validator is not built for each of the many runs of --verify here
  // (CXX names no compiler): its runs have tests of their own.
  const testing::environment_override no_compiler("CXX", "/nonexistent/c++");
  // The package of each plan written whole, for comparison.
  scratch_dir clean;
  ASSERT_EQ(write_plan(clean, kPassFailPlan), "");
  const auto pass_fail_files = problem_files(clean);
  // Clears the folder so that the scoring package is written from nothing and not over the
  // pass-fail one, which could leave files in the comparison.
  remove_problem(clean);
  ASSERT_EQ(write_plan(clean, kScoringPlan), "");
  const auto scoring_files = problem_files(clean);

  scratch_dir dir;
  // Each run starts over: the folder is removed and the scoring package written without faults.
  // Only the second plan goes through `files`, so the steps counted and failed are those of the
  // rewrite alone.
  const auto rewrite = [&](fake_file_system& files) {
    remove_problem(dir);
    if (!write_plan(dir, kScoringPlan).empty()) return std::string("the first plan failed");
    return write_plan(dir, kPassFailPlan, files);
  };
  // A first run without any fault lists the steps the rewrite takes; the same rewrite is then
  // repeated with those steps made to fail.
  const auto no_fault = testing::count_steps(fake_options::on_disk(true), rewrite);
  ASSERT_EQ(no_fault.result, "");
  // With no steps listed, the check below would never run and the test would pass without having
  // tested anything.
  ASSERT_FALSE(no_fault.steps.empty());
  testing::fail_each_step(fake_options::on_disk(true), no_fault.steps, rewrite,
                          [&](const testing::failed_step& failed, const std::string& message) {
                            SCOPED_TRACE(failed.what() + ": " + message);
                            const auto left = problem_files(dir);
                            // Only the package of one plan, whole, is sound: every mix is caught.
                            const bool one_plan = left == scoring_files || left == pass_fail_files;
                            const verified run = verify_problem(dir);
                            // The comparison works both ways: a mix of two plans must not pass as
                            // sound, and a package left whole, because the step failed before
                            // anything changed or after all was written, must not be called
                            // faulty.
                            EXPECT_EQ(run.sound, one_plan) << run.report;
                          });
}

}  // namespace
}  // namespace cubecases
