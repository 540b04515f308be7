// A package on disk read into its model, and the layout table's rows,
// which name the cases and place the package's files.

#include "package_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "case_layout.h"
#include "failure.h"
#include "package_layout.h"
#include "scratch_dir.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::inside;
using testing::scratch_dir;

// Writes `text` to `name` in `dir`, making its folders first.
void put(const scratch_dir& dir, const std::string& name, const std::string& text) {
  // write() is given folders that already exist. For a name without a folder the parent is the
  // scratch directory itself, and making it again does nothing.
  std::filesystem::create_directories(scratch_dir::native(dir.file(name)).parent_path());
  dir.write(name, text);
}

// The three group files are written in three styles: plain block, flow with a quoted range, and
// block with CR LF line ends. The values must come out alike, with no quotes or carriage returns
// left in them.
TEST(PackageModel, ReadsAKattisPackageWhole) {
  scratch_dir dir;
  put(dir, "problem.yaml", "type: scoring\nname: \"Cube walk\"\nlimits: {memory: 2048}\n");
  put(dir, ".timelimit", "2.5\n");
  put(dir, "data/testdata.yaml",
      "on_reject: continue\nrange: 0 100\ngrader_flags: ignore_sample\n");
  put(dir, "data/sample/testdata.yaml", "{accept_score: 0, range: '0 0'}\n");
  put(dir, "data/sample/01.in", "1 0\n1 2 3 4 5 6\n");
  put(dir, "data/sample/01.ans", "6\n");
  put(dir, "data/secret/small/testdata.yaml",
      "on_reject: break\r\naccept_score: 40\r\ninput_validator_flags: n_min=1 n_max=5\r\n");
  put(dir, "data/secret/small/01.in", "1 0\n1 2 3 4 5 6\n");
  const inside here(dir.path());
  const package_model model = read_package(system_file_system(), set_layout::kattis);
  EXPECT_EQ(model.type, "scoring");
  EXPECT_EQ(model.name, "Cube walk");
  EXPECT_EQ(model.memory_limit_mb, 2048);
  EXPECT_EQ(model.rule.version, "legacy");  // no problem_format_version
  EXPECT_EQ(model.time_limit_seconds, 2.5);
  // Four folders lie under and including data, but data/secret has no testdata.yaml and so gives
  // no group. The rest come with the parent first and then by path, which the indexes below rely
  // on.
  ASSERT_EQ(model.groups.size(), 3u);
  EXPECT_EQ(model.groups[0].folder, "data");
  EXPECT_EQ(model.groups[0].grader_flags, "ignore_sample");
  EXPECT_EQ(model.groups[1].folder, "data/sample");
  EXPECT_EQ(model.groups[1].range, "0 0");
  EXPECT_EQ(model.groups[1].accept_score, "0");
  EXPECT_EQ(model.groups[2].folder, "data/secret/small");
  EXPECT_EQ(model.groups[2].on_reject, "break");
  EXPECT_EQ(model.groups[2].input_validator_flags, "n_min=1 n_max=5");
  // Case files are listed in path order, so .ans comes before .in, and testdata.yaml is not among
  // them. An input without an answer, such as the one in small, is still listed: reading the
  // package does not pair them.
  EXPECT_EQ(model.case_files, (std::vector<std::string>{"data/sample/01.ans", "data/sample/01.in",
                                                        "data/secret/small/01.in"}));
  ASSERT_NE(model.document("data/sample/testdata.yaml"), nullptr);
  EXPECT_EQ(model.document("task.yaml"), nullptr);
}

// The layout is plain kattis here as well: it is the version in problem.yaml that moves the time
// limit, not the layout passed in. Were .timelimit still read, the limit would be 9 instead of
// 1.5.
TEST(PackageModel, ReadsADatedFormatsTimeLimitFromProblemYaml) {
  scratch_dir dir;
  put(dir, "problem.yaml",
      "problem_format_version: 2023-07\nlimits:\n  time_limit: 1.5\n  memory: 512\n");
  put(dir, ".timelimit", "9\n");  // not the dated formats' place
  const inside here(dir.path());
  const package_model model = read_package(system_file_system(), set_layout::kattis);
  // No type is given in the file, and a missing type reads as pass-fail.
  EXPECT_EQ(model.type, "pass-fail");
  EXPECT_EQ(model.rule.version, "2023-07");
  EXPECT_EQ(model.time_limit_seconds, 1.5);
  EXPECT_EQ(model.memory_limit_mb, 512);
  // There is no data folder at all, which gives an empty list of groups and not a failure.
  EXPECT_TRUE(model.groups.empty());
}

TEST(PackageModel, ReadsA2025FormatPackageWithItsTestGroups) {
  scratch_dir dir;
  put(dir, "problem.yaml",
      "problem_format_version: 2025-09\ntype: scoring\nname: Cube walk\nuuid: x\n"
      "limits:\n  memory: 768\n  time_limit: 3\n");
  put(dir, ".timelimit", "9\n");  // no file of this format
  put(dir, "data/secret/test_group.yaml", "score_aggregation: sum\nmax_score: 100\n");
  put(dir, "data/secret/small/test_group.yaml",
      "max_score: 40\ninput_validator_args: [\"n_min=1\", n_max=5]\n");
  // A decoy from the older format beside the real group file. If it were read, its n_min=7 would
  // show up in the flags or as a third group.
  put(dir, "data/secret/small/testdata.yaml", "input_validator_flags: n_min=7\n");  // not read
  put(dir, "data/secret/small/01.in", "1 0\n1 2 3 4 5 6\n");
  const inside here(dir.path());
  const package_model model = read_package(system_file_system(), set_layout::kattis_2025_09);
  EXPECT_EQ(model.type, "scoring");
  EXPECT_EQ(model.rule.version, "2025-09");
  EXPECT_EQ(model.time_limit_seconds, 3);
  EXPECT_EQ(model.memory_limit_mb, 768);
  ASSERT_EQ(model.groups.size(), 2u);
  EXPECT_EQ(model.groups[0].folder, "data/secret");
  EXPECT_EQ(model.groups[0].score_aggregation, "sum");
  EXPECT_EQ(model.groups[0].max_score, "100");
  EXPECT_EQ(model.groups[1].folder, "data/secret/small");
  EXPECT_EQ(model.groups[1].max_score, "40");
  // The arguments are a YAML sequence in this format, with one item quoted and one not. They are
  // joined with single spaces into the same one-line form that the older format's flags have, so
  // later code can treat both alike.
  EXPECT_EQ(model.groups[1].input_validator_flags, "n_min=1 n_max=5");
}

// A GEN line "# ST: 100" opens a group of 100 points, the lines after it are its cases as pairs of
// numbers, and other comments are passed over. So 5 2 and 8 -1 belong to the second group.
TEST(PackageModel, ReadsACmsTaskWithItsGroups) {
  scratch_dir dir;
  put(dir, "task.yaml",
      "name: cubewalk\ntitle: \"Cube walk\"\ntime_limit: 1.5\n"
      "memory_limit: 256\n");
  put(dir, "gen/GEN", "# Written by hand.\n# ST: 0\n1 0\n# ST: 100\n5 2\n8 -1\n");
  put(dir, "input/input0.txt", "1 0\n1 2 3 4 5 6\n");
  put(dir, "output/output0.txt", "6\n");
  const inside here(dir.path());
  const package_model model = read_package(system_file_system(), set_layout::cms);
  // The model takes the readable title, not the short name "cubewalk" that the same file gives.
  EXPECT_EQ(model.name, "Cube walk");
  EXPECT_EQ(model.time_limit_seconds, 1.5);
  EXPECT_EQ(model.memory_limit_mb, 256);
  ASSERT_EQ(model.gen.size(), 2u);
  EXPECT_EQ(model.gen[0].points, 0);
  EXPECT_EQ(model.gen[0].cases, (std::vector<std::pair<long long, long long>>{{1, 0}}));
  EXPECT_EQ(model.gen[1].points, 100);
  EXPECT_EQ(model.gen[1].cases, (std::vector<std::pair<long long, long long>>{{5, 2}, {8, -1}}));
  // GEN lists three cases while only one lies on disk, and both are reported as they are found.
  // Neither GEN nor task.yaml counts as a case file.
  EXPECT_EQ(model.case_files, (std::vector<std::string>{"input/input0.txt", "output/output0.txt"}));
}

TEST(PackageModel, RefusesAYamlFileThatIsNotYaml) {
  scratch_dir dir;
  put(dir, "problem.yaml", "name: x\nlimits: {memory: 1\n");
  const inside here(dir.path());
  // The broken problem.yaml is still in the folder, so this call would throw if it opened that
  // file. For CMS the rule of 2023-07 is used without a look at it.
  EXPECT_THROW(read_package(system_file_system(), set_layout::kattis), failure);
  // A layout whose rule is not problem.yaml's does not read it for the rule.
  EXPECT_EQ(time_limit_rule_of(system_file_system(), set_layout::cms).version, "2023-07");
}

TEST(LayoutRows, NameAndRecogniseTheCasesAndPlaceTheTimeLimit) {
  struct row {
    set_layout layout;
    // Case 2 tells the numbering schemes apart: dot writes 2 as it is, kattis and polygon pad it
    // to 02 even though there are only 5 cases, and cms counts from 0, so case 2 is input1.
    const char* second_input;  // case 2 of 5
    const char* second_answer;
    const char* dated_time_limit_file;
    const char* legacy_time_limit_file;
  };
  const row rows[] = {
      {set_layout::dot, ".2.in", ".2.out", "", ""},
      {set_layout::kattis, "02.in", "02.ans", "problem.yaml", ".timelimit"},
      {set_layout::kattis_2025_09, "02.in", "02.ans", "problem.yaml", "problem.yaml"},
      {set_layout::polygon, "02", "02.a", "", ""},
      {set_layout::cms, "input/input1.txt", "output/output1.txt", "task.yaml", "task.yaml"},
  };
  // A layout added to the table without a row here stops the test, so new layouts can't go
  // unchecked.
  ASSERT_EQ(layout_rows().size(), std::size(rows));
  for (const row& each : rows) {
    const layout_row& layout = row_of(each.layout);
    SCOPED_TRACE(layout.name);
    // Name and layout must lead to each other, and the package table must have its own row for
    // each layout of the case table. A row out of step in either table shows up here.
    EXPECT_EQ(layout_named(layout.name), each.layout);
    EXPECT_EQ(package_row_of(each.layout).layout, each.layout);
    const case_naming naming(each.layout, 5);
    EXPECT_EQ(naming.names_of(2).input, each.second_input);
    EXPECT_EQ(naming.names_of(2).answer, each.second_answer);
    // recognise undoes names_of: "input/input1.txt" has to give case 2 again, not 1. The result is
    // optional, so it is tested before it is used.
    const auto input = naming.recognise(each.second_input);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->case_number, 2);
    // Only plain kattis answers differently for the two rules: problem.yaml for a dated format and
    // .timelimit for the legacy one. The layout alone is therefore not enough to find the file.
    EXPECT_EQ(time_limit_file(each.layout, dated_format_rule()), each.dated_time_limit_file);
    EXPECT_EQ(time_limit_file(each.layout, legacy_format_rule()), each.legacy_time_limit_file);
  }
}

}  // namespace
}  // namespace cubecases
