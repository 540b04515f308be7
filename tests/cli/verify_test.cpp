// End-to-end tests of --verify: the built program checking a set on disk,
// in the generated layout and the judges' layouts, with its manifest and
// without.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "process.h"
#include "test_platform.h"
#include "verify_output.h"

namespace cubecases {
namespace {

using testing::answer_file_name;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;

// Works on one directory in two steps: a fresh set of four cases must pass, then three of them are
// damaged in different ways and case 4 is left alone. A line for case 4 in the second report would
// mean that one case's fault spills over to another.
TEST(Verify, PassesAFreshTestSetAndReportsEachFault) {
  scratch_dir dir;
  // Without a manifest each answer is checked against the input beside it.
  ASSERT_EQ(run_cubecases(dir.path(), {{"--no-manifest"}, "4\n5 1\n30 10\n30 10\n8 0\n"}).exit_code,
            0);
  const run_result sound = run_cubecases(dir.path(), {{"--verify"}, ""});
  EXPECT_EQ(sound.exit_code, 0) << sound.out << sound.err;
  // The sound summary can go on after "all sound", for example with "; catches ...". The
  // comparison is made on what without_strength returns, so this test does not pin that ending.
  EXPECT_EQ(without_strength(sound.out), "4 cases checked, all sound\n");

  // A wrong answer, a cube line turned into another pairing, a lost answer.
  const std::string answer = dir.read(".1.out");
  // Adding 1 modulo kModulus gives a different value that is still in the range of an answer, and
  // the line feed is put back. Only the value is wrong, not the form of the file.
  dir.write(".1.out", std::to_string((std::stoi(answer) + 1) % kModulus) + "\n");
  std::vector<std::string> lines = lines_of(dir.read(".2.in"));
  // The first line, "30 10", is kept and each of the 30 cube lines is replaced by a well-formed
  // one. The input therefore still reads correctly, and the damage shows up as an answer that no
  // longer fits the cubes, reported against .2.out.
  std::string edited = lines[0] + "\n";
  for (std::size_t at = 1; at < lines.size(); ++at) edited += "1 2 3 4 5 6\n";
  dir.write(".2.in", edited);
  std::filesystem::remove(dir.file(".3.out"));

  const run_result faulty = run_cubecases(dir.path(), {{"--verify"}, ""});
  EXPECT_EQ(faulty.exit_code, 1);
  const std::vector<std::string> report = lines_of(faulty.out);
  // Three faults and the summary make four lines; the sound case 4 gets none. This has to be an
  // ASSERT, since the lines below index into the report.
  ASSERT_EQ(report.size(), 4u) << faulty.out;
  // No seed is given, so the drawn cubes and their answers are not known here. Only the start of
  // each line is compared, up to the opening quote of the value held.
  EXPECT_EQ(report[0].rfind("case 1: .1.out: holds \"", 0), 0u) << report[0];
  EXPECT_EQ(report[1].rfind("case 2: .2.out: holds \"", 0), 0u) << report[1];
  EXPECT_EQ(report[2], "case 3: .3.out: No such file or directory");
  EXPECT_EQ(report[3], "4 cases checked, 3 faulty");
}

TEST(Verify, ReportsABrokenInputFileAndAnEmptyDirectory) {
  scratch_dir dir;
  dir.write(".1.in", "2 0\n1 2 3 4 5 6\n");
  dir.write(".1.out", "6\n");
  const run_result broken = run_cubecases(dir.path(), {{"--verify"}, ""});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_EQ(broken.out, "case 1: .1.in:3: expected cube 2 of 2, found end of file\n"
                        "1 case checked, 1 faulty\n");
  scratch_dir empty;
  const run_result none = run_cubecases(empty.path(), {{"--verify"}, ""});
  EXPECT_EQ(none.exit_code, 1);
  // A directory with no cases is a failure, not a set of zero sound cases: the exit code is 1 and
  // the message names the first file looked for.
  EXPECT_EQ(none.out, "no cases to check: .1.in is missing\n");
}

// Each row damages a fresh set of five cases and is compared with the whole output, so an
// unexpected extra line fails as surely as a missing one. The faults of cases come first, by
// number, then stray files, then the summary.
TEST(Verify, ReportsEveryDamageToATestSetInCaseOrder) {
  namespace fs = std::filesystem;
  struct row {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they work
    // on comes in through the directory argument.
    void (*damage)(const scratch_dir&);
    std::vector<std::string> report;  // "{4}", "{5}": the answer of case 4, 5
    // The report when the set has its manifest, where it differs.
    std::vector<std::string> report_with_manifest = {};
  };
  // The manifest changes which cases count as part of the set. For the orphan .7.out, without a
  // manifest the highest name sets the size: case 6 is missing and case 7 lacks its input, so 7
  // are checked and 2 faulty. With it, the set is the five listed cases plus the unlisted case 7,
  // so 6 are checked and 1 is faulty.
  const row rows[] = {
      {"a lost input file",
       [](const scratch_dir& d) { fs::remove(d.file(".3.in")); },
       {"case 3: .3.out has no .3.in beside it", "5 cases checked, 1 faulty"}},
      {"a lost case",
       [](const scratch_dir& d) {
         // With both files gone nothing of case 3 is left to find. Without a manifest the gap is
         // noticed because case 5 stands above it; with one, because the case is listed.
         fs::remove(d.file(".3.in"));
         fs::remove(d.file(".3.out"));
       },
       {"case 3: .3.in and .3.out are missing, below case 5", "5 cases checked, 1 faulty"},
       {"case 3: .3.in and .3.out are missing, listed in cubecases.json",
        "5 cases checked, 1 faulty"}},
      {"two lost cases",
       [](const scratch_dir& d) {
         // Neighbouring lost cases are folded into one line with a range, but the summary still
         // counts each of them: 2 faulty.
         for (const char* name : {".2.in", ".2.out", ".3.in", ".3.out"}) fs::remove(d.file(name));
       },
       {"cases 2 to 3: their files are missing, below case 5", "5 cases checked, 2 faulty"},
       {"cases 2 to 3: their files are missing, listed in cubecases.json",
        "5 cases checked, 2 faulty"}},
      {"an orphan answer above the set",
       [](const scratch_dir& d) { d.write(".7.out", "6\n"); },
       {"case 6: .6.in and .6.out are missing, below case 7",
        "case 7: .7.out has no .7.in beside it", "7 cases checked, 2 faulty"},
       {"case 7: .7.out is not listed in cubecases.json (from another run?)",
        "6 cases checked, 1 faulty"}},
      {"a leftover temporary file",
       [](const scratch_dir& d) { d.write(".3.in.tmp.AbC123", "1 0\n"); },
       {".3.in.tmp.AbC123: a temporary file left by an interrupted run",
        "5 cases checked, 0 faulty, 1 stray file"}},
      {"a leftover manifest temporary",
       [](const scratch_dir& d) { d.write("cubecases.json.tmp.x1Y2z3", "{"); },
       {"cubecases.json.tmp.x1Y2z3: a temporary file left by an interrupted run",
        "5 cases checked, 0 faulty, 1 stray file"}},
      {"a staging folder a killed run left",
       [](const scratch_dir& d) {
         // The folder counts as one stray file whatever it holds. The .6.in inside must not be
         // taken for a case 6 of the set.
         fs::create_directories(d.file(".cubecases-staging.q7Rt2x"));
         d.write(".cubecases-staging.q7Rt2x/.6.in", "1 0\n");
       },
       {".cubecases-staging.q7Rt2x: a staging folder left by an interrupted run (the next run in "
        "this directory removes it)",
        "5 cases checked, 0 faulty, 1 stray file"}},
      {"a case name with a leading zero",
       [](const scratch_dir& d) { d.write(".04.out", "6\n"); },
       {".04.out: not a case name (cases are numbered 1, 2, ... without leading zeros)",
        "5 cases checked, 0 faulty, 1 stray file"}},
      {"a directory under a case name",
       [](const scratch_dir& d) {
         // The file has to go first, since a directory cannot be created under a name that a
         // regular file holds.
         fs::remove(d.file(".2.in"));
         fs::create_directory(d.file(".2.in"));
       },
       {"case 2: .2.in: is a directory, not a regular file", "5 cases checked, 1 faulty"}},
      {"bytes after the right answer line",
       [](const scratch_dir& d) { d.write(".4.out", d.read(".4.out") + "extra\n"); },
       {"case 4: .4.out: holds \"{4}\\x0aextra\\x0a\", expected \"{4}\\x0a\"",
        "5 cases checked, 1 faulty"}},
      {"several faults",
       [](const scratch_dir& d) {
         // The cases are damaged in the order 5, 1, 3, with a stray file in between, while the
         // report must list 1, 3, 5 and then the stray. The order of the output therefore cannot
         // come from the order of the changes.
         d.write(".5.out", "x");
         d.write(".1.out", "");
         d.write(".2.in.tmp.x", "");
         fs::remove(d.file(".3.in"));
       },
       {"case 1: .1.out: holds \"\", expected \"6\\x0a\"", "case 3: .3.out has no .3.in beside it",
        "case 5: .5.out: holds \"x\", expected \"{5}\\x0a\"",
        ".2.in.tmp.x: a temporary file left by an interrupted run",
        "5 cases checked, 3 faulty, 1 stray file"}},
  };
  // Each damage is reported alike with and without the manifest, but for
  // what only the manifest tells: which cases the set has.
  for (const bool with_manifest : {false, true}) {
    for (const row& r : rows) {
      // Each row gets a new set for each setting of with_manifest, so damage does not build up
      // from one row to the next.
      scratch_dir dir;
      // Case 1 has one cube and no least number of flips: 6.
      const std::string parameters = "5\n1 0\n30 5\n200 70\n40 9\n300 100\n";
      // A manifest is written by default, so the run that should have one needs no argument. The
      // check of cubecases.json below confirms that the set is of the intended kind before it is
      // damaged.
      const std::vector<std::string> generate =
          with_manifest ? std::vector<std::string>{} : std::vector<std::string>{"--no-manifest"};
      ASSERT_EQ(run_cubecases(dir.path(), {generate, parameters}).exit_code, 0);
      ASSERT_EQ(dir.exists("cubecases.json"), with_manifest);
      // Reads the answer as generated, without its final line feed, to fill the marks {4} and {5}.
      // It must be called before the damage is done, because some rows overwrite these very files.
      auto answer_of = [&](int i) {
        const std::string text = dir.read(answer_file_name(i));
        return text.substr(0, text.size() - 1);
      };
      // An empty report_with_manifest stands for "the same report either way", so a row gives the
      // second list only where the two differ.
      const std::vector<std::string>& report =
          with_manifest && !r.report_with_manifest.empty() ? r.report_with_manifest : r.report;
      std::string expected;
      for (std::string line : report) {
        for (int i = 4; i <= 5; ++i) {
          const std::string mark = "{" + std::to_string(i) + "}";
          // One line can hold the same mark twice, as the row with extra bytes does for what is
          // held and what is expected, so the search repeats until no mark is left. It ends
          // because an answer contains no braces.
          for (std::size_t at; (at = line.find(mark)) != std::string::npos;) {
            line.replace(at, mark.size(), answer_of(i));
          }
        }
        expected += line + "\n";
      }
      // The damage comes after the expected text has been built from the sound answers; the other
      // way round, the expectation would be made from damaged files.
      r.damage(dir);
      // The report must come out in case order with -j 4 too.
      const run_result run = run_cubecases(dir.path(), {{"--verify", "-j", "4"}, ""});
      // The exit code is 1 also for the rows where 0 cases are faulty: a stray file alone is
      // enough to fail the check.
      EXPECT_EQ(run.exit_code, 1) << r.what << with_manifest;
      EXPECT_EQ(run.out, expected) << r.what << with_manifest;
      EXPECT_EQ(run.err, "") << r.what << with_manifest;
    }
  }
}

// Gives the same files to both commands: --verify must reject any departure from the generated
// layout, while --solve must read the same numbers and answer 6.
TEST(Verify, RequiresTheGeneratedLayoutWhichSolveAccepts) {
  // The README's --solve cubes with m = 1: only flipping on both cubes closes
  // the walks, all six of them.
  const std::string generated = "2 1\n1 2 3 5 4 6\n6 2 3 5 4 1\n";
  {
    // First the exact text passes with the answer 6. This shows that the failures in the table
    // below come from the spelling alone and not from the cubes or the answer.
    scratch_dir dir;
    dir.write(".1.in", generated);
    dir.write(".1.out", "6\n");
    const run_result sound = run_cubecases(dir.path(), {{"--verify"}, ""});
    EXPECT_EQ(sound.exit_code, 0) << sound.err;
    EXPECT_EQ(without_strength(sound.out), "1 case checked, all sound\n");
  }
  struct row {
    std::string text;
    const char* fault;
  };
  const std::string cubes = "1 2 3 5 4 6\n6 2 3 5 4 1\n";
  const row rows[] = {
      {"2 1\r\n1 2 3 5 4 6\r\n6 2 3 5 4 1\r\n", ".1.in:1: CR LF line end"},
      {"2 1\n1 2 3 5\t4 6\n6 2 3 5 4 1\n", ".1.in:2: tab"},
      {"2 +1\n" + cubes, ".1.in:1: '+' sign in \"+1\""},
      {"2 01\n" + cubes, ".1.in:1: leading zero in \"01\""},
      {"2 1\n1  2 3 5 4 6\n6 2 3 5 4 1\n", ".1.in:2: more than one space between fields"},
      {"2 1\n" + cubes.substr(0, cubes.size() - 1), ".1.in:3: no final line feed"},
  };
  for (const row& r : rows) {
    scratch_dir dir;
    dir.write(".1.in", r.text);
    dir.write(".1.out", "6\n");
    const run_result verify = run_cubecases(dir.path(), {{"--verify"}, ""});
    EXPECT_EQ(verify.exit_code, 1) << r.text;
    EXPECT_EQ(verify.out, std::string("case 1: ") + r.fault + "\n1 case checked, 1 faulty\n");
    const run_result solve = run_cubecases(dir.path(), {{"--solve", ".1.in"}, ""});
    EXPECT_EQ(solve.exit_code, 0) << r.text << solve.err;
    EXPECT_EQ(solve.out, "6\n") << r.text;
  }
  scratch_dir dir;
  // A single line of 1048576 digits with no line feed. It must be reported as too long rather than
  // as a number out of range or a missing line end.
  dir.write(".1.in", std::string(1 << 20, '1'));
  dir.write(".1.out", "6\n");
  const run_result big = run_cubecases(dir.path(), {{"--verify"}, ""});
  EXPECT_EQ(big.exit_code, 1);
  EXPECT_EQ(big.out, "case 1: .1.in:1: line too long\n1 case checked, 1 faulty\n");
}

// ---- --verify: the judges' layouts and the manifest ------------------------

// The names of a layout's files, as the README's table of layouts gives
// them for a set of fewer than 100 cases.
struct judge_layout {
  // The value given to --layout, also used to label failures.
  const char* name;
  const char* input;  // printf pattern of the number
  const char* answer;
  int first;  // the number of case 1
};
// The numbering differs as well as the names: case 2 is .2.in, 02.in, 02 and input/input1.txt in
// the order of the rows. The two-digit padding holds just for small sets, so tests that use this
// table must keep to those.
const judge_layout kJudgeLayouts[] = {
    {"dot", ".%d.in", ".%d.out", 1},
    {"kattis", "%02d.in", "%02d.ans", 1},
    {"polygon", "%02d", "%02d.a", 1},
    {"cms", "input/input%d.txt", "output/output%d.txt", 0},
};

// Turns a case number, counted from 1, into the layout's own number: case 1 gives 1 - 1 + 0 = 0
// for cms and 1 for the others. The pattern is handed to snprintf as its format, so it must take
// exactly one int.
std::string file_of(const char* pattern, const judge_layout& kind, int case_number) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, case_number - 1 + kind.first);
  return name;
}
std::string input_of(const judge_layout& kind, int case_number) {
  return file_of(kind.input, kind, case_number);
}
std::string answer_of(const judge_layout& kind, int case_number) {
  return file_of(kind.answer, kind, case_number);
}

// Generates a set in `dir`; false when the run fails.
bool generate_set(const scratch_dir& dir, const judge_layout& kind, const char* seed,
                  const std::string& parameters) {
  const run_result run =
      run_cubecases(dir.path(), {{"--layout", kind.name, "--seed", seed}, parameters});
  // An EXPECT records unwanted error output without leaving the function. The return value lets
  // the caller stop with ASSERT_TRUE when there is no set to work on.
  EXPECT_EQ(run.err, "") << kind.name;
  return run.exit_code == 0;
}

// Copies both files of case `case_number` from one set into another.
void copy_case(const scratch_dir& from, const scratch_dir& to, const judge_layout& kind,
               int case_number) {
  // Input and answer are copied together so that the pair agrees with itself. An input copied
  // alone could be found out simply because its answer does not fit.
  for (const std::string& name : {input_of(kind, case_number), answer_of(kind, case_number)}) {
    to.write(name, from.read(name));
  }
}

// Two sets share their parameters and differ in the seed, so a case copied across has the n and m
// listed and a right answer. What gives it away is that the manifest's seed and parameters lead to
// other cubes.
TEST(VerifyManifest, CatchesAConsistentPairCopiedFromAnotherRunInEveryLayout) {
  const std::string parameters = "3\n4 0\n5 1\n6 2\n";
  for (const judge_layout& kind : kJudgeLayouts) {
    scratch_dir set;
    scratch_dir other;
    ASSERT_TRUE(generate_set(set, kind, "1", parameters));
    ASSERT_TRUE(generate_set(other, kind, "2", parameters));
    // The copy below tests something only if the two seeds drew different cubes for case 2.
    ASSERT_NE(set.read(input_of(kind, 2)), other.read(input_of(kind, 2))) << kind.name;
    // No --layout is given here, although the set may be in any of the four layouts: the manifest
    // says which one it is.
    const run_result fresh = run_cubecases(set.path(), {{"--verify"}, ""});
    EXPECT_EQ(fresh.exit_code, 0) << kind.name << fresh.out << fresh.err;
    EXPECT_EQ(without_strength(fresh.out), "3 cases checked, all sound\n") << kind.name;

    copy_case(other, set, kind, 2);
    // Shared by the runs with and without the manifest. Once the manifest is removed the layout
    // has to be named, as the last check in the loop shows.
    const std::vector<std::string> in_layout = {"--verify", "--layout", kind.name};
    const run_result mixed = run_cubecases(set.path(), {in_layout, ""});
    EXPECT_EQ(mixed.exit_code, 1) << kind.name;
    EXPECT_EQ(mixed.out, "case 2: " + input_of(kind, 2) +
                             " is not the input this set's seed and parameters give (from "
                             "another run?)\n3 cases checked, 1 faulty\n");
    EXPECT_EQ(mixed.err, "") << kind.name;

    // Without the manifest every pair is consistent, and nothing else tells
    // the runs apart.
    std::filesystem::remove(set.file("cubecases.json"));
    const run_result alone = run_cubecases(set.path(), {in_layout, ""});
    EXPECT_EQ(alone.exit_code, 0) << kind.name << alone.out << alone.err;
    EXPECT_EQ(without_strength(alone.out), "3 cases checked, all sound\n") << kind.name;
    if (std::string(kind.name) != "dot") {
      // Checked in the dot layout, the default, the set is not there.
      const run_result dot = run_cubecases(set.path(), {{"--verify"}, ""});
      EXPECT_EQ(dot.exit_code, 1) << kind.name;
      EXPECT_EQ(dot.out, "no cases to check: .1.in is missing\n") << kind.name;
    }
  }
}

TEST(VerifyManifest, ReportsACaseRemovedAndAnExtraCaseInEveryLayout) {
  for (const judge_layout& kind : kJudgeLayouts) {
    scratch_dir set;
    scratch_dir bigger;
    // Both sets come from different seeds, and the second has a fifth case to copy over later.
    ASSERT_TRUE(generate_set(set, kind, "7", "4\n3 0\n3 1\n3 2\n3 3\n"));
    ASSERT_TRUE(generate_set(bigger, kind, "8", "5\n3 0\n3 1\n3 2\n3 3\n3 0\n"));

    // The last case is gone: only the manifest knows that it belongs.
    std::filesystem::remove(set.file(input_of(kind, 4)));
    // Removing the highest case leaves no gap in the numbers, unlike the loss of a middle case, so
    // the files alone still look like a complete set of three.
    std::filesystem::remove(set.file(answer_of(kind, 4)));
    const std::string lost = "case 4: " + input_of(kind, 4) + " and " + answer_of(kind, 4) +
                             " are missing, listed in cubecases.json\n";
    const run_result removed = run_cubecases(set.path(), {{"--verify"}, ""});
    EXPECT_EQ(removed.exit_code, 1) << kind.name;
    EXPECT_EQ(removed.out, lost + "4 cases checked, 1 faulty\n");
    // The manifest is kept in memory so that the set can be checked once without it and then be
    // given it back.
    const std::string manifest = set.read("cubecases.json");
    std::filesystem::remove(set.file("cubecases.json"));
    const run_result alone = run_cubecases(set.path(), {{"--verify", "--layout", kind.name}, ""});
    EXPECT_EQ(without_strength(alone.out), "3 cases checked, all sound\n") << kind.name;
    // Case 4 is still missing when the manifest returns. The last report therefore has both
    // faults: case 4 lost and case 5 not listed, 2 of 5.
    set.write("cubecases.json", manifest);

    // A case beyond the list, sound in itself.
    copy_case(bigger, set, kind, 5);
    const run_result extra = run_cubecases(set.path(), {{"--verify", "-j", "3"}, ""});
    EXPECT_EQ(extra.exit_code, 1) << kind.name;
    EXPECT_EQ(extra.out, lost + "case 5: " + input_of(kind, 5) + " and " + answer_of(kind, 5) +
                             " are not listed in cubecases.json (from another run?)\n"
                             "5 cases checked, 2 faulty\n");
  }
}

TEST(VerifyManifest, ReportsTheCasesAFailedRunDidNotPublish) {
  // The run stops at case 3 (n = 0): its manifest lists cases 1 and 2 of 3.
  const std::string failing = "3\n2 0\n3 1\n0 0\n";
  scratch_dir fresh;
  // The run fails, yet the two cases before the bad one are published with a manifest that records
  // both the 3 cases asked for and the 2 listed. That difference lets --verify say "not published"
  // instead of just "missing".
  EXPECT_EQ(run_cubecases(fresh.path(), {{"--seed", "5"}, failing}).exit_code, 1);
  const run_result short_set = run_cubecases(fresh.path(), {{"--verify"}, ""});
  EXPECT_EQ(short_set.exit_code, 1);
  EXPECT_EQ(short_set.out,
            "case 3: .3.in and .3.out are missing, not published: cubecases.json lists 2 of the 3 "
            "cases of its run (an interrupted or failed run?)\n"
            "3 cases checked, 1 faulty\n");

  // The same run over a set of an earlier run leaves its case 3 behind.
  scratch_dir rerun;
  // This run must succeed, as it is the one that leaves a complete case 3 on disk.
  ASSERT_EQ(run_cubecases(rerun.path(), {{"--seed", "4"}, "3\n2 0\n3 1\n4 0\n"}).exit_code, 0);
  EXPECT_EQ(run_cubecases(rerun.path(), {{"--seed", "5"}, failing}).exit_code, 1);
  const run_result mixed = run_cubecases(rerun.path(), {{"--verify"}, ""});
  EXPECT_EQ(mixed.exit_code, 1);
  // Case 3 now has both files, so it is not missing. They belong to the run with seed 4, while the
  // manifest is that of seed 5 and lists cases 1 and 2, so they are reported as not listed.
  EXPECT_EQ(mixed.out,
            "case 3: .3.in and .3.out are not listed in cubecases.json (from another run?)\n"
            "3 cases checked, 1 faulty\n");
}

TEST(VerifyManifest, ChecksEachAnswerAgainstTheManifestAndTheCubes) {
  // One cube with no least number of flips: only no flip closes a walk, from
  // each of the six labels: 6.  With m = 1 nothing closes: 0.
  struct row {
    // Names the row in failure messages. The three replacements below can be combined freely, and
    // a null one leaves that file or value as generated.
    const char* what;
    const char* manifest_answer;  // replaces the manifest's 6, when given
    const char* input;            // replaces .1.in, when given
    const char* answer;           // replaces .1.out, when given
    const char* report;
  };
  // The rows separate what is compared with what. In the first, the manifest and .1.out agree on
  // 7, so only counting from the cubes shows the error. In the third, the input and answer agree
  // (m = 1 gives 0), so only the listed parameters do.
  const row rows[] = {
      {"a wrong answer listed and written", "7", nullptr, "7\n",
       "case 1: cubecases.json lists the answer 7, but the cubes give 6"},
      {"a wrong answer written", nullptr, nullptr, "7\n",
       "case 1: .1.out: holds \"7\\x0a\", expected \"6\\x0a\""},
      {"a consistent pair of other parameters", nullptr, "1 1\n1 2 3 4 5 6\n", "0\n",
       "case 1: .1.in has n = 1 and m = 1, but cubecases.json lists n = 1 and m = 0"},
      {"the input out of the generated layout", nullptr, "1 0\r\n1 2 3 4 5 6\r\n", nullptr,
       "case 1: .1.in:1: CR LF line end"},
  };
  for (const row& r : rows) {
    scratch_dir dir;
    ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "9"}, "1\n1 0\n"}).exit_code, 0);
    // The rows rely on 6 being the generated answer: it is searched for in the manifest and stands
    // in the expected reports.
    ASSERT_EQ(dir.read(".1.out"), "6\n");
    if (r.manifest_answer) {
      std::string manifest = dir.read("cubecases.json");
      const std::size_t at = manifest.find("\"answer\": 6");
      ASSERT_NE(at, std::string::npos) << manifest;
      // 11 is the length of "answer": 6 with its quotes, colon, space and digit, so exactly the
      // old field is replaced and what follows it stays.
      manifest.replace(at, 11, std::string("\"answer\": ") + r.manifest_answer);
      dir.write("cubecases.json", manifest);
    }
    if (r.input) dir.write(".1.in", r.input);
    if (r.answer) dir.write(".1.out", r.answer);
    const run_result run = run_cubecases(dir.path(), {{"--verify"}, ""});
    EXPECT_EQ(run.exit_code, 1) << r.what;
    EXPECT_EQ(run.out, std::string(r.report) + "\n1 case checked, 1 faulty\n") << r.what;
  }
}

// A manifest that cannot be used ends the check before any case is reported: standard output stays
// empty and the reason goes to standard error, unlike the faults of a set.
TEST(VerifyManifest, RefusesABadManifestOrAnotherLayout) {
  struct row {
    const char* what;
    const char* from;  // replaced in the manifest by `to`; all of it when null
    // Together with the field above it selects one of three edits: both given, a part is replaced;
    // only this one, the whole text; neither, the manifest stays as it is and the arguments cause
    // the error.
    const char* to;
    std::vector<std::string> args;
    const char* error;
  };
  const row rows[] = {
      {"not JSON",
       nullptr,
       "{\"tool\": \"cubecases\",",
       {"--verify"},
       "cubecases.json: not a valid JSON document"},
      {"a wrong field",
       "\"seed\": 3,",
       "\"seed\": \"3\",",
       {"--verify"},
       "cubecases.json: \"seed\" must be a whole number"},
      {"format 2",
       "\"format\": 1,",
       "\"format\": 2,",
       {"--verify"},
       "cubecases.json: manifest format 2 is not supported (this version reads format 1)"},
      {"another layout",
       nullptr,
       nullptr,
       {"--verify", "--layout", "kattis"},
       "--layout kattis: cubecases.json describes a set in the dot layout"},
  };
  for (const row& r : rows) {
    scratch_dir dir;
    // The seed must be 3, because one row searches the manifest for that very field.
    ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "3"}, "2\n2 0\n3 1\n"}).exit_code, 0);
    std::string manifest = dir.read("cubecases.json");
    if (r.from) {
      const std::size_t at = manifest.find(r.from);
      ASSERT_NE(at, std::string::npos) << r.what << manifest;
      // Only the length of the old text counts for what is cut out; the new text may be longer, as
      // when 3 becomes "3" in quotes.
      manifest.replace(at, std::strlen(r.from), r.to);
    } else if (r.to) {
      manifest = r.to;
    }
    dir.write("cubecases.json", manifest);
    const run_result run = run_cubecases(dir.path(), {r.args, ""});
    EXPECT_EQ(run.exit_code, 1) << r.what;
    EXPECT_EQ(run.out, "") << r.what;
    EXPECT_EQ(run.err, std::string("cubecases: ") + r.error + "\n") << r.what;
  }
}

// An input the manifest lists is the drawn text and not a byte more: what
// follows its last cube line is a fault, however little.
TEST(VerifyManifest, ReportsBytesAppendedAfterTheLastCubeLine) {
  for (const char* layout_name : {"dot", "cms"}) {
    scratch_dir dir;
    ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "5", "--layout", layout_name}, "2\n3 0\n2 1\n"})
                  .exit_code,
              0);
    const std::string input = std::string(layout_name) == "dot" ? ".1.in" : "input/input0.txt";
    const std::string sound = dir.read(input);
    for (const char* extra : {"\n", " ", "x", "1 2 3 4 5 6\n"}) {
      // Built from the saved sound text each time, so the additions do not pile up. An empty line,
      // a lone space, a letter and a complete cube line must all give the same report.
      dir.write(input, sound + extra);
      const run_result run = run_cubecases(dir.path(), {{"--verify"}, ""});
      EXPECT_EQ(run.exit_code, 1) << layout_name << " " << extra;
      EXPECT_EQ(run.out, "case 1: " + input + ":5: extra line after the last cube\n" +
                             "2 cases checked, 1 faulty\n")
          << layout_name << " " << extra;
    }
  }
}

// Names of ten digits, as a set of 10^9 cases or more has them, are
// case names; a set of that count that lists one case is one case short
// of nothing.
TEST(Verify, ReadsTheTenDigitNamesOfTheLargestSets) {
  scratch_dir dir;
  // Announces 10^9 cases and gives one. The run fails at case 2 but publishes case 1, and its name
  // is ten digits wide because the width follows the announced count, not the number of cases
  // written.
  const run_result run = run_cubecases(
      dir.path(), {{"-C", "k", "--layout", "kattis", "--seed", "1"}, "1000000000\n1 0\n"});
  ASSERT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "cubecases: case 2: expected n and m, found end of input\n");
  ASSERT_TRUE(dir.exists("k/0000000001.in"));
  const run_result listed = run_cubecases(dir.path(), {{"-C", "k", "--verify"}, ""});
  EXPECT_EQ(listed.exit_code, 1);
  // The 999999999 cases without files take one line as a range, and the summary still counts every
  // one of them as faulty.
  EXPECT_EQ(listed.out,
            "cases 2 to 1000000000: their files are missing, not published: cubecases.json "
            "lists 1 of the 1000000000 cases of its run (an interrupted or failed run?)\n"
            "1000000000 cases checked, 999999999 faulty\n");
  // Without the manifest nothing tells of the announced count. Case 1 is the highest on disk, so
  // the set is complete with one case, provided that its ten-digit name is recognised.
  std::filesystem::remove(scratch_dir::native(dir.file("k/cubecases.json")));
  const run_result named =
      run_cubecases(dir.path(), {{"-C", "k", "--verify", "--layout", "kattis"}, ""});
  EXPECT_EQ(named.exit_code, 0) << named.out;
  EXPECT_EQ(without_strength(named.out), "1 case checked, all sound\n");
}

// A pass-fail plan of two groups, for a legacy Kattis package.
const char kLegacyKattisPlan[] = R"(name = "cubewalk"
seed = 5

[[group]]
name = "sample"
cases = [[3, 0]]

[[group]]
name = "full"
n = [1, 10]
cases = [[5, 2], [10, 0]]
)";

// Relative to the scratch directory. The checks run inside cubewalk, so their messages give the
// path without that first folder.
const char kValidator[] = "cubewalk/input_validators/cubecases/validator.cpp";

// The reason for finding no compiler is dropped; callers need just a yes or no to skip their test.
bool has_compiler() {
  std::string why_not;
  return find_cxx_compiler(why_not).has_value();
}

// The package of kLegacyKattisPlan in `dir`/cubewalk.
void write_legacy_package(const scratch_dir& dir) {
  dir.write("problem.toml", kLegacyKattisPlan);
  const run_result planned = run_cubecases(
      dir.path(), {{"--plan", "problem.toml", "--layout", "kattis", "-C", "cubewalk"}});
  // In a helper an ASSERT leaves only the helper. The calling test records the failure but carries
  // on with whatever package is there.
  ASSERT_EQ(planned.exit_code, 0) << planned.err;
}

TEST(VerifyValidator, ALegacyKattisPackagesValidatorRejectsEveryInvalidInput) {
  if (!has_compiler()) GTEST_SKIP() << "no C++ compiler on this machine";
  scratch_dir dir;
  write_legacy_package(dir);
  const run_result sound = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
  EXPECT_EQ(sound.exit_code, 0) << sound.out << sound.err;
  // The plan's groups have 1 + 2 = 3 cases. The expected text stops after "built with " because
  // the compiler named there depends on the machine.
  EXPECT_TRUE(testing::contains(
      sound.out, "3 cases checked, all sound; the validator rejects all 40 invalid inputs (built "
                 "with "))
      << sound.out;
}

TEST(VerifyValidator, AValidatorEditedToTakeNOfZeroAndBelowFailsNamingTheInputs) {
  if (!has_compiler()) GTEST_SKIP() << "no C++ compiler on this machine";
  scratch_dir dir;
  write_legacy_package(dir);
  std::string source = dir.read(kValidator);
  const std::string check = "if (n < kMinCubes || n > kMaxCubes) {";
  const std::string bound = "int n_min = kMinCubes;";
  // The edits depend on the exact wording of the generated validator. If that wording changes, the
  // test stops here instead of calling replace with npos, which would throw.
  ASSERT_NE(source.find(check), std::string::npos);
  ASSERT_NE(source.find(bound), std::string::npos);
  // The new check returns early for a negative n and no longer stops n = 0, while an n above
  // kMaxCubes is still caught. The lower bound stands in a second place too, so that is loosened
  // next.
  source.replace(source.find(check), check.size(), "if (n < 0) return {};\n  if (n > kMaxCubes) {");
  source.replace(source.find(bound), bound.size(), "int n_min = -1;");
  dir.write(kValidator, source);
  const run_result planted = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
  EXPECT_EQ(planted.exit_code, 1);
  // All three cases are sound, so the "2 faulty" are the two invalid inputs wrongly accepted. The
  // note about the edited source is not counted.
  EXPECT_EQ(planted.out,
            "input_validators/cubecases: accepts the invalid input n_zero (n from 1 to 1009)\n"
            "input_validators/cubecases: accepts the invalid input n_negative (n from 1 to 1009)\n"
            "note: input_validators/cubecases/validator.cpp is not the validator cubecases "
            "writes (changed by hand?); the judges run it as it is\n"
            "3 cases checked, 2 faulty\n");
}

TEST(VerifyValidator, WithoutACompilerOnPathTheRunIsANoteAndTheSetStaysSound) {
  // ValidatorRun.WithoutACompilerTheRunIsSkippedWithANote runs there.
  if (testing::kWindows) GTEST_SKIP() << "the test launcher adds no environment on Windows";
  scratch_dir dir;
  write_legacy_package(dir);
  run_request request{{"--verify"}};
  // PATH names a folder that does not exist, so none of the usual compilers can be found there. An
  // empty CXX must count as not set, as the expected note says.
  request.environment = {{"PATH", dir.path() + "/nothing-here"}, {"CXX", ""}};
  const run_result skipped = run_cubecases(dir.file("cubewalk"), request);
  EXPECT_EQ(skipped.exit_code, 0) << skipped.out << skipped.err;
  // The note must be the first line, ahead of the summary, and the exit code stays 0: a validator
  // that could not be run is no fault of the set.
  EXPECT_EQ(lines_of(skipped.out).front(),
            "note: the validator was not run on the invalid inputs and the cases: no C++ "
            "compiler on PATH (c++, g++, clang++) and CXX is not set");
  EXPECT_TRUE(testing::contains(skipped.out, "3 cases checked, all sound; catches "))
      << skipped.out;
}

}  // namespace
}  // namespace cubecases
