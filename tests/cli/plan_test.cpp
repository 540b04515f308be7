// End-to-end tests of --plan: a whole problem from its plan, in each
// layout, checked, regenerated, and written around a setter's own files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "verify_output.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// The README's example plan: 2 samples, 22 small cases (20 drawn), 2 full.
const char kPlan[] = R"(name = "cubewalk"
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

// Every file below `root` of `dir`, relative to it, with its bytes.
std::map<std::string, std::string> files_below(const scratch_dir& dir, const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path base = scratch_dir::native(dir.file(root));
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), base).generic_u8string();
    files[name] = dir.read(root + "/" + name);
  }
  return files;
}

std::set<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

// "01", "02", ... as a layout pads case numbers within a folder.
std::string two_digits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// The case files of the example's groups (2, 22, 2 cases) in `layout`.
std::set<std::string> example_case_files(const std::string& layout) {
  const std::vector<std::pair<std::string, int>> groups = {
      {"sample", 2}, {"small", 22}, {"full", 2}};
  std::set<std::string> names;
  int global = 0;
  for (const auto& [group, count] : groups) {
    for (int number = 1; number <= count; ++number, ++global) {
      const std::string folder = layout == "kattis"
                                     ? (group == "sample" ? "data/sample/" : "data/secret/" + group + "/")
                                     : group + "/";
      if (layout == "kattis") {
        names.insert(folder + two_digits(number) + ".in");
        names.insert(folder + two_digits(number) + ".ans");
      } else if (layout == "polygon") {
        names.insert(folder + two_digits(number));
        names.insert(folder + two_digits(number) + ".a");
      } else if (layout == "dot") {
        names.insert(folder + "." + std::to_string(number) + ".in");
        names.insert(folder + "." + std::to_string(number) + ".out");
      } else {
        names.insert("input/input" + std::to_string(global) + ".txt");
        names.insert("output/output" + std::to_string(global) + ".txt");
      }
    }
  }
  return names;
}

TEST(Plan, WritesEachLayoutsTreeThatVerifyAndFromAccept) {
  const std::map<std::string, std::set<std::string>> extras = {
      {"kattis",
       {"problem.yaml", "data/testdata.yaml", "data/secret/testdata.yaml",
        "data/sample/testdata.yaml", "data/secret/small/testdata.yaml",
        "data/secret/full/testdata.yaml", "input_validators/cubecases/validator.cpp",
        "problem_statement/problem.en.tex"}},
      {"cms", {"task.yaml", "gen/GEN"}},
      {"dot", {}},
      {"polygon", {}},
  };
  for (const auto& [layout, package_files] : extras) {
    SCOPED_TRACE(layout);
    scratch_dir dir;
    dir.write("problem.toml", kPlan);
    const run_result run =
        run_cubecases(dir.path(), {{"--plan", "problem.toml", "--layout", layout, "-C", "cubewalk"}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::set<std::string> expected = example_case_files(layout);
    expected.insert("cubecases.json");
    expected.insert(package_files.begin(), package_files.end());
    const std::map<std::string, std::string> written = files_below(dir, "cubewalk");
    EXPECT_EQ(names_of(written), expected);

    const run_result verified = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
    EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
    EXPECT_EQ(without_strength(verified.out), "26 cases checked, all sound\n");

    // The manifest alone makes the same package again, byte for byte.
    const run_result again = run_cubecases(
        dir.path(), {{"--from", "../cubewalk/cubecases.json", "-C", "again"}});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(files_below(dir, "again"), written);
  }
}

TEST(Plan, PutsTheListedCasesInTheirGroupsAndTheBoundsAndPointsBesideThem) {
  scratch_dir dir;
  dir.write("problem.toml", kPlan);
  const run_result run = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto first_line = [&](const std::string& name) {
    return lines_of(dir.read("cubewalk/" + name)).at(0);
  };
  EXPECT_EQ(first_line("data/sample/01.in"), "3 0");
  EXPECT_EQ(first_line("data/sample/02.in"), "20 5");
  EXPECT_EQ(first_line("data/secret/small/01.in"), "5 2");
  EXPECT_EQ(first_line("data/secret/small/02.in"), "10 -1");
  EXPECT_EQ(first_line("data/secret/full/01.in"), "1009 505");
  for (int number = 3; number <= 22; ++number) {
    int n = 0;
    int m = 0;
    ASSERT_EQ(std::sscanf(first_line("data/secret/small/" + two_digits(number) + ".in").c_str(),
                          "%d %d", &n, &m),
              2);
    EXPECT_TRUE(n >= 1 && n <= 10 && m >= -1 && m <= 11) << n << " " << m;
  }
  EXPECT_EQ(dir.read("cubewalk/data/secret/small/testdata.yaml"),
            "# Written by cubecases from the problem's plan.\n"
            "on_reject: break\naccept_score: 30\nrange: 0 30\ngrader_flags: min\n"
            "input_validator_flags: n_min=1 n_max=10\n");
  EXPECT_EQ(dir.read("cubewalk/data/testdata.yaml"),
            "# Written by cubecases from the problem's plan.\n"
            "on_reject: continue\nrange: 0 100\ngrader_flags: ignore_sample\n");
  EXPECT_TRUE(contains(dir.read("cubewalk/problem.yaml"), "type: scoring\nname: \"Cube walk\"\n"));
  EXPECT_TRUE(contains(dir.read("cubewalk/problem_statement/problem.en.tex"),
                       "\\problemname{Cube walk}"));
}

TEST(Plan, LeavesTheSettersOwnFilesAsTheyAre) {
  scratch_dir dir;
  dir.write("problem.toml", kPlan);
  std::filesystem::create_directories(scratch_dir::native(dir.file("cubewalk/submissions/accepted")));
  std::filesystem::create_directories(scratch_dir::native(dir.file("cubewalk/problem_statement")));
  std::filesystem::create_directories(scratch_dir::native(dir.file("cubewalk/input_validators/mine")));
  dir.write("cubewalk/submissions/accepted/a.py", "print(0)\n");
  dir.write("cubewalk/problem_statement/problem.sv.tex", "\\problemname{Kubvandring}\n");
  dir.write("cubewalk/input_validators/mine/check.cpp", "int main() { return 42; }\n");
  const run_result first = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // What the setter adds to problem.yaml stays when the package is written
  // again, from the plan or from the manifest.
  dir.write("cubewalk/problem.yaml",
            dir.read("cubewalk/problem.yaml") + "license: cc by-sa\nuuid: 1234\n");
  const run_result again = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  const run_result from = run_cubecases(dir.file("cubewalk"), {{"--from", "cubecases.json"}});
  ASSERT_EQ(from.exit_code, 0) << from.err;
  EXPECT_TRUE(contains(dir.read("cubewalk/problem.yaml"),
                       "name: \"Cube walk\"\nlimits:\n  memory: 1024\ngrading:\n"
                       "  show_test_data_groups: true\nlicense: cc by-sa\nuuid: 1234\n"))
      << dir.read("cubewalk/problem.yaml");
  EXPECT_EQ(dir.read("cubewalk/submissions/accepted/a.py"), "print(0)\n");
  EXPECT_EQ(dir.read("cubewalk/problem_statement/problem.sv.tex"), "\\problemname{Kubvandring}\n");
  EXPECT_EQ(dir.read("cubewalk/input_validators/mine/check.cpp"), "int main() { return 42; }\n");
  // A statement in any language is the setter's: no English one is added.
  EXPECT_FALSE(dir.exists("cubewalk/problem_statement/problem.en.tex"));
}

TEST(Plan, VerifyNamesAGroupFolderThePlanNoLongerHas) {
  scratch_dir dir;
  dir.write("problem.toml", kPlan);
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}}).exit_code, 0);
  // The group "full" renamed: its old folder would still be judged.
  std::string renamed = kPlan;
  renamed.replace(renamed.find("\"full\""), 6, "\"big\"");
  dir.write("problem.toml", renamed);
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}}).exit_code, 0);
  const run_result verified = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
  EXPECT_EQ(verified.exit_code, 1);
  EXPECT_TRUE(contains(verified.out + verified.err,
                       "data/secret/full: a folder of no group of this problem"))
      << verified.out << verified.err;
  // Groups named by digits are folders, not misnumbered polygon cases.
  dir.write("digits.toml",
            "name = \"pg\"\nseed = 3\n[[group]]\nname = \"1\"\nrandom = { count = 3 }\n"
            "[[group]]\nname = \"2\"\nrandom = { count = 2 }\n");
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "digits.toml", "--layout", "polygon", "-C", "pg"}})
                .exit_code,
            0);
  const run_result digits = run_cubecases(dir.file("pg"), {{"--verify"}});
  EXPECT_EQ(digits.exit_code, 0) << digits.out << digits.err;
  EXPECT_EQ(without_strength(digits.out), "5 cases checked, all sound\n");
}

TEST(Plan, WritesTheTitleIntoTheStatementAsText) {
  scratch_dir dir;
  dir.write("problem.toml", "name = \"t\"\ntitle = 'A_b & {c} 100% $x$ \\ ~^#'\n"
                            "[[group]]\nname = \"all\"\ncases = [[1, 0]]\n");
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "t"}}).exit_code, 0);
  EXPECT_EQ(lines_of(dir.read("t/problem_statement/problem.en.tex")).at(0),
            "\\problemname{A\\_b \\& \\{c\\} 100\\% \\$x\\$ \\textbackslash{} "
            "\\textasciitilde{}\\textasciicircum{}\\#}");
}

TEST(Plan, RefusesAFaultyPlanBeforeItWritesAnything) {
  struct row {
    std::vector<std::string> args;
    std::string plan;
    std::string message;
  };
  const std::string bad_case = std::string(kPlan).replace(std::string(kPlan).find("[5, 2]"), 6, "[12, 2]");
  const std::string ninety = std::string(kPlan).replace(std::string(kPlan).find("70"), 2, "60");
  const std::vector<row> rows = {
      {{"--plan", "problem.toml", "-C", "out"}, bad_case,
       "cubecases: problem.toml:13:11: group \"small\": cases[1]: n = 12 is outside the group's "
       "n = [1, 10]\n"},
      {{"--plan", "problem.toml", "--layout", "cms", "-C", "out"}, ninety,
       "cubecases: problem.toml: the groups' points sum to 90; cms takes a problem only when they "
       "sum to 100\n"},
      // The system's reason follows, in its own words.
      {{"--plan", "missing.toml", "-C", "out"}, kPlan, "cubecases: missing.toml: "},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.message);
    scratch_dir dir;
    dir.write("problem.toml", each.plan);
    const run_result run = run_cubecases(dir.path(), {each.args});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.substr(0, each.message.size()), each.message);
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_FALSE(dir.exists("out"));
  }
  scratch_dir dir;
  dir.write("problem.toml", kPlan);
  const run_result run = run_cubecases(dir.path(), {{"--plan", "problem.toml", "--no-manifest"}});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(contains(run.err, "--no-manifest does not apply to --plan")) << run.err;
}

}  // namespace
}  // namespace cubecases
