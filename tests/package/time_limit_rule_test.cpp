// The time limit a problem's accepted programs give it, by each format's
// rule, the rule read from problem.yaml, and the limit written into the
// package's own file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "failure.h"
#include "scratch_dir.h"
#include "test_platform.h"
#include "time_limit_rule.h"

namespace cubecases {
namespace {

using testing::inside;
using testing::scratch_dir;

// The limit is the slowest accepted time multiplied by ac_to_time_limit, then rounded up to a
// multiple of time_resolution. The legacy rule multiplies 0.31 by 5 to get 1.55 and rounds to 2;
// the dated rule multiplies by 2 to get 0.62 and rounds to 1.
TEST(TimeLimitRule, FindsTheLimitFromTheSlowestAcceptedCaseByEachFormat) {
  // Copies of the dated rule with just the step changed, so a different result in their rows can
  // come only from the rounding.
  time_limit_rule tenth = dated_format_rule();
  tenth.time_resolution = 0.1;
  time_limit_rule half = dated_format_rule();
  half.time_resolution = 0.5;
  struct row {
    const char* name;
    time_limit_rule rule;
    double slowest;
    double limit;
    double margin;  // the limit a TLE program must pass
  };
  // The row with 0.4 s guards the rounding: 0.4 x 5 is already a multiple of the step, and one
  // step more would give 3. The instant rows guard the other end, where rounding 0 up would leave
  // a limit of 0 that no program could meet.
  const row rows[] = {
      {"2023-07", dated_format_rule(), 0.31, 1, 1.5},        // 0.62 up to 1
      {"legacy", legacy_format_rule(), 0.31, 2, 4},          // 1.55 up to 2
      {"2023-07, 1.2 s", dated_format_rule(), 1.2, 3, 4.5},  // 2.4 up to 3
      {"legacy, 0.4 s", legacy_format_rule(), 0.4, 2, 4},    // exactly 2 stays
      {"resolution 0.5", half, 0.31, 1, 1.5},                // 0.62 up to 1.0
      {"resolution 0.5, 0.8 s", half, 0.8, 2, 3},            // 1.6 up to 2.0
      {"resolution 0.1", tenth, 0.31, 0.7, 1.05},            // 0.62 up to 0.7
      // At least one step of the resolution, however fast.
      {"instant", dated_format_rule(), 0, 1, 1.5},
      {"instant, resolution 0.1", tenth, 0, 0.1, 0.15},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    const double limit = time_limit_for(each.slowest, each.rule);
    // Steps such as 0.1 have no exact binary form, so seven of them need not equal the literal
    // 0.7. A plain comparison could fail on the last bit.
    EXPECT_NEAR(limit, each.limit, 1e-9);
    // The margin builds on the rounded limit, not on the slowest time: 0.7 x 1.5 is 1.05, where
    // 0.62 x 1.5 would be 0.93.
    EXPECT_NEAR(limit * each.rule.time_limit_to_tle, each.margin, 1e-9);
  }
}

// A limit given by hand is not rounded, only compared with the slowest time multiplied by
// ac_to_time_limit. For the legacy rule 0.3 x 5 is 1.5 and fits into 2, while 0.45 x 5 is 2.25 and
// does not. Meeting the limit exactly still counts as leaving the margin.
TEST(TimeLimitRule, WarnsOfAnAcceptedProgramWithinTheMarginOfAGivenLimit) {
  struct row {
    time_limit_rule rule;
    double slowest;
    double limit;
    bool leaves;
  };
  const row rows[] = {
      {dated_format_rule(), 0.4, 1, true},    {dated_format_rule(), 0.5, 1, true},  // exactly x 2
      {dated_format_rule(), 0.6, 1, false},   {legacy_format_rule(), 0.3, 2, true},
      {legacy_format_rule(), 0.45, 2, false},
  };
  for (const row& each : rows) {
    EXPECT_EQ(leaves_margin(each.slowest, each.limit, each.rule), each.leaves)
        << each.rule.version << " " << each.slowest;
  }
}

// The version is settled first, since it decides both the defaults and which keys are looked at.
// Legacy starts from 5, 1 and 2, the dated formats from 2, 1 and 1.5, and a key that is present
// replaces just its own number. The flow row sets no time_limit_to_tle and so keeps 1.5.
TEST(TimeLimitRule, ReadsTheFormatVersionAndMultipliersOfProblemYaml) {
  struct row {
    const char* name;
    const char* text;
    const char* version;
    double ac;
    double resolution;
    double tle;
  };
  // In the last row each 9 is a trap: time_resolution outside limits, the legacy time_multiplier
  // in a dated file, and time_resolution one level too deep. Taking up one of them would change a
  // default.
  const row rows[] = {
      {"no version", "name: x\nlimits:\n  memory: 1024\n", "legacy", 5, 1, 2},
      {"empty file", "", "legacy", 5, 1, 2},
      {"legacy multipliers",
       "problem_format_version: legacy\nlimits:\n  time_multiplier: 3\n"
       "  time_safety_margin: 1.5  # ours\n",
       "legacy", 3, 1, 1.5},
      {"2023-07", "problem_format_version: 2023-07\n", "2023-07", 2, 1, 1.5},
      {"draft, quoted", "problem_format_version: '2023-07-draft'\n", "2023-07-draft", 2, 1, 1.5},
      {"2023-07 multipliers",
       "problem_format_version: \"2023-07\"\nlimits:\n  time_multipliers:\n"
       "    ac_to_time_limit: 3\n    time_limit_to_tle: 2\n  time_resolution: 0.5\n",
       "2023-07", 3, 0.5, 2},
      // Only the keys at their place count, and only those of the version.
      {"flow style",
       "{problem_format_version: 2023-07, limits: {time_multipliers: {ac_to_time_limit: 3},"
       " time_resolution: 0.5}}\n",
       "2023-07", 3, 0.5, 1.5},
      {"misplaced keys",
       "problem_format_version: 2023-07\ntime_resolution: 9\nlimits:\n  time_multiplier: 9\n"
       "  other:\n    time_resolution: 9\n",
       "2023-07", 2, 1, 1.5},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    const time_limit_rule rule = time_limit_rule_in(each.text, "problem.yaml");
    EXPECT_EQ(rule.version, each.version);
    // Exact comparison is fine here, because the numbers used, such as 1.5 and 0.5, are exact in
    // binary.
    EXPECT_EQ(rule.ac_to_time_limit, each.ac);
    EXPECT_EQ(rule.time_resolution, each.resolution);
    EXPECT_EQ(rule.time_limit_to_tle, each.tle);
  }
  // No limit can be rounded up to a multiple of 0, so the value is refused on reading. The try
  // block is used in place of EXPECT_THROW because the message matters too: it has to name the
  // file, the full key and the text found there.
  try {
    time_limit_rule_in("problem_format_version: 2023-07\nlimits:\n  time_resolution: 0\n",
                       "problem.yaml");
    ADD_FAILURE() << "a resolution of 0 was taken";
  } catch (const failure& error) {
    EXPECT_STREQ(error.what(),
                 "problem.yaml: limits.time_resolution: \"0\" is not a number above 0");
  }
}

// The edit is made in the text, not by writing the parsed YAML out again, which would lose
// comments and spacing. A new time_limit becomes the first key of limits, while an old one is
// replaced where it stands.
TEST(ProblemYamlTimeLimit, IsSetInTheLimitsBlockAndEveryOtherLineIsKept) {
  struct row {
    const char* name;
    const char* before;
    const char* after;
  };
  // The new line copies its surroundings: four spaces where memory has four, two where limits is
  // empty or new, and CR LF where the file uses it. A last line without a line feed is ended
  // first, or "limits:" would run on from "name: x".
  const row rows[] = {
      {"no limits block", "type: scoring\nname: \"x\"\n",
       "type: scoring\nname: \"x\"\nlimits:\n  time_limit: 3\n"},
      {"no final line feed", "name: x", "name: x\nlimits:\n  time_limit: 3\n"},
      {"empty file", "", "limits:\n  time_limit: 3\n"},
      {"memory only", "# by hand\nlimits:\n    memory: 2048\ngrading:\n  x: 1\n",
       "# by hand\nlimits:\n    time_limit: 3\n    memory: 2048\ngrading:\n  x: 1\n"},
      {"old time limit, with a comment",
       "limits:\n  memory: 1024\n  time_limit: 1.5   # was too low\n# end\n",
       "limits:\n  memory: 1024\n  time_limit: 3   # was too low\n# end\n"},
      {"an empty time limit", "limits:\n  time_limit:\n", "limits:\n  time_limit: 3\n"},
      {"an empty limits block", "limits:  # later\nname: x\n",
       "limits:  # later\n  time_limit: 3\nname: x\n"},
      // A time_limit deeper down, or outside limits:, is another key.
      {"other time limits",
       "time_limit: 9\nlimits:\n  time_multipliers:\n    time_limit: 9\n  memory: 1\n",
       "time_limit: 9\nlimits:\n  time_limit: 3\n  time_multipliers:\n    time_limit: 9\n"
       "  memory: 1\n"},
      {"CR LF", "name: x\r\nlimits:\r\n  memory: 1\r\n",
       "name: x\r\nlimits:\r\n  time_limit: 3\r\n  memory: 1\r\n"},
  };
  for (const row& each : rows) {
    EXPECT_EQ(with_problem_yaml_time_limit(each.before, "3", "problem.yaml"), each.after)
        << each.name;
  }
  // A flow mapping is a mapping too; limits that are no mapping are refused.
  EXPECT_EQ(with_problem_yaml_time_limit("limits: {memory: 1}\n", "3", "problem.yaml"),
            "limits: {time_limit: 3, memory: 1}\n");
  EXPECT_EQ(with_problem_yaml_time_limit("limits: {memory: 1, time_limit: 2}\n", "3", "p"),
            "limits: {memory: 1, time_limit: 3}\n");
  EXPECT_EQ(with_problem_yaml_time_limit("limits: {}\n", "3", "p"), "limits: {time_limit: 3}\n");
  // A key can't be added to the plain value 3 without throwing that value away, so the setter is
  // told to do it by hand.
  try {
    with_problem_yaml_time_limit("limits: 3\n", "3", "problem.yaml");
    ADD_FAILURE() << "limits: 3 was taken for a mapping";
  } catch (const failure& error) {
    EXPECT_STREQ(error.what(),
                 "problem.yaml: limits: is not a mapping (\"3\"); set its time_limit by hand");
  }
}

// Unlike in problem.yaml, a new line goes at the end of the file, at the top level. In the last
// row the indented time_limit belongs to subtasks, so it stays at 5 and a second line is added.
TEST(TaskYamlTimeLimit, ReplacesTheTopLevelLineOrAddsIt) {
  const std::pair<const char*, const char*> rows[] = {
      {"name: x\ntime_limit: 1.0  # s\nmemory_limit: 256\n",
       "name: x\ntime_limit: 2  # s\nmemory_limit: 256\n"},
      {"name: x\nmemory_limit: 256\n", "name: x\nmemory_limit: 256\ntime_limit: 2\n"},
      {"subtasks:\n  time_limit: 5\n", "subtasks:\n  time_limit: 5\ntime_limit: 2\n"},
  };
  for (const auto& [before, after] : rows) {
    EXPECT_EQ(with_task_yaml_time_limit(before, "2"), after) << before;
  }
}

// All steps share one folder and build on what the step before left there, so their order matters.
// Each part sets up or removes the files its checks depend on.
TEST(WriteTimeLimit, RewritesTheFileOfTheLayoutAndFormatAndRefusesTheOthers) {
  scratch_dir dir;
  const std::string dated = "problem_format_version: 2023-07\nlimits:\n  memory: 512\n";
  dir.write("problem.yaml", dated);
  dir.write("task.yaml", "name: x\n");
  const inside here(dir.path());
  file_system& files = system_file_system();
  const time_limit_rule legacy = legacy_format_rule();
  // The check is separate from the write, so a caller can learn that the limit has no place to go
  // before any time is spent on finding it.
  EXPECT_NO_THROW(check_time_limit_can_be_written(files, set_layout::kattis, dated_format_rule()));
  write_time_limit(files, set_layout::kattis, dated_format_rule(), 1.5);
  EXPECT_EQ(dir.read("problem.yaml"),
            "problem_format_version: 2023-07\nlimits:\n  time_limit: 1.5\n  memory: 512\n");
  // The legacy format has no key for it: its problem.yaml stays as it is.
  dir.write("problem.yaml", "name: x\n");
  EXPECT_NO_THROW(check_time_limit_can_be_written(files, set_layout::kattis, legacy));
  write_time_limit(files, set_layout::kattis, legacy, 3);
  EXPECT_EQ(dir.read(".timelimit"), "3\n");
  // A second write must replace the file's content. Appending would leave both 3 and 2 in it.
  write_time_limit(files, set_layout::kattis, legacy, 2);
  EXPECT_EQ(dir.read(".timelimit"), "2\n");
  EXPECT_EQ(dir.read("problem.yaml"), "name: x\n");
  write_time_limit(files, set_layout::cms, dated_format_rule(), 2);
  EXPECT_EQ(dir.read("task.yaml"), "name: x\ntime_limit: 2\n");

  // These two layouts have no file for a time limit, so the check refuses them although
  // problem.yaml and task.yaml are both present.
  EXPECT_THROW(check_time_limit_can_be_written(files, set_layout::dot, legacy), failure);
  EXPECT_THROW(check_time_limit_can_be_written(files, set_layout::polygon, legacy), failure);
  dir.write("problem.yaml", "problem_format_version: 2023-07\nlimits: 3\n");
  EXPECT_THROW(check_time_limit_can_be_written(files, set_layout::kattis, dated_format_rule()),
               failure);
  // The refused check has left the file as it was.
  EXPECT_EQ(dir.read("problem.yaml"), "problem_format_version: 2023-07\nlimits: 3\n");
  // Without problem.yaml this is no problem's root, nor is .timelimit written.
  std::filesystem::remove(scratch_dir::native(dir.file("problem.yaml")));
  std::filesystem::remove(scratch_dir::native(dir.file(".timelimit")));
  // A .timelimit could be created anywhere, so for the legacy format the missing problem.yaml is
  // the only sign that this is the wrong folder.
  EXPECT_THROW(check_time_limit_can_be_written(files, set_layout::kattis, legacy), failure);
  std::filesystem::remove(scratch_dir::native(dir.file("task.yaml")));
  EXPECT_THROW(check_time_limit_can_be_written(files, set_layout::cms, dated_format_rule()),
               failure);
  // The three files were removed by hand above, so an entry found now would have been made by a
  // check that failed.
  EXPECT_TRUE(testing::entries(dir).empty());
}

}  // namespace
}  // namespace cubecases
