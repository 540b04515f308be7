// Judging a problem whole: the time limit from the accepted programs, the
// groups' scores and the limit written into the package (the time limit
// rule and its writing are tested in tests/package).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "failure.h"
#include "judge.h"
#include "manifest.h"
#include "scratch_dir.h"
#include "test_platform.h"
#include "time_limit_rule.h"

namespace cubecases {
namespace {

using testing::inside;
using testing::scratch_dir;

case_group group_of(const char* name, int points, int cases) {
  case_group group;
  group.name = name;
  group.points = points;
  group.case_count = cases;
  return group;
}

// ---- A problem judged whole ---------------------------------------------------

// A kattis problem written by hand: one sample, "small" (40 points) and
// "full" (60), one case each, full's of 4 cubes.  Every answer file holds
// 12, which the judge takes as it is.  `time_limit` is the plan's.
void make_problem(const scratch_dir& set, const std::string& problem_yaml,
                  double time_limit = 0) {
  manifest header;
  header.version = "test";
  header.layout = set_layout::kattis;
  header.case_count = 3;
  header.problem = "cubes";
  header.memory_limit_mb = 1024;
  header.time_limit_seconds = time_limit;
  const char* const folders[] = {"data/sample", "data/secret/small", "data/secret/full"};
  const int points[] = {0, 40, 60};
  const int cubes[] = {2, 2, 4};
  for (int at = 0; at < 3; ++at) {
    case_group group = group_of(at == 0 ? "sample" : at == 1 ? "small" : "full", points[at], 1);
    group.directory = folders[at];
    header.groups.push_back(group);
  }
  const case_naming naming = naming_of(header);
  for (int at = 0; at < 3; ++at) {
    const case_file_names names = naming.names_of(at + 1);
    std::filesystem::create_directories(scratch_dir::native(set.file(folders[at])));
    std::string input = std::to_string(cubes[at]) + " 0\n";
    for (int cube = 0; cube < cubes[at]; ++cube) input += "1 2 3 4 5 6\n";
    set.write(names.input, input);
    set.write(names.answer, "12\n");
    header.cases.push_back({at + 1, cubes[at], 0, names, 12, header.groups[at].name});
  }
  set.write(kManifestName, manifest_text(header));
  set.write("problem.yaml", problem_yaml);
  // The grading the judges read, as --plan writes it for these groups.
  const std::pair<const char*, const char*> testdata[] = {
      {"data", "on_reject: continue\nrange: 0 100\ngrader_flags: ignore_sample\n"},
      {"data/sample",
       "on_reject: continue\nrange: 0 0\naccept_score: 0\ngrader_flags: first_error\n"},
      {"data/secret",
       "on_reject: continue\nrange: 0 100\ngrader_flags: first_error accept_if_any_accepted\n"},
      {"data/secret/small", "on_reject: break\naccept_score: 40\nrange: 0 40\ngrader_flags: min\n"},
      {"data/secret/full", "on_reject: break\naccept_score: 60\nrange: 0 60\ngrader_flags: min\n"},
  };
  for (const auto& [folder, text] : testdata) {
    set.write(std::string(folder) + "/testdata.yaml", text);
  }
}

// Makes the shell script `path` in `dir` with `body` after its "#!" line.
std::string make_script(const scratch_dir& dir, const std::string& path, const std::string& body) {
  const std::filesystem::path file = scratch_dir::native(dir.file(path));
  std::filesystem::create_directories(file.parent_path());
  dir.write(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  return dir.file(path);
}

// Right on every case but full's, where it runs for ever.
const char kSlowOnFull[] = "read n m\nif [ \"$n\" -ge 4 ]; then while :; do :; done; fi\necho 12\n";

// What judge_current_directory printed and returned.
struct judged_problem {
  bool met = false;
  std::vector<std::string> lines;
};

judged_problem judge_in(const scratch_dir& set, const std::vector<std::string>& programs,
                        const judge_settings& settings) {
  scratch_dir streams;
  std::FILE* out = std::fopen(streams.file("out").c_str(), "wb");
  judged_problem judged;
  {
    const inside here(set.path());
    judged.met = judge_current_directory(programs, settings, system_file_system(), out, out);
  }
  std::fclose(out);
  const std::string text = streams.read("out");
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find('\n', begin);
    judged.lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return judged;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

TEST(JudgeProblem, FindsTheTimeLimitFromTheAcceptedProgramsScoresGroupsAndWritesTheLimit) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir set;
  scratch_dir programs;
  make_problem(set, "problem_format_version: 2023-07\nname: cubes\nlimits:\n  memory: 256\n");
  const std::string wrong = make_script(programs, "wrong_answer/wrong.sh", "echo 13\n");
  const std::string partial = make_script(programs, "partially_accepted/slow.sh", kSlowOnFull);
  const std::string right = make_script(programs, "accepted/right.sh", "read n m\necho 12\n");
  const std::string slow = make_script(programs, "time_limit_exceeded/slow.sh", kSlowOnFull);
  judge_settings settings;
  settings.write_time_limit = true;
  settings.report = programs.file("report.json");
  const judged_problem judged = judge_in(set, {wrong, partial, right, slow}, settings);
  EXPECT_TRUE(judged.met);
  const std::vector<std::string>& lines = judged.lines;
  ASSERT_EQ(lines.size(), 22u);
  // The accepted program runs first, and is printed once the limit is found.
  EXPECT_EQ(lines[0], "time limit: to be found from the accepted programs, which run first, "
                      "under 60 s");
  EXPECT_TRUE(starts_with(lines[1], "time limit 1 s, found by the 2023-07 rule: the slowest AC "
                                    "case, 0.0")) << lines[1];
  EXPECT_NE(lines[1].find("(" + right + ", data/"), std::string::npos) << lines[1];
  EXPECT_TRUE(starts_with(lines[2], "TLE margin 1.5 s (x 1.5): ")) << lines[2];
  EXPECT_TRUE(starts_with(lines[3], right + ": AC 3/3, score 100/100, slowest ")) << lines[3];
  // The groups in the judges' order, by folder name: full before small.
  EXPECT_EQ(lines[4], "  groups: sample AC, full AC 60/60, small AC 40/40; graded AC 100/100");
  // The first failure of each group, then the summary.
  EXPECT_TRUE(starts_with(lines[5], wrong + ": data/sample/01.in: WA: expected 12, got \"13\""));
  EXPECT_TRUE(starts_with(lines[6], wrong + ": data/secret/full/01.in: WA: "));
  EXPECT_TRUE(starts_with(lines[7], wrong + ": data/secret/small/01.in: WA: "));
  EXPECT_TRUE(starts_with(lines[8], wrong + ": WA (first on data/sample/01.in), AC 0/3, score "
                                            "0/100, slowest "))
      << lines[8];
  EXPECT_EQ(lines[9], "  groups: sample WA, full WA 0/60, small WA 0/40; graded WA 0/100");
  for (const std::size_t at : {10, 13}) {
    const std::string program = at == 10 ? partial : slow;
    EXPECT_TRUE(starts_with(lines[at], program + ": data/secret/full/01.in: TLE: CPU time "))
        << lines[at];
    EXPECT_NE(lines[at].find("over the limit 1 s and its TLE margin 1.5 s"), std::string::npos)
        << lines[at];
    EXPECT_TRUE(starts_with(lines[at + 1], program + ": TLE (first on data/secret/full/01.in), "
                                                     "AC 2/3, score 40/100, slowest "))
        << lines[at + 1];
    EXPECT_EQ(lines[at + 2], "  groups: sample AC, full TLE 0/60, small AC 40/40; graded AC 40/100");
  }
  // The table of verdicts (lines 16 to 20), then the limit recorded.
  EXPECT_TRUE(starts_with(lines[16], "program ")) << lines[16];
  EXPECT_EQ(lines[21], "time limit 1 s written to problem.yaml");
  EXPECT_EQ(set.read("problem.yaml"),
            "problem_format_version: 2023-07\nname: cubes\nlimits:\n  time_limit: 1\n"
            "  memory: 256\n");

  const nlohmann::json report = nlohmann::json::parse(programs.read("report.json"));
  EXPECT_EQ(report["time_limit_seconds"], 1);
  EXPECT_EQ(report["max_score"], 100);
  EXPECT_EQ(report["time_limit"]["source"], "found");
  EXPECT_EQ(report["time_limit"]["rule"], "2023-07");
  EXPECT_EQ(report["time_limit"]["tle_margin_seconds"], 1.5);
  ASSERT_EQ(report["programs"].size(), 4u);
  const nlohmann::json& first = report["programs"][0];
  EXPECT_EQ(first["program"], right);
  EXPECT_EQ(first["score"], 100);
  const nlohmann::json& second = report["programs"][2];
  EXPECT_EQ(second["program"], partial);
  EXPECT_EQ(second["expected"], "PAC");
  EXPECT_EQ(second["score"], 40);
  EXPECT_EQ(second["groups"][1],
            (nlohmann::json{{"name", "full"}, {"verdict", "TLE"}, {"points", 0},
                            {"max_points", 60}, {"first_failure", "data/secret/full/01.in"}}));
  EXPECT_EQ(second["cases"][1]["input"], "data/secret/full/01.in");
  EXPECT_EQ(second["graded"], (nlohmann::json{{"verdict", "AC"}, {"score", 40}}));
}

TEST(JudgeProblem, RefusesBeforeTheFirstRunWhatCannotBeJudged) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir programs;
  const std::string right = make_script(programs, "accepted/right.sh", "echo 12\n");
  const std::string wrong = make_script(programs, "wrong_answer/wrong.sh", "echo 13\n");
  const std::string greedy = make_script(programs, "partially_accepted/greedy.sh",
                                         "# @EXPECTED_SCORE: 120\necho 12\n");
  judge_settings write;
  write.write_time_limit = true;
  judge_settings given = write;
  given.time_limit_given = true;
  struct row {
    const char* name;
    double plan_time_limit;
    std::vector<std::string> programs;
    judge_settings settings;
    std::string message;
  };
  const row rows[] = {
      {"no accepted program", 0, {wrong}, {},
       "no accepted program to find the time limit from: give one (from accepted/), or the "
       "limit with --time-limit"},
      {"a score above the points", 0, {right, greedy}, {},
       greedy + ": its expected score 120 is above the problem's 100 points"},
      {"writing a given limit", 0, {right}, given,
       "--write-time-limit records a time limit found from the accepted programs; this one is "
       "given by --time-limit"},
      {"writing the plan's limit", 2, {right}, write,
       "--write-time-limit records a time limit found from the accepted programs; this one is "
       "given by the plan"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    scratch_dir set;
    make_problem(set, "name: cubes\n", each.plan_time_limit);
    try {
      judge_in(set, each.programs, each.settings);
      ADD_FAILURE() << "judged";
    } catch (const failure& error) {
      EXPECT_EQ(error.what(), each.message);
    }
    EXPECT_EQ(set.read("problem.yaml"), "name: cubes\n");
  }
}

}  // namespace
}  // namespace cubecases
