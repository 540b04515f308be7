// Judging a problem whole: the time limit from the accepted programs, the
// groups' scores, the limit written into the package (the time limit rule
// and its writing are tested in tests/package) and the memory limit given
// over the plan's.

#include <gtest/gtest.h>

#include <algorithm>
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

// Sets just the three fields the tests vary; make_problem fills in the directory itself before it
// puts the group in the manifest.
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
// 12, which the judge takes as it is.  `time_limit` and `memory_mb` are
// the plan's.
void make_problem(const scratch_dir& set, const std::string& problem_yaml, double time_limit = 0,
                  int memory_mb = 1024) {
  // The manifest is built up in memory first and written after the loops, so that its text lists
  // the groups and cases they add. Its case_count of 3 has to agree with the loops below.
  manifest header;
  header.version = "test";
  header.layout = set_layout::kattis;
  header.case_count = 3;
  header.problem = "cubes";
  header.memory_limit_mb = memory_mb;
  // A limit of 0, the default, stands for a plan that gives none: the judge then has to find one
  // from the accepted programs. With 2, the limit counts as given by the plan.
  header.time_limit_seconds = time_limit;
  // The three arrays run in step: index 0 is sample, 1 small, 2 full. The points add up to 0 + 40
  // + 60 = 100, the maximum score that the expected lines and the report's max_score repeat.
  const char* const folders[] = {"data/sample", "data/secret/small", "data/secret/full"};
  const int points[] = {0, 40, 60};
  const int cubes[] = {2, 2, 4};
  for (int at = 0; at < 3; ++at) {
    case_group group = group_of(at == 0 ? "sample" : at == 1 ? "small" : "full", points[at], 1);
    group.directory = folders[at];
    header.groups.push_back(group);
  }
  // The naming is taken from the header once its groups are in. Cases are numbered from 1 through
  // the whole problem, but file names start again in each folder: cases 2 and 3 are
  // data/secret/small/01.in and data/secret/full/01.in.
  const case_naming naming = naming_of(header);
  for (int at = 0; at < 3; ++at) {
    const case_file_names names = naming.names_of(at + 1);
    std::filesystem::create_directories(scratch_dir::native(set.file(folders[at])));
    // The first line holds n and m, with m = 0, and n lines of six faces follow. Full's input
    // starts "4 0" and the others "2 0", so a script that reads n can tell full's case by n >= 4
    // and behave differently there.
    std::string input = std::to_string(cubes[at]) + " 0\n";
    for (int cube = 0; cube < cubes[at]; ++cube) input += "1 2 3 4 5 6\n";
    set.write(names.input, input);
    set.write(names.answer, "12\n");
    // The answer 12 recorded here matches the .ans file just written, and the group's name is
    // copied from the header so that the case and its group agree.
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
  // These texts repeat the points above by hand: range 0 40 and 0 60 in the two groups, 0 100 over
  // them. A change to the points array has to be made here too.
  for (const auto& [folder, text] : testdata) {
    set.write(std::string(folder) + "/testdata.yaml", text);
  }
}

// Makes the shell script `path` in `dir` with `body` after its "#!" line.
std::string make_script(const scratch_dir& dir, const std::string& path, const std::string& body) {
  // The folder in `path` matters as much as the body: it tells the judge what to expect of the
  // program, as accepted/ means AC and partially_accepted/ means PAC.
  const std::filesystem::path file = scratch_dir::native(dir.file(path));
  std::filesystem::create_directories(file.parent_path());
  dir.write(path, "#!/bin/sh\n" + body);
  // Without the execute permission the system would refuse to start the script, whatever its body.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  // This same string is handed to the judge and is what its output calls the program, so the tests
  // build their expected lines from it.
  return dir.file(path);
}

// Right on every case but full's, where it runs for ever.
const char kSlowOnFull[] = "read n m\nif [ \"$n\" -ge 4 ]; then while :; do :; done; fi\necho 12\n";

// Right on every case, with a fixed amount of work on full's: a shell
// loop, slower than any run of a script that only answers.
const char kWorkOnFull[] =
    "read n m\nif [ \"$n\" -ge 4 ]; then i=0; while [ $i -lt 200000 ]; do i=$((i + 1)); "
    "done; fi\necho 12\n";

// What judge_current_directory printed and returned.
struct judged_problem {
  // True when each program did what its folder expects, which may well be to fail: a wrong_answer
  // program that gets WA leaves it true.
  bool met = false;
  std::vector<std::string> lines;
};

// Runs the judge with the problem's folder as the current directory. A failure the judge throws
// passes through to the caller, which the test of refusals relies on.
judged_problem judge_in(const scratch_dir& set, const std::vector<std::string>& programs,
                        const judge_settings& settings) {
  // The output goes to a scratch directory of its own, so the capture adds no file to the problem
  // being judged.
  scratch_dir streams;
  std::FILE* out = std::fopen(streams.file("out").c_str(), "wb");
  judged_problem judged;
  {
    const inside here(set.path());
    judged.met = judge_current_directory(programs, settings, system_file_system(), out, out);
  }
  // Closing flushes what is still buffered; read any earlier, the file could lack its last lines.
  std::fclose(out);
  const std::string text = streams.read("out");
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find('\n', begin);
    // Each line is kept without its newline, so the tests can compare whole lines with plain
    // strings.
    judged.lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return judged;
}

bool starts_with(const std::string& text, const std::string& start) {
  // A `text` shorter than `start` simply compares unequal: compare cuts the range at the end of
  // the text, and position 0 is valid even in an empty string.
  return text.compare(0, start.size(), start) == 0;
}

TEST(JudgeProblem, FindsTheTimeLimitFromTheAcceptedProgramsScoresGroupsAndWritesTheLimit) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir set;
  scratch_dir programs;
  // The format version selects the 2023-07 rule named in the output, and the limits key already
  // holds a memory limit, so the test can see where a time limit is put in beside it.
  make_problem(set, "problem_format_version: 2023-07\nname: cubes\nlimits:\n  memory: 256\n");
  const std::string wrong = make_script(programs, "wrong_answer/wrong.sh", "echo 13\n");
  const std::string partial = make_script(programs, "partially_accepted/slow.sh", kSlowOnFull);
  const std::string right = make_script(programs, "accepted/right.sh", "read n m\necho 12\n");
  const std::string slow = make_script(programs, "time_limit_exceeded/slow.sh", kSlowOnFull);
  judge_settings settings;
  settings.write_time_limit = true;
  settings.report = programs.file("report.json");
  // The accepted program is given third on purpose: only a judge that reorders the programs can
  // print it first. The other three keep the order given here.
  const judged_problem judged = judge_in(set, {wrong, partial, right, slow}, settings);
  EXPECT_TRUE(judged.met);
  const std::vector<std::string>& lines = judged.lines;
  // An ASSERT, since the checks below index up to lines[25]. The 26 lines are 3 on the limit, 2
  // for the right program, 5 for the wrong one, 3 for each slow one, 5 of table, 4 of verdicts and
  // the last on problem.yaml.
  ASSERT_EQ(lines.size(), 26u);
  // The accepted program runs first, and is printed once the limit is found.
  EXPECT_EQ(lines[0], "time limit: to be found from the accepted programs, which run first, "
                      "under 60 s");
  // The measured time differs from run to run, so the comparison stops after its first decimal: it
  // holds as long as the slowest case takes under 0.1 s.
  EXPECT_TRUE(starts_with(lines[1], "time limit 1 s, found by the 2023-07 rule: the slowest AC "
                                    "case, 0.0"))
      << lines[1];
  // Any of the three cases may turn out the slowest for so short a script, so the check names the
  // program but leaves the case open.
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
  // Each slow program fills three lines, its failure, its summary and its groups, so partial
  // starts at 10 and slow at 13. Their scripts are the same; only the folder, and so the
  // expectation, differs.
  for (const std::size_t at : {10, 13}) {
    const std::string program = at == 10 ? partial : slow;
    // Stopped at its TLE margin by the CPU clock, or by the wall clock
    // first on a machine too loaded to give it 1.5 s of CPU in 4 s.
    EXPECT_TRUE(starts_with(lines[at], program + ": data/secret/full/01.in: TLE: ")) << lines[at];
    const bool by_cpu =
        lines[at].find("TLE: CPU time ") != std::string::npos &&
        lines[at].find("over the limit 1 s and its TLE margin 1.5 s") != std::string::npos;
    const bool by_wall = lines[at].find("TLE: wall time over 4 s") != std::string::npos;
    EXPECT_TRUE(by_cpu || by_wall) << lines[at];
    // Sample and small are right, 2 of 3 cases, but sample carries no points, so the score is
    // small's 40 alone; full's 60 are lost.
    EXPECT_TRUE(starts_with(lines[at + 1], program + ": TLE (first on data/secret/full/01.in), "
                                                     "AC 2/3, score 40/100, slowest "))
        << lines[at + 1];
    EXPECT_EQ(lines[at + 2],
              "  groups: sample AC, full TLE 0/60, small AC 40/40; graded AC 40/100");
  }
  // The table of verdicts (lines 16 to 20), each program's verdict line
  // under it, lined up with it (sample, full, small), then the limit
  // recorded.
  EXPECT_TRUE(starts_with(lines[16], "program ")) << lines[16];
  // One letter for each group's verdict, a small one for the sample: "a T A" is sample accepted,
  // full over time, small accepted.
  const std::string verdicts[] = {"a A A", "w W W", "a T A", "a T A"};
  // The order of the run, with the accepted program first and then the others as given, not the
  // order of the command line.
  const std::string* const names[] = {&right, &wrong, &partial, &slow};
  std::size_t width = 0;
  for (const std::string* name : names) width = std::max(width, name->size());
  for (std::size_t at = 0; at < 4; ++at) {
    // Each name is padded to the longest one and followed by two spaces. A name 3 characters short
    // of the longest gets 3 + 2 = 5 spaces before its verdicts.
    EXPECT_EQ(lines[21 + at],
              *names[at] + std::string(width - names[at]->size(), ' ') + "  " + verdicts[at]);
  }
  EXPECT_EQ(lines[25], "time limit 1 s written to problem.yaml");
  // The whole file is compared: the new key goes in under limits, ahead of memory, and every other
  // byte stays as it was.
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
  // The report keeps the order of the run as well, so index 0 is right and index 2 is partial,
  // which was given second.
  const nlohmann::json& first = report["programs"][0];
  EXPECT_EQ(first["program"], right);
  EXPECT_EQ(first["score"], 100);
  const nlohmann::json& second = report["programs"][2];
  EXPECT_EQ(second["program"], partial);
  EXPECT_EQ(second["expected"], "PAC");
  EXPECT_EQ(second["score"], 40);
  // Comparing the whole object also catches a key too many or too few. Index 1 is full, because
  // groups and cases are both listed by folder name here: sample, full, small.
  EXPECT_EQ(second["groups"][1], (nlohmann::json{{"name", "full"},
                                                 {"verdict", "TLE"},
                                                 {"points", 0},
                                                 {"max_points", 60},
                                                 {"first_failure", "data/secret/full/01.in"}}));
  EXPECT_EQ(second["cases"][1]["input"], "data/secret/full/01.in");
  // The graded verdict is AC although the program's own is TLE: data/secret is graded with
  // accept_if_any_accepted, and small was accepted for its 40 points.
  EXPECT_EQ(second["graded"], (nlohmann::json{{"verdict", "AC"}, {"score", 40}}));
}

// `text` with the times and memory that end a case line, " (0.00 s CPU,
// 0.00 s wall, 3 MB)", each made " (times)".
std::string without_times(const std::string& text) {
  std::string kept;
  for (std::size_t begin = 0; begin < text.size();) {
    // The last line may lack a newline; find then gives npos, which min turns into the text's
    // size, and the loop ends after that line.
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    std::string line = text.substr(begin, end - begin);
    // Searching from the right finds the bracket that opens the times, so an earlier " (" in the
    // line is kept.
    const std::size_t times = line.rfind(" (");
    // The size is checked first because size() - 4 is unsigned and would wrap round on a shorter
    // line.
    if (times != std::string::npos && line.size() > 4 &&
        line.compare(line.size() - 4, 4, " MB)") == 0) {
      line = line.substr(0, times) + " (times)";
    }
    // A newline is put back only where the text had one. Progress is drawn without newlines, so
    // inventing one here would spoil the comparison.
    kept += line + (end < text.size() ? "\n" : "");
    begin = end + 1;
  }
  return kept;
}

TEST(JudgeProblem, ClearsTheProgressLineBeforeEachCaseLineAndDrawsTheNextAfterIt) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir set;
  scratch_dir programs;
  // The plan gives 2 s, so the judge has no limit to find and can run a wrong_answer program
  // alone.
  make_problem(set, "name: cubes\n", 2);
  const std::string wrong = make_script(programs, "wrong_answer/wrong.sh", "echo 13\n");
  judge_settings settings;
  settings.show_progress = true;
  // The progress stream is the output's file, as a terminal shows both.
  scratch_dir streams;
  std::FILE* out = std::fopen(streams.file("out").c_str(), "wb");
  {
    const inside here(set.path());
    EXPECT_TRUE(judge_current_directory({wrong}, settings, system_file_system(), out, out));
  }
  std::fclose(out);
  const std::string seen = without_times(streams.read("out"));
  // A carriage return to the start of the line, then the terminal's sequence that erases to its
  // end.
  const std::string clear = "\r\033[K";
  std::string expected;
  // In the judges' order, full before small, so "case 2 of 3" is full's.
  const char* const inputs[] = {"data/sample/01.in", "data/secret/full/01.in",
                                "data/secret/small/01.in"};
  for (int at = 0; at < 3; ++at) {
    // For the first case the bytes are: clear, "judging ...: case 1 of 3" with no newline, clear,
    // then the case's line with its newline. Without the second clear, the case's line would run
    // on from the progress text.
    expected += clear + "judging " + wrong + ": case " + std::to_string(at + 1) + " of 3" + clear +
                wrong + ": " + inputs[at] + ": WA: expected 12, got \"13\" (times)\n";
  }
  expected += clear + wrong + ": WA (first on data/sample/01.in)";
  // Only the start is compared, as the summary goes on with times that vary. If `seen` is too
  // short, substr returns all of it, and the test fails with both texts shown.
  EXPECT_EQ(seen.substr(0, expected.size()), expected);
}

TEST(JudgeProblem, FindsTheLimitFromTheSlowestCaseOfTheSlowestAcceptedProgram) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir programs;
  const std::string quick = make_script(programs, "accepted/quick.sh", "read n m\necho 12\n");
  // Only full's case does the 200000 steps of the loop, so both the program and the case that must
  // set the limit are known beforehand.
  const std::string heavy = make_script(programs, "accepted/heavy.sh", kWorkOnFull);
  // Either program first: the slowest is found whatever the order.
  const std::vector<std::vector<std::string>> orders = {{quick, heavy}, {heavy, quick}};
  for (const std::vector<std::string>& order : orders) {
    SCOPED_TRACE(order[0]);
    scratch_dir set;
    make_problem(set, "problem_format_version: 2023-07\nname: cubes\n");
    judge_settings settings;
    // Both rounds use this path, so each report has to be read before the next round writes its
    // own.
    settings.report = programs.file("report.json");
    const judged_problem judged = judge_in(set, order, settings);
    EXPECT_TRUE(judged.met);
    ASSERT_GE(judged.lines.size(), 2u);
    EXPECT_NE(judged.lines[1].find("(" + heavy + ", data/secret/full/01.in)"), std::string::npos)
        << judged.lines[1];
    // The slowest AC run of the report, of any program on any case.
    const nlohmann::json report = nlohmann::json::parse(programs.read("report.json"));
    // Works out the slowest run again from the report's cases, apart from the judge's own sum.
    // Starting from 0 with a strict comparison, the first of equal times is kept, and `where`
    // stays empty if no run was AC.
    double slowest = 0;
    std::string where;
    for (const nlohmann::json& program : report["programs"]) {
      for (const nlohmann::json& run : program["cases"]) {
        if (run["verdict"] != "AC" || run["cpu_seconds"].get<double>() <= slowest) continue;
        slowest = run["cpu_seconds"].get<double>();
        where = program["program"].get<std::string>() + ", " + run["input"].get<std::string>();
      }
    }
    EXPECT_EQ(where, heavy + ", data/secret/full/01.in");
    // Exact equality is meant: both numbers are CPU times from the same report, so they should be
    // one measurement and not merely close.
    EXPECT_EQ(report["time_limit"]["slowest_ac_seconds"].get<double>(), slowest);
  }
}

TEST(JudgeProblem, WritesNoLimitWhenAnAcceptedProgramMissesItsExpectation) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir programs;
  const std::string right = make_script(programs, "accepted/right.sh", "read n m\necho 12\n");
  struct row {
    const char* path;  // of an accepted program
    const char* body;  // right on every case but full's
  };
  // The first program prints a wrong answer on full; the second prints the right one and then
  // exits with status 3, so it misses AC although its output is correct.
  const row rows[] = {
      {"accepted/wrong-on-full.sh",
       "read n m\nif [ \"$n\" -ge 4 ]; then echo 13; else echo 12; fi\n"},
      {"accepted/exit3-on-full.sh", "read n m\necho 12\nif [ \"$n\" -ge 4 ]; then exit 3; fi\n"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.path);
    scratch_dir set;
    make_problem(set, "problem_format_version: 2023-07\nname: cubes\n");
    const std::string missing = make_script(programs, each.path, each.body);
    judge_settings settings;
    settings.write_time_limit = true;
    // A sound accepted program runs beside the faulty one, so a limit could still be found; what
    // must stop the writing is the other program's failure.
    const judged_problem judged = judge_in(set, {right, missing}, settings);
    EXPECT_FALSE(judged.met);
    const std::string why = missing + ": does not meet its expectation: expected AC";
    EXPECT_TRUE(std::any_of(judged.lines.begin(), judged.lines.end(),
                            [&](const std::string& line) { return starts_with(line, why); }));
    // Calling back() on an empty vector is undefined, so an empty output has to end the test here.
    ASSERT_FALSE(judged.lines.empty());
    EXPECT_EQ(judged.lines.back(), "time limit not written to problem.yaml: an accepted program "
                                   "does not meet its expectation");
    EXPECT_EQ(set.read("problem.yaml"), "problem_format_version: 2023-07\nname: cubes\n");
  }
}

TEST(JudgeProblem, TheMemoryLimitGivenOverridesThePlans) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir programs;
  // Right, once it has taken 100 MB: refused under a cap of 64 MB, which
  // it says (std::bad_alloc), and then fails.
  const std::string burst = make_script(programs, "memory_limit_exceeded/burst.sh",
                                        "read n m\n'" CUBECASES_TEST_PROGRAM
                                        "' burst </dev/null >/dev/null || exit 1\necho 12\n");
  struct row {
    const char* name;
    bool given;  // --memory-limit
    int option_mb, plan_mb;
    int limit_mb;         // the limit judged at
    const char* verdict;  // of each case
  };
  // The third row has an option of 1024 that is not marked as given: the plan's 64 must win, which
  // shows that the flag decides and not the value.
  const row rows[] = {
      {"a lower limit given", true, 64, 1024, 64, "MLE"},
      {"a higher limit given", true, 1024, 64, 1024, "AC"},
      {"none given", false, 1024, 64, 64, "MLE"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    scratch_dir set;
    make_problem(set, "name: cubes\n", 0, each.plan_mb);
    judge_settings settings;
    // The only program here is not an accepted one, so no time limit could be found. A generous 60
    // s leaves memory as the limit that is tested.
    settings.time_limit_given = true;
    settings.limits.time_limit_seconds = 60;
    settings.memory_limit_given = each.given;
    settings.limits.memory_limit_mb = each.option_mb;
    settings.report = programs.file("report.json");
    const judged_problem judged = judge_in(set, {burst}, settings);
    // The program lies in memory_limit_exceeded/, so its expectation is met exactly when the
    // verdict is MLE; under a limit high enough it gets AC and misses it.
    EXPECT_EQ(judged.met, std::string(each.verdict) == "MLE");
    const nlohmann::json report = nlohmann::json::parse(programs.read("report.json"));
    EXPECT_EQ(report["memory_limit_mb"], each.limit_mb);
    for (const nlohmann::json& run : report["programs"][0]["cases"]) {
      EXPECT_EQ(run["verdict"], each.verdict) << run;
    }
  }
}

TEST(JudgeProblem, RefusesBeforeTheFirstRunWhatCannotBeJudged) {
  if (testing::kWindows) GTEST_SKIP() << "the programs are shell scripts";
  scratch_dir programs;
  const std::string right = make_script(programs, "accepted/right.sh", "echo 12\n");
  const std::string wrong = make_script(programs, "wrong_answer/wrong.sh", "echo 13\n");
  // The expected score stands in a comment of the script, which the shell ignores. Its 120 is more
  // than the 40 + 60 points the problem has.
  const std::string greedy =
      make_script(programs, "partially_accepted/greedy.sh", "# @EXPECTED_SCORE: 120\necho 12\n");
  judge_settings write;
  write.write_time_limit = true;
  // A copy of `write` with a given limit added, so the two settings differ in that one flag.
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
      {"no accepted program",
       0,
       {wrong},
       {},
       "no accepted program to find the time limit from: give one (from accepted/), or the "
       "limit with --time-limit"},
      {"a score above the points",
       0,
       {right, greedy},
       {},
       greedy + ": its expected score 120 is above the problem's 100 points"},
      {"writing a given limit",
       0,
       {right},
       given,
       "--write-time-limit records a time limit found from the accepted programs; this one is "
       "given by --time-limit"},
      {"writing the plan's limit",
       2,
       {right},
       write,
       "--write-time-limit records a time limit found from the accepted programs; this one is "
       "given by the plan"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    scratch_dir set;
    make_problem(set, "name: cubes\n", each.plan_time_limit);
    try {
      judge_in(set, each.programs, each.settings);
      // Reached only if the judge returned instead of throwing. Without this line such a row would
      // pass unnoticed.
      ADD_FAILURE() << "judged";
    } catch (const failure& error) {
      EXPECT_EQ(error.what(), each.message);
    }
    // The refusal must leave the package as it was, also in the two rows that asked for the limit
    // to be written.
    EXPECT_EQ(set.read("problem.yaml"), "name: cubes\n");
  }
}

}  // namespace
}  // namespace cubecases
