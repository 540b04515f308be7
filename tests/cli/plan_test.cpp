// End-to-end tests of --plan: a whole problem from its plan, in each
// layout, checked, regenerated, and written around a setter's own files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "judged_programs.h"
#include "plan_fixtures.h"
#include "test_platform.h"
#include "verify_output.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::kWindows;
using testing::lines_of;
using testing::make_judged_program;
using testing::readme_plan;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// Every file below `root` of `dir`, relative to it, with its bytes.
std::map<std::string, std::string> files_below(const scratch_dir& dir, const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path base = scratch_dir::native(dir.file(root));
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (!entry.is_regular_file()) continue;
    // generic_u8string writes '/' between folders on Windows too, so the keys match the names
    // spelled out in the tests. It returns a std::string up to C++17; from C++20 on it is a
    // std::u8string, and this line would not compile.
    const std::string name = fs::relative(entry.path(), base).generic_u8string();
    files[name] = dir.read(root + "/" + name);
  }
  return files;
}

// Drops the bytes, so that a written tree can be compared with a set of expected names.
std::set<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

// "01", "02", ... as a layout pads case numbers within a folder.
std::string two_digits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// The case files of the README's plan's groups (2, 22, 7 cases) in `layout`.
std::set<std::string> example_case_files(const std::string& layout) {
  // The order matters for cms, whose numbers run on from one group to the next: sample gets 0 and
  // 1, small 2 to 23, full 24 to 30.
  const std::vector<std::pair<std::string, int>> groups = {
      {"sample", 2}, {"small", 22}, {"full", 7}};
  std::set<std::string> names;
  int global = 0;
  for (const auto& [group, count] : groups) {
    // number starts again at 1 in each group, while global runs through all 31 cases from 0.
    for (int number = 1; number <= count; ++number, ++global) {
      const bool kattis = layout.rfind("kattis", 0) == 0;  // kattis, kattis-2025-09
      // In the kattis layouts the sample group lies directly below data/, any other group below
      // data/secret/. The remaining layouts that use a folder name it after the group alone.
      const std::string folder =
          kattis ? (group == "sample" ? "data/sample/" : "data/secret/" + group + "/")
                 : group + "/";
      if (kattis) {
        names.insert(folder + two_digits(number) + ".in");
        names.insert(folder + two_digits(number) + ".ans");
      } else if (layout == "polygon") {
        names.insert(folder + two_digits(number));
        names.insert(folder + two_digits(number) + ".a");
      } else if (layout == "dot") {
        names.insert(folder + "." + std::to_string(number) + ".in");
        names.insert(folder + "." + std::to_string(number) + ".out");
      } else {
        // What is left is cms, which puts the cases of all groups into two common folders; folder
        // and number play no part, and global alone keeps the names apart.
        names.insert("input/input" + std::to_string(global) + ".txt");
        names.insert("output/output" + std::to_string(global) + ".txt");
      }
    }
  }
  return names;
}

TEST(Plan, WritesEachLayoutsTreeThatVerifyAndFromAccept) {
  // The files a layout adds to the cases and the manifest. dot and polygon add none, so for them
  // the tree must hold the case files and cubecases.json and nothing else.
  const std::map<std::string, std::set<std::string>> extras = {
      {"kattis",
       {"problem.yaml", "data/testdata.yaml", "data/secret/testdata.yaml",
        "data/sample/testdata.yaml", "data/secret/small/testdata.yaml",
        "data/secret/full/testdata.yaml", "input_validators/cubecases/validator.cpp",
        "problem_statement/problem.en.tex"}},
      {"kattis-2025-09",
       {"problem.yaml", "data/secret/test_group.yaml", "data/sample/test_group.yaml",
        "data/secret/small/test_group.yaml", "data/secret/full/test_group.yaml",
        "input_validators/cubecases/validator.cpp", "statement/problem.en.tex"}},
      {"cms", {"task.yaml", "gen/GEN"}},
      {"dot", {}},
      {"polygon", {}},
  };
  for (const auto& [layout, package_files] : extras) {
    SCOPED_TRACE(layout);
    scratch_dir dir;
    dir.write("problem.toml", readme_plan());
    const run_result run = run_cubecases(
        dir.path(), {{"--plan", "problem.toml", "--layout", layout, "-C", "cubewalk"}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::set<std::string> expected = example_case_files(layout);
    expected.insert("cubecases.json");
    expected.insert(package_files.begin(), package_files.end());
    const std::map<std::string, std::string> written = files_below(dir, "cubewalk");
    // The names in data/invalid_input are not spelled out in the table above. This block counts
    // them, checks the bounds files and then adds what it found to the expected set, so that the
    // comparison of the whole tree still holds.
    if (layout == "kattis-2025-09") {
      // data/invalid_input: the 40 inputs the validator must refuse, and the
      // bounds of the four refused only for a group's bounds.
      const std::string folder = "data/invalid_input/";
      int inputs = 0;
      std::set<std::string> bounds;
      for (const auto& [name, bytes] : written) {
        if (name.rfind(folder, 0) != 0) continue;
        // A suffix test by hand. The size is checked first because size() - 3 is unsigned and
        // would wrap round for a shorter name.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".in") == 0) ++inputs;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".yaml") == 0) bounds.insert(name);
        expected.insert(name);
      }
      EXPECT_EQ(inputs, 40);
      EXPECT_EQ(bounds, (std::set<std::string>{
                            folder + "m_above_group.yaml", folder + "m_below_group.yaml",
                            folder + "n_above_group.yaml", folder + "n_below_group.yaml"}));
      EXPECT_EQ(written.at(folder + "n_below_group.yaml"),
                "# Written by cubecases: the bounds it is refused by.\n"
                "input_validator_args: [\"n_min=3\"]\n");
    }
    // Sets are compared for equality, so a file too many fails just as a missing one does.
    EXPECT_EQ(names_of(written), expected);

    const run_result verified = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
    EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
    // 2 sample, 22 small and 7 full cases make the 31.
    EXPECT_EQ(without_strength(verified.out), "31 cases checked, all sound\n");

    // The manifest alone makes the same package again, byte for byte.
    const run_result again =
        run_cubecases(dir.path(), {{"--from", "../cubewalk/cubecases.json", "-C", "again"}});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    // The manifest's path is given from inside the -C directory, which is why it starts with
    // "../". The maps hold names and bytes, so one comparison covers both, against the tree as
    // read before --verify ran.
    EXPECT_EQ(files_below(dir, "again"), written);
  }
}

TEST(Plan, PutsTheListedCasesInTheirGroupsAndTheBoundsAndPointsBesideThem) {
  scratch_dir dir;
  dir.write("problem.toml", readme_plan());
  // No --layout is given, so the paths below also show which tree a plan gets by itself: the
  // kattis one.
  const run_result run = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // at(0) throws on a file with no lines, which fails the test instead of reading past the end.
  const auto first_line = [&](const std::string& name) {
    return lines_of(dir.read("cubewalk/" + name)).at(0);
  };
  EXPECT_EQ(first_line("data/sample/01.in"), "3 0");
  EXPECT_EQ(first_line("data/sample/02.in"), "20 5");
  EXPECT_EQ(first_line("data/secret/small/01.in"), "5 2");
  EXPECT_EQ(first_line("data/secret/small/02.in"), "10 -1");
  EXPECT_EQ(first_line("data/secret/full/01.in"), "1009 505");
  // Cases 1 and 2 of "small" are listed in the plan and checked above; 3 to 22 are drawn, so they
  // are held to ranges and not to values.
  for (int number = 3; number <= 22; ++number) {
    int n = 0;
    int m = 0;
    ASSERT_EQ(std::sscanf(first_line("data/secret/small/" + two_digits(number) + ".in").c_str(),
                          "%d %d", &n, &m),
              2);
    // The bounds are those of the group: n from 1 to 10, and m from -1 up to one above the largest
    // n, 11.
    EXPECT_TRUE(n >= 1 && n <= 10 && m >= -1 && m <= 11) << n << " " << m;
  }
  // The group's 30 points appear both as the score and as the top of the range, and its n = [1,
  // 10] becomes the validator's n_min and n_max.
  EXPECT_EQ(dir.read("cubewalk/data/secret/small/testdata.yaml"),
            "# Written by cubecases from the problem's plan.\n"
            "on_reject: break\naccept_score: 30\nrange: 0 30\ngrader_flags: min\n"
            "input_validator_flags: n_min=1 n_max=10\n");
  // The top of the range is the sum of the groups' points, 30 + 70 = 100.
  EXPECT_EQ(dir.read("cubewalk/data/testdata.yaml"),
            "# Written by cubecases from the problem's plan.\n"
            "on_reject: continue\nrange: 0 100\ngrader_flags: ignore_sample\n");
  EXPECT_TRUE(contains(dir.read("cubewalk/problem.yaml"), "type: scoring\nname: \"Cube walk\"\n"));
  EXPECT_TRUE(
      contains(dir.read("cubewalk/problem_statement/problem.en.tex"), "\\problemname{Cube walk}"));
}

TEST(Plan, LeavesTheSettersOwnFilesAsTheyAre) {
  scratch_dir dir;
  dir.write("problem.toml", readme_plan());
  std::filesystem::create_directories(
      scratch_dir::native(dir.file("cubewalk/submissions/accepted")));
  std::filesystem::create_directories(scratch_dir::native(dir.file("cubewalk/problem_statement")));
  std::filesystem::create_directories(
      scratch_dir::native(dir.file("cubewalk/input_validators/mine")));
  // The setter's files are in place before the first run, so the first write must already pass
  // over them, not just a rewrite. The folder "mine" lies beside the one for the validator that
  // cubecases writes.
  dir.write("cubewalk/submissions/accepted/a.py", "print(0)\n");
  dir.write("cubewalk/problem_statement/problem.sv.tex", "\\problemname{Kubvandring}\n");
  dir.write("cubewalk/input_validators/mine/check.cpp", "int main() { return 42; }\n");
  const run_result first =
      run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // What the setter adds to problem.yaml stays when the package is written
  // again, from the plan or from the manifest.
  dir.write("cubewalk/problem.yaml",
            dir.read("cubewalk/problem.yaml") + "license: cc by-sa\nuuid: 1234\n");
  const run_result again =
      run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  // Run inside the package, so it writes over the package it reads its manifest from.
  const run_result from = run_cubecases(dir.file("cubewalk"), {{"--from", "cubecases.json"}});
  ASSERT_EQ(from.exit_code, 0) << from.err;
  // Checked once, after both rewrites: lines lost in either of them would still be missing here.
  // The setter's two keys must follow the generated ones directly.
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
  dir.write("problem.toml", readme_plan());
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}}).exit_code, 0);
  // The group "full" renamed: the rewrite removes its old folder, which
  // would still be judged.
  std::string renamed = readme_plan();
  // The 6 is the length of "full" with its two quotes. Searching with the quotes keeps the word
  // from being found inside other text of the plan.
  renamed.replace(renamed.find("\"full\""), 6, "\"big\"");
  dir.write("problem.toml", renamed);
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}}).exit_code, 0);
  EXPECT_FALSE(dir.exists("cubewalk/data/secret/full"));
  // The renamed package must pass before the old folder is put back, so that the failure further
  // down can be laid to that folder.
  const run_result renamed_run = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
  EXPECT_EQ(renamed_run.exit_code, 0) << renamed_run.out << renamed_run.err;
  // One put back by hand (a copy of an older package) is named.
  std::filesystem::create_directories(scratch_dir::native(dir.file("cubewalk/data/secret/full")));
  // The file is a copy of a case that has just been verified, so its contents give no reason to
  // complain; what is wrong is where it lies.
  dir.write("cubewalk/data/secret/full/01.in", dir.read("cubewalk/data/secret/big/01.in"));
  const run_result verified = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
  EXPECT_EQ(verified.exit_code, 1);
  // Both streams are joined, so the test does not fix on which of them the folder is named.
  EXPECT_TRUE(contains(verified.out + verified.err,
                       "data/secret/full: a folder of no group of this problem"))
      << verified.out << verified.err;
  // Groups named by digits are folders, not misnumbered polygon cases.
  dir.write("digits.toml",
            "name = \"pg\"\nseed = 3\n[[group]]\nname = \"1\"\nrandom = { count = 3 }\n"
            "[[group]]\nname = \"2\"\nrandom = { count = 2 }\n");
  // polygon names a case by bare digits, such as 01, without an extension, so a group folder named
  // 1 or 2 is the entry most easily taken for a case. The two groups hold 3 + 2 = 5 cases.
  ASSERT_EQ(run_cubecases(dir.path(),
                          {{"--plan", "digits.toml", "--layout", "polygon", "-C", "pg"}})
                .exit_code,
            0);
  const run_result digits = run_cubecases(dir.file("pg"), {{"--verify"}});
  EXPECT_EQ(digits.exit_code, 0) << digits.out << digits.err;
  EXPECT_EQ(without_strength(digits.out), "5 cases checked, all sound\n");
}

// A pass-fail plan of fixed limits, as a judge reads its package: the
// plan's memory limit, the m bounds in the validator's arguments, the
// fixed time limit in each layout's place, the cases of cms numbered
// from 0 and graded as one group.
TEST(Plan, WritesTheKeysEachJudgeReadsFromThePlan) {
  scratch_dir dir;
  dir.write("problem.toml",
            "name = \"cubes007\"\ntime_limit_seconds = 1.5\nmemory_limit_mb = 512\nseed = 7\n"
            "[[group]]\nname = \"sample\"\ncases = [[2, 0], [3, 1]]\n"
            "[[group]]\nname = \"all\"\nm = [-3, 40]\ncases = [[30, 30], [1, -3], [4, 0]]\n");
  // One plan is written three times, each time into a folder named after its layout, so that the
  // same limits can be looked up in each judge's own files.
  for (const char* layout : {"kattis", "kattis-2025-09", "cms"}) {
    const run_result run =
        run_cubecases(dir.path(), {{"--plan", "problem.toml", "--layout", layout, "-C", layout}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  EXPECT_TRUE(contains(dir.read("kattis/problem.yaml"), "limits:\n  memory: 512\n"));
  EXPECT_EQ(dir.read("kattis/.timelimit"), "1.5\n");
  // The group gives no n, so the default bounds 1 and 1009 are written; m_min and m_max come from
  // its m = [-3, 40].
  EXPECT_TRUE(contains(dir.read("kattis/data/secret/testdata.yaml"),
                       "input_validator_flags: n_min=1 n_max=1009 m_min=-3 m_max=40\n"));
  // The whole file is compared, which also fixes the order of the keys. The uuid is derived from
  // the plan's name and seed, so it stays the same from run to run and changes when either of them
  // does.
  EXPECT_EQ(dir.read("kattis-2025-09/problem.yaml"),
            "# Written by cubecases from the problem's plan.  Add the license\n"
            "# (license:, rights_owner:) before you publish it.\n"
            "problem_format_version: 2025-09\nname: \"cubes007\"\n"
            // uuid.uuid5(uuid.NAMESPACE_URL, "cubecases:cubes007:7") in Python
            "uuid: 2a6d184a-9650-540a-bf5c-139929302719\n"
            "limits:\n  memory: 512\n  time_limit: 1.5\n  time_resolution: 0.5\n");
  EXPECT_EQ(dir.read("kattis-2025-09/data/secret/test_group.yaml"),
            "# Written by cubecases from the problem's plan.\n"
            "input_validator_args: [\"n_min=1\", \"n_max=1009\", \"m_min=-3\", \"m_max=40\"]\n");
  // Unlike the kattis tree with its data/testdata.yaml, this format gets its group files below
  // data/secret and data/sample and none at data/ itself.
  EXPECT_FALSE(dir.exists("kattis-2025-09/data/test_group.yaml"));
  const std::string task = dir.read("cms/task.yaml");
  // The two cases of "sample" are numbered 0 and 1 by cms, hence the public test cases "0,1".
  for (const char* line : {"name: \"cubes007\"\n", "memory_limit: 512\n", "time_limit: 1.5\n",
                           "public_testcases: \"0,1\"\n", "infile: \"\"\n", "outfile: \"\"\n"}) {
    EXPECT_TRUE(contains(task, line)) << line << " in\n" << task;
  }
  // The plan names no points, so the group "all" carries the full 100 and the samples 0. The
  // listed cases appear in the plan's order.
  EXPECT_EQ(dir.read("cms/gen/GEN"),
            "# Written by cubecases: the cases of each group, \"n m\" a line.\n"
            "# ST: 0\n2 0\n3 1\n# ST: 100\n30 30\n1 -3\n4 0\n");
  const run_result verified = run_cubecases(dir.file("kattis-2025-09"), {{"--verify"}});
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
}

// --judge in a 2025-09 package: the time limit found by that format's
// rule (x 2, a whole second, x 1.5), recorded as limits.time_limit in
// problem.yaml, which --plan then keeps.
TEST(Plan, JudgesA2025FormatPackageAndRecordsItsTimeLimitInProblemYaml) {
  scratch_dir dir;
  dir.write("problem.toml", readme_plan());
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "--layout", "kattis-2025-09",
                                        "-C", "cubewalk"}})
                .exit_code,
            0);
  const std::string right = make_judged_program(dir, "programs/accepted", "right");
  // The limit found depends on how fast the machine runs the program, so the checks below look at
  // the wording and at where the limit is written, never at its value.
  const run_result judged =
      run_cubecases(dir.file("cubewalk"), {{"--judge", "--write-time-limit", right}});
  ASSERT_EQ(judged.exit_code, 0) << judged.out << judged.err;
  EXPECT_TRUE(contains(judged.out, "found by the 2025-09 rule")) << judged.out;
  EXPECT_TRUE(contains(judged.out, "(x 1.5)")) << judged.out;
  EXPECT_TRUE(contains(judged.out, "written to problem.yaml")) << judged.out;
  const std::string written = dir.read("cubewalk/problem.yaml");
  // --judge puts the limit directly below "limits:". After the next --plan run the memory limit
  // stands before it, which is why the last check looks for the two keys in another order.
  EXPECT_TRUE(contains(written, "limits:\n  time_limit: ")) << written;
  // .timelimit is where the kattis layout keeps its limit; in this format problem.yaml must be the
  // one place.
  EXPECT_FALSE(dir.exists("cubewalk/.timelimit"));
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "--layout", "kattis-2025-09",
                                        "-C", "cubewalk"}})
                .exit_code,
            0);
  EXPECT_TRUE(contains(dir.read("cubewalk/problem.yaml"), "  memory: 1024\n  time_limit: "))
      << dir.read("cubewalk/problem.yaml");
}

// --zip: the package as one archive, its contents at the root, the same
// bytes wherever and whenever it is written.
TEST(Plan, ZipsThePackageWithItsContentsAtTheRoot) {
  scratch_dir dir;
  dir.write("problem.toml", readme_plan());
  std::filesystem::create_directories(scratch_dir::native(dir.file("zips")));
  // Unlike the manifest of --from, the archive's path is taken from the directory the run starts
  // in and not from -C: the file is read back below as zips/first.zip, beside cubewalk.
  const run_result first = run_cubecases(
      dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk", "--zip", "zips/first.zip"}});
  if (kWindows) {
    // The Windows build has no zip library: refused before anything is written.
    EXPECT_EQ(first.exit_code, 1);
    EXPECT_TRUE(contains(first.err, "cubecases: --zip: this build of cubecases writes no zip"))
        << first.err;
    EXPECT_FALSE(dir.exists("cubewalk"));
    EXPECT_FALSE(dir.exists("zips/first.zip"));
    return;
  }
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // Written later and into another folder, so equal bytes show that neither the time nor the
  // target path gets into the archive.
  const run_result second = run_cubecases(
      dir.path(), {{"--plan", "problem.toml", "-C", "other/cubewalk", "--zip", "zips/second.zip"}});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  const std::string archive = dir.read("zips/first.zip");
  EXPECT_EQ(dir.read("zips/second.zip"), archive);
  ASSERT_GT(archive.size(), 4u);
  // "PK\3\4" is the signature of a zip local file header, the first thing in an archive that has
  // members.
  EXPECT_EQ(archive.substr(0, 4), std::string("PK\3\4"));
  // The first member, data/, is named at offset 30 of its local header.
  EXPECT_EQ(archive.substr(30, 5), "data/");
  // A zip stores member names uncompressed, so they can be searched for in the raw bytes. That
  // "cubewalk/" is absent shows the contents at the root; the manifest is left out of the archive.
  EXPECT_TRUE(contains(archive, "problem.yaml"));
  EXPECT_TRUE(contains(archive, "data/secret/small/22.ans"));
  EXPECT_FALSE(contains(archive, "cubewalk/"));
  EXPECT_FALSE(contains(archive, "cubecases.json"));

  // Without --plan the option is a usage error, with exit code 2, and no archive may be left
  // behind.
  const run_result alone = run_cubecases(dir.path(), {{"--zip", "x.zip"}});
  EXPECT_EQ(alone.exit_code, 2);
  EXPECT_TRUE(contains(alone.err, "cubecases: --zip does not apply to a set from standard input"))
      << alone.err;
  EXPECT_FALSE(dir.exists("x.zip"));
}

TEST(Plan, WritesTheTitleIntoTheStatementAsText) {
  scratch_dir dir;
  // The title is in single quotes, a TOML literal string, so its backslash reaches the program as
  // it is. In C++ the "\\" here is that one backslash.
  dir.write("problem.toml", "name = \"t\"\ntitle = 'A_b & {c} 100% $x$ \\ ~^#'\n"
                            "[[group]]\nname = \"all\"\ncases = [[1, 0]]\n");
  ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "t"}}).exit_code, 0);
  // Characters such as _ and & get a backslash in front: A_b becomes A\_b. For the backslash, ~
  // and ^ that would mean something else in LaTeX, a line break or an accent, so they become named
  // commands, closed by {} to keep them apart from what follows.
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
  const std::string plan = readme_plan();
  // The copy is changed, while find still looks at the unchanged plan. 6 is the length of "[5,
  // 2]". This is the first case of "small", reported as cases[1], so the message counts from 1.
  const std::string bad_case = std::string(plan).replace(plan.find("[5, 2]"), 6, "[12, 2]");
  // Turns 30 + 70 points into 30 + 60 = 90. 11 is the length of "points = 70".
  const std::string ninety = std::string(plan).replace(plan.find("points = 70"), 11, "points = 60");
  const std::vector<row> rows = {
      {{"--plan", "problem.toml", "-C", "out"},
       bad_case,
       "cubecases: problem.toml:14:11: group \"small\": cases[1]: n = 12 is outside the group's "
       "n = [1, 10]\n"},
      {{"--plan", "problem.toml", "--layout", "cms", "-C", "out"},
       ninety,
       "cubecases: problem.toml: the groups' points sum to 90; cms takes a problem only when they "
       "sum to 100\n"},
      // The system's reason follows, in its own words.
      {{"--plan", "missing.toml", "-C", "out"}, plan, "cubecases: missing.toml: "},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.message);
    scratch_dir dir;
    dir.write("problem.toml", each.plan);
    const run_result run = run_cubecases(dir.path(), {each.args});
    // A faulty plan is not a usage error: it exits with 1, and standard error has one line,
    // without the hint to try --help.
    EXPECT_EQ(run.exit_code, 1);
    // Compares as many characters as the row gives, so the last row can leave the system's own
    // reason open.
    EXPECT_EQ(run.err.substr(0, each.message.size()), each.message);
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_FALSE(dir.exists("out"));
  }
  scratch_dir dir;
  dir.write("problem.toml", readme_plan());
  const run_result run = run_cubecases(dir.path(), {{"--plan", "problem.toml", "--no-manifest"}});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(contains(run.err, "--no-manifest does not apply to --plan")) << run.err;
}

// ---- Kinds of cases ----------------------------------------------------------

// A plan that asks for every kind of cubes and every kind of case.
const char kKindsPlan[] = R"(name = "kinds"
seed = 11

[[group]]
name = "cubes"
cases = [{ n = 9, m = 0, cubes = "alike" }, { n = 9, m = 0, cubes = "alternating" },
         { n = 9, m = 0, cubes = "reordered" }, { n = 9, m = 0, cubes = "plain" }, [9, 0]]
random = { count = 3, n = [20, 30], cubes = "reordered" }

[[group]]
name = "kinds"
n = [3, 70]
kinds = ["n_min", "n_max", "m_zero", "m_negative", "least_m", "m_equals_n", "m_above_n",
         "zero", "past_modulus"]
)";

// A case as its files hold it.
struct written_case {
  int n = 0;
  long long m = 0;
  std::vector<std::string> lines;  // the cube lines
  std::string answer;              // the answer file's one line
};

// The path is built for a run with --layout dot and -C kinds; under another layout or folder the
// files would not be found. The checks in here are EXPECT, so a mismatch is recorded and the case
// is still returned.
written_case read_written(const scratch_dir& dir, const std::string& folder, int number) {
  const std::vector<std::string> input =
      lines_of(dir.read("kinds/" + folder + "/." + std::to_string(number) + ".in"));
  written_case read;
  EXPECT_EQ(std::sscanf(input.at(0).c_str(), "%d %lld", &read.n, &read.m), 2);
  read.lines.assign(input.begin() + 1, input.end());
  // The first line holds n and m, and one cube line must follow for each of the n cubes.
  EXPECT_EQ(read.lines.size(), static_cast<std::size_t>(read.n));
  read.answer =
      lines_of(dir.read("kinds/" + folder + "/." + std::to_string(number) + ".out")).at(0);
  return read;
}

// The opposite pairs of a cube line "a b c d e f": the labels at positions
// 1 and 6, 2 and 4, 3 and 5, each pair and the three in order.
std::set<std::set<char>> pairing_of(const std::string& line) {
  // Six labels of one character and the five spaces between them make 11.
  EXPECT_EQ(line.size(), 11u) << line;
  // Position p lies at index 2 * (p - 1), past the labels and spaces before it: position 6 is at
  // index 10.
  const auto at = [&](int position) { return line.at(2 * static_cast<std::size_t>(position - 1)); };
  // Sets forget the order within a pair and among the pairs: "1 2 3 4 5 6" and "6 2 3 4 5 1" both
  // give {1, 6}, {2, 4}, {3, 5}.
  return {{at(1), at(6)}, {at(2), at(4)}, {at(3), at(5)}};
}

// Compares the lines as text, so one pairing written in two orders does not count as alike. An
// empty list gives true without lines[0] being touched.
bool all_alike(const std::vector<std::string>& lines) {
  return std::all_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line == lines[0]; });
}

// 3 * 2^n modulo 1000000007: the answer of n alike cubes at m = 0.
long long alike_answer(int n) {
  long long count = 3;
  // Reduced at every step, so the product never comes near the end of long long. For n = 9 nothing
  // is reduced and the result is 3 * 512 = 1536; the first reduction comes at n = 29.
  for (int i = 0; i < n; ++i) count = count * 2 % 1000000007;
  return count;
}

TEST(PlanKinds, EachKindOfCubesDrawsWhatItsNameSays) {
  scratch_dir dir;
  dir.write("problem.toml", kKindsPlan);
  const run_result run =
      run_cubecases(dir.path(), {{"--plan", "problem.toml", "--layout", "dot", "-C", "kinds"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Case numbers follow the plan: 1 to 5 are the listed cases in their order, 6 to 8 the three of
  // the random line.
  const written_case alike = read_written(dir, "cubes", 1);
  EXPECT_TRUE(all_alike(alike.lines));
  EXPECT_EQ(alike.answer, std::to_string(alike_answer(9)));
  const written_case alternating = read_written(dir, "cubes", 2);
  EXPECT_NE(pairing_of(alternating.lines[0]), pairing_of(alternating.lines[1]));
  for (std::size_t cube = 2; cube < alternating.lines.size(); ++cube) {
    // The whole set must repeat its first two cubes: cube 7, counted from 0, must equal cube 1.
    EXPECT_EQ(alternating.lines[cube], alternating.lines[cube % 2]) << cube;
  }
  // One pairing, written in more than one order.
  for (int number : {3, 6, 7, 8}) {
    const written_case reordered = read_written(dir, "cubes", number);
    EXPECT_FALSE(all_alike(reordered.lines)) << number;
    for (const std::string& line : reordered.lines) {
      EXPECT_EQ(pairing_of(line), pairing_of(reordered.lines[0])) << number;
    }
    // Case 3 is listed with n = 9; the three drawn ones take their n from [20, 30].
    if (number > 3) {
      EXPECT_TRUE(reordered.n >= 20 && reordered.n <= 30);
    }
  }
  const written_case plain = read_written(dir, "cubes", 4);
  EXPECT_EQ(plain.lines, std::vector<std::string>(9, "1 2 3 4 5 6"));
  EXPECT_EQ(plain.answer, std::to_string(alike_answer(9)));
  const written_case random = read_written(dir, "cubes", 5);
  // Case 5 is the bare [9, 0], which names no kind of cubes. That its first two pairings differ
  // rests on the plan's fixed seed, so another seed could change this outcome.
  EXPECT_FALSE(all_alike(random.lines));
  EXPECT_NE(pairing_of(random.lines[0]), pairing_of(random.lines[1]));
}

TEST(PlanKinds, EachKindOfCaseDrawsWhatItsNameSays) {
  scratch_dir dir;
  dir.write("problem.toml", kKindsPlan);
  const run_result run =
      run_cubecases(dir.path(), {{"--plan", "problem.toml", "--layout", "dot", "-C", "kinds"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Numbers follow the order of the plan's kinds list, so a kind added in the middle shifts the
  // checks after it. The files are read again on each call.
  const auto kind = [&](int number) { return read_written(dir, "kinds", number); };
  EXPECT_EQ(kind(1).n, 3);  // n_min
  // m may run from -1 to n + 1, which is 4 here and 71 for the next kind.
  EXPECT_TRUE(kind(1).m >= -1 && kind(1).m <= 4);
  EXPECT_EQ(kind(2).n, 70);  // n_max
  EXPECT_TRUE(kind(2).m >= -1 && kind(2).m <= 71);
  EXPECT_EQ(kind(3).m, 0);              // m_zero
  EXPECT_LT(kind(4).m, 0);              // m_negative
  EXPECT_EQ(kind(5).m, -2147483648LL);  // least_m
  const written_case equals = kind(6);  // m_equals_n: every cube flipped closes each walk
  EXPECT_EQ(equals.m, equals.n);
  // Case 8 has the same shape, alike cubes with m = n, but an odd n. Parity decides the answer: 6
  // for even, 0 for odd.
  EXPECT_EQ(equals.n % 2, 0);
  EXPECT_TRUE(all_alike(equals.lines));
  EXPECT_EQ(equals.answer, "6");
  const written_case above = kind(7);  // m_above_n
  EXPECT_EQ(above.m, above.n + 1);
  EXPECT_EQ(above.answer, "0");
  const written_case zero = kind(8);  // an odd number of alike cubes, all flipped
  EXPECT_EQ(zero.m, zero.n);
  EXPECT_EQ(zero.n % 2, 1);
  EXPECT_TRUE(all_alike(zero.lines));
  EXPECT_EQ(zero.answer, "0");
  const written_case past = kind(9);  // past_modulus
  // From n = 62 on, 3 * 2^n without the modulus no longer fits a signed 64-bit number: 3 * 2^61 is
  // still below 2^63, 3 * 2^62 is above it.
  EXPECT_TRUE(past.n >= 62 && past.n <= 70) << past.n;
  EXPECT_EQ(past.m, 0);
  EXPECT_TRUE(all_alike(past.lines));
  EXPECT_EQ(past.answer, std::to_string(alike_answer(past.n)));
  for (int number = 1; number <= 9; ++number) {
    const written_case each = kind(number);
    EXPECT_TRUE(each.n >= 3 && each.n <= 70) << number;
  }
}

TEST(PlanKinds, FromAndVerifyDrawTheKindsAgain) {
  scratch_dir dir;
  dir.write("problem.toml", kKindsPlan);
  const run_result run = run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "kinds"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string manifest_text = dir.read("kinds/cubecases.json");
  EXPECT_TRUE(contains(manifest_text, "\"cubes\": \"alternating\""));
  EXPECT_TRUE(contains(manifest_text, "\"cubes\": \"plain\""));
  const run_result verified = run_cubecases(dir.file("kinds"), {{"--verify"}});
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
  // Five listed and three random cases in "cubes" and nine in "kinds" make 17.
  EXPECT_EQ(without_strength(verified.out), "17 cases checked, all sound\n");
  const run_result again =
      run_cubecases(dir.path(), {{"--from", "../kinds/cubecases.json", "-C", "again"}});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(files_below(dir, "again"), files_below(dir, "kinds"));
  // A manifest that names its kind wrongly no longer describes the set.
  std::string wrong = manifest_text;
  // Both texts are 16 characters long, quotes included. The case files stay as they were, so the
  // manifest and the set now disagree.
  wrong.replace(wrong.find("\"cubes\": \"plain\""), 16, "\"cubes\": \"alike\"");
  dir.write("kinds/cubecases.json", wrong);
  const run_result refused = run_cubecases(dir.file("kinds"), {{"--verify"}});
  EXPECT_EQ(refused.exit_code, 1) << refused.out;
  // Changes the first "alike" in the text, on top of the change above. The set need not be drawn
  // to refuse this one: the name itself is unknown, and the message lists those that are known.
  wrong.replace(wrong.find("\"cubes\": \"alike\""), 16, "\"cubes\": \"other\"");
  dir.write("kinds/cubecases.json", wrong);
  const run_result unknown = run_cubecases(dir.file("kinds"), {{"--verify"}});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_TRUE(contains(unknown.err, "unknown \"cubes\" \"other\" (known kinds: random, alike, "
                                    "alternating, reordered and plain)"))
      << unknown.err;
}

// ---- What the secret data catch ----------------------------------------------

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The text is taken by value, so the caller's plan stays whole for the next row. When nothing is
  // found the failure is recorded and the text comes back unchanged, where replace at npos would
  // throw.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The README's plan, whose secret data catch every wrong idea twice but
// dense_table, which no case can catch under 1024 MB.
TEST(PlanCatches, WarnsOfTheIdeasTheSecretDataCatchFewerThanTwice) {
  const std::string plan = readme_plan();
  struct row {
    std::string from;  // replaced in the README's plan
    std::string to;
    std::string warning;     // the line on standard error, "" for none
    std::string from2 = "";  // and then this
    std::string to2 = "";
  };
  const std::string prefix = "cubecases: warning: the secret data catch ";
  // The row with the least m in the samples also takes it out of the secret group, or those cases
  // would still catch the two ideas. In the last row [1009, 0] becomes [921, 0], one below the 922
  // cubes that exceed 128 MB, so one catching case is left.
  const std::vector<row> rows = {
      {"", "", ""},
      // Only the least m catches these two (docs/wrong-ideas.md).
      {"\"least_m\", \"least_m\", ", "",
       prefix + "2 wrong ideas fewer than twice: m_minus_one_wraps (0), unflipped_bound_wraps (0)"},
      {"\"least_m\", \"least_m\", ", "\"least_m\", ",
       prefix + "2 wrong ideas fewer than twice: m_minus_one_wraps (1), unflipped_bound_wraps (1)"},
      // The samples are not secret data: the least m there catches nothing.
      {"cases = [[3, 0], [20, 5]]", "cases = [[3, 0], [20, 5], [5, -2147483648], [6, -2147483648]]",
       prefix + "2 wrong ideas fewer than twice: m_minus_one_wraps (0), unflipped_bound_wraps (0)",
       "\"least_m\", \"least_m\", \"m_equals_n\"", "\"m_equals_n\", \"m_equals_n\""},
      // Under 128 MB a dense table of 922 cubes or more is over the limit.
      {"memory_limit_mb = 1024", "memory_limit_mb = 128", "", "", ""},
      {"memory_limit_mb = 1024", "memory_limit_mb = 128",
       prefix + "1 wrong idea fewer than twice: dense_table (1)", "[1009, 0]", "[921, 0]"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.from + " -> " + each.to);
    std::string text = each.from.empty() ? plan : replaced(plan, each.from, each.to);
    // The second replacement works on the result of the first, so its text must still be there
    // after that one.
    if (!each.from2.empty()) text = replaced(text, each.from2, each.to2);
    scratch_dir dir;
    dir.write("problem.toml", text);
    const run_result run =
        run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
    // A warning does not fail the run: the exit code is 0 and the package is written. Standard
    // error is compared whole, so a row without a warning must print nothing.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, each.warning.empty() ? "" : each.warning + "\n");
    EXPECT_TRUE(dir.exists("cubewalk/cubecases.json"));
  }
}

}  // namespace
}  // namespace cubecases
