// End-to-end tests of --solve and --verify.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_support.h"

namespace cubecases {
namespace {

using testing::case_names;
using testing::entries;
using testing::expect_sound_case;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;

// Runs the built program in throwaway directories and compares exit code, standard output and
// standard error with what --solve and --verify must give. Expected answers come from a generating
// run in the same directory or from cubes that can be counted by hand: an answer counts the pairs
// of a starting label and a set of at least m flipped cubes that bring the label back to itself.
// Where a generated set is damaged, the order matters: generate, read the answers still needed,
// damage, verify. Every test owns its scratch_dir, so no files pass from one test to another.
TEST(Solve, AgreesWithTheGeneratedAnswers) {
  scratch_dir dir;
  // Generating has to succeed first, since it writes both the inputs solved below and the answers
  // they are compared with. The cases grow from one cube to 1009, the largest n.
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "4\n1 0\n12 3\n200 100\n1009 600\n", {}}).exit_code, 0);
  const run_result run =
      run_cubecases(dir.path(), {{"--solve", ".1.in", ".2.in", ".3.in", ".4.in"}, "", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The answer files keep their line feeds, so joining them gives one line per file in the order
  // of the arguments.
  EXPECT_EQ(run.out, dir.read(".1.out") + dir.read(".2.out") + dir.read(".3.out") +
                         dir.read(".4.out"));
  EXPECT_EQ(run.err, "");
}

// In a cube line the first and last, second and fourth, and third and fifth labels lie opposite
// each other; flipping a cube takes a label to its opposite.
TEST(Solve, AnswersHandWrittenCases) {
  scratch_dir dir;
  dir.write("alike.in", "3 1\n1 6 5 4 3 2\n1 6 5 4 3 2\n2 5 4 3 6 1\n");  // 1-2 6-4 5-3 each
  dir.write("one.in", "1 0\n4 2 6 1 3 5\n");
  dir.write("readme.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");  // the same three pairs
  const run_result run = run_cubecases(dir.path(), {{"--solve", "alike.in", "one.in", "readme.in"}, "", {}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Alike cubes cancel in pairs, so a set of flips closes all six labels if its size is even and
  // none if it is odd. Three cubes, m = 1: C(3, 2) = 3 sets, 6 * 3 = 18. One cube, m = 0: only the
  // empty set, 6. Two cubes, m = 0: no flip or both, 12.
  EXPECT_EQ(run.out, "18\n6\n12\n");
}

TEST(Solve, ReportsAMalformedFileWithItsLine) {
  scratch_dir dir;
  dir.write("good.in", "1 0\n1 2 3 4 5 6\n");
  dir.write("bad.in", "2 0\n1 2 3 4 5 6\n1 2 3 4 5 5\n");
  const run_result run = run_cubecases(dir.path(), {{"--solve", "good.in", "bad.in"}, "", {}});
  EXPECT_EQ(run.exit_code, 1);
  // The good file comes first, so its answer is out before the bad one ends the run; a failing run
  // keeps what it has printed.
  EXPECT_EQ(run.out, "6\n");
  EXPECT_EQ(run.err, "cubecases: bad.in:3: the labels are not an arrangement of 1 to 6\n");
  const run_result missing = run_cubecases(dir.path(), {{"--solve", "none.in"}, "", {}});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "cubecases: none.in: No such file or directory\n");
}

TEST(Verify, PassesAFreshTestSetAndReportsEachFault) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "4\n5 1\n30 10\n30 10\n8 0\n", {}}).exit_code, 0);
  const run_result sound = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(sound.exit_code, 0) << sound.out << sound.err;
  EXPECT_EQ(sound.out, "4 cases checked, all sound\n");

  // A wrong answer, a cube line turned into another pairing, a lost answer.
  const std::string answer = dir.read(".1.out");
  // Adding 1 modulo kModulus gives a different number that is still a possible answer: kModulus -
  // 1 turns into 0, not into kModulus.
  dir.write(".1.out", std::to_string((std::stoi(answer) + 1) % kModulus) + "\n");
  std::vector<std::string> lines = lines_of(dir.read(".2.in"));
  std::string edited = lines[0] + "\n";
  // Thirty alike cubes with m = 10 have the answer 6 times the sum of C(30, k) over even k >= 10,
  // 182378205 modulo 1000000007, while .2.out still holds the answer of the random cubes.
  for (std::size_t at = 1; at < lines.size(); ++at) edited += "1 2 3 4 5 6\n";
  dir.write(".2.in", edited);
  std::filesystem::remove(dir.file(".3.out"));

  const run_result faulty = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(faulty.exit_code, 1);
  const std::vector<std::string> report = lines_of(faulty.out);
  // Three faulty cases and the summary make four lines: case 4 is untouched and must add none. The
  // ASSERT guards the indexing below.
  ASSERT_EQ(report.size(), 4u) << faulty.out;
  // rfind from position 0 can match only at the start, so this tests a prefix. The number after it
  // depends on cubes drawn without a fixed seed.
  EXPECT_EQ(report[0].rfind("case 1: .1.out: holds \"", 0), 0u) << report[0];
  EXPECT_EQ(report[1].rfind("case 2: .2.out: holds \"", 0), 0u) << report[1];
  EXPECT_EQ(report[2], "case 3: .3.out: No such file or directory");
  EXPECT_EQ(report[3], "4 cases checked, 3 faulty");
}

TEST(Verify, ReportsABrokenInputFileAndAnEmptyDirectory) {
  scratch_dir dir;
  dir.write(".1.in", "2 0\n1 2 3 4 5 6\n");
  dir.write(".1.out", "6\n");
  const run_result broken = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_EQ(broken.out, "case 1: .1.in:3: expected cube 2 of 2, found end of file\n"
                        "1 case checked, 1 faulty\n");
  // A directory without cases has to fail; otherwise --verify in the wrong directory would pass.
  scratch_dir empty;
  const run_result none = run_cubecases(empty.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "no cases to check: .1.in is missing\n");
}

// ---- --solve on many files -------------------------------------------------

// 1009 alike cubes (pairs 1-2, 6-4, 5-3 each): a walk closes after an even
// number of flips, so the answer is 6 times the sum of C(1009, k) over even
// k >= m: for m = 505, 719454448 modulo 1000000007.
std::string alike_case(int m) {
  // The literal 1009 and kMaxCubes must stay equal, or the file would announce another number of
  // cubes than it holds.
  std::string text = "1009 " + std::to_string(m) + "\n";
  for (int cube = 0; cube < kMaxCubes; ++cube) text += "1 6 5 4 3 2\n";
  return text;
}

// The file with 1009 cubes comes first and the tiny ones after it, so with several threads later
// answers can be ready earlier and have to be held back.
TEST(Solve, PrintsInTheOrderOfTheFilesWhateverTheThreads) {
  scratch_dir dir;
  dir.write("slow.in", alike_case(505));
  dir.write("one.in", "1 0\n4 2 6 1 3 5\n");                   // 6
  dir.write("readme.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");  // 12
  dir.write("bad.in", "1 0\n1 2 3 4 5 5\n");
  const std::pair<const char*, const char*> kinds[] = {
      {"slow.in", "719454448\n"}, {"one.in", "6\n"}, {"readme.in", "12\n"}};
  std::vector<std::string> args = {"--solve"};
  std::string expected;
  std::string first_forty;
  // The three kinds take turns, 20 files of each; first_forty ends after index 39, just before the
  // file that is replaced below.
  for (int at = 0; at < 60; ++at) {
    args.push_back(kinds[at % 3].first);
    expected += kinds[at % 3].second;
    if (at < 40) first_forty += kinds[at % 3].second;
  }
  // One job gives the plain sequential run, 3 and 16 share the files out; the expected text is the
  // same for all of them.
  for (const char* jobs : {"1", "3", "16"}) {
    std::vector<std::string> with_jobs = args;
    with_jobs.insert(with_jobs.begin(), {"-j", jobs});
    const run_result run = run_cubecases(dir.path(), {with_jobs, "", {}});
    EXPECT_EQ(run.exit_code, 0) << jobs << run.err;
    EXPECT_EQ(run.out, expected) << jobs;

    // A faulty 41st file: the 40 answers before it, then the fault.
    with_jobs[3 + 40] = "bad.in";  // after "-j", the jobs and "--solve"
    const run_result stopped = run_cubecases(dir.path(), {with_jobs, "", {}});
    EXPECT_EQ(stopped.exit_code, 1) << jobs;
    // Answers of files after the bad one must not appear, even if another thread has already
    // worked them out.
    EXPECT_EQ(stopped.out, first_forty) << jobs;
    EXPECT_EQ(stopped.err, "cubecases: bad.in:2: the labels are not an arrangement of 1 to 6\n");
  }
}

TEST(Solve, StopsAtALineTooLong) {
  scratch_dir dir;
  // 1048576 digits without a line feed: the length has to be reported, not a number out of range
  // or a missing field.
  dir.write("big.in", std::string(1 << 20, '1'));
  const run_result run = run_cubecases(dir.path(), {{"--solve", "big.in"}, "", {}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cubecases: big.in:1: line too long\n");
}

// ---- --verify: the whole set, in the generated layout ----------------------

TEST(Verify, ReportsEveryDamageToATestSetInCaseOrder) {
  namespace fs = std::filesystem;
  // damage is a plain function pointer, so the lambdas below cannot capture; what they need comes
  // through the scratch_dir.
  struct row {
    const char* what;
    void (*damage)(const scratch_dir&);
    std::vector<std::string> report;  // "{4}", "{5}": the answer of case 4, 5
  };
  // Every row starts from a sound set of five cases. The highest number seen sets how many count
  // as checked, so a gap below it is a faulty case: a lone .7.out makes 7 checked, with 6 and 7
  // faulty.
  const row rows[] = {
      {"a lost input file", [](const scratch_dir& d) { fs::remove(d.file(".3.in")); },
       {"case 3: .3.out has no .3.in beside it", "5 cases checked, 1 faulty"}},
      {"a lost case",
       [](const scratch_dir& d) {
         fs::remove(d.file(".3.in"));
         fs::remove(d.file(".3.out"));
       },
       {"case 3: .3.in and .3.out are missing, below case 5", "5 cases checked, 1 faulty"}},
      {"two lost cases",
       [](const scratch_dir& d) {
         // Neighbouring gaps share one report line but count singly, hence 2 faulty.
         for (const char* name : {".2.in", ".2.out", ".3.in", ".3.out"}) fs::remove(d.file(name));
       },
       {"cases 2 to 3: their files are missing, below case 5", "5 cases checked, 2 faulty"}},
      {"an orphan answer above the set", [](const scratch_dir& d) { d.write(".7.out", "6\n"); },
       {"case 6: .6.in and .6.out are missing, below case 7",
        "case 7: .7.out has no .7.in beside it", "7 cases checked, 2 faulty"}},
      {"a leftover temporary file",
       [](const scratch_dir& d) { d.write(".3.in.tmp.AbC123", "1 0\n"); },
       {".3.in.tmp.AbC123: a temporary file left by an interrupted run",
        "5 cases checked, 0 faulty, 1 stray file"}},
      {"a case name with a leading zero", [](const scratch_dir& d) { d.write(".04.out", "6\n"); },
       {".04.out: not a case name (cases are numbered 1, 2, ... without leading zeros)",
        "5 cases checked, 0 faulty, 1 stray file"}},
      {"a directory under a case name",
       [](const scratch_dir& d) {
         // The file has to go first, because a directory cannot be created under a name that is
         // taken.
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
         // Damage is done out of case order on purpose: the report must still run 1, 3, 5, then
         // the stray file, then the summary.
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
  for (const row& r : rows) {
    scratch_dir dir;
    // Case 1 has one cube and no least number of flips: 6.
    const std::string parameters = "5\n1 0\n30 5\n200 70\n40 9\n300 100\n";
    ASSERT_EQ(run_cubecases(dir.path(), {{}, parameters, {}}).exit_code, 0);
    // Drops the final line feed, which the expected reports spell as \x0a after the mark.
    auto answer_of = [&](int i) {
      const std::string text = dir.read(answer_file_name(i));
      return text.substr(0, text.size() - 1);
    };
    std::string expected;
    // The marks are filled in before the damage, since some rows overwrite .4.out or .5.out and
    // the true answer would be lost.
    for (std::string line : r.report) {
      for (int i = 4; i <= 5; ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        // Replaces until no mark is left, as one line can hold "{4}" twice. It ends because an
        // answer has only digits and brings in no new mark.
        for (std::size_t at; (at = line.find(mark)) != std::string::npos;) {
          line.replace(at, mark.size(), answer_of(i));
        }
      }
      expected += line + "\n";
    }
    r.damage(dir);
    const run_result run = run_cubecases(dir.path(), {{"--verify", "-j", "4"}, "", {}});
    // Holds for the rows with 0 faulty too: a stray file alone makes the exit code 1.
    EXPECT_EQ(run.exit_code, 1) << r.what;
    EXPECT_EQ(run.out, expected) << r.what;
    EXPECT_EQ(run.err, "") << r.what;
  }
}

TEST(Verify, RequiresTheGeneratedLayoutWhichSolveAccepts) {
  // The README's --solve cubes with m = 1: only flipping on both cubes closes
  // the walks, all six of them.
  const std::string generated = "2 1\n1 2 3 5 4 6\n6 2 3 5 4 1\n";
  {
    scratch_dir dir;
    dir.write(".1.in", generated);
    dir.write(".1.out", "6\n");
    const run_result sound = run_cubecases(dir.path(), {{"--verify"}, "", {}});
    EXPECT_EQ(sound.exit_code, 0) << sound.err;
    EXPECT_EQ(sound.out, "1 case checked, all sound\n");
  }
  struct row {
    std::string text;
    const char* fault;
  };
  const std::string cubes = "1 2 3 5 4 6\n6 2 3 5 4 1\n";
  // Each row spells the same two cubes and m = 1 with one departure from the generated layout, so
  // the answer stays 6 and only the layout can be at fault.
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
    const run_result verify = run_cubecases(dir.path(), {{"--verify"}, "", {}});
    EXPECT_EQ(verify.exit_code, 1) << r.text;
    EXPECT_EQ(verify.out, std::string("case 1: ") + r.fault + "\n1 case checked, 1 faulty\n");
    // The same bytes go to --solve, which must read past the layout and still answer 6.
    const run_result solve = run_cubecases(dir.path(), {{"--solve", ".1.in"}, "", {}});
    EXPECT_EQ(solve.exit_code, 0) << r.text << solve.err;
    EXPECT_EQ(solve.out, "6\n") << r.text;
  }
  // The length limit also holds for --verify, which reports it as a fault of case 1 instead of
  // ending with an error message.
  scratch_dir dir;
  dir.write(".1.in", std::string(1 << 20, '1'));
  dir.write(".1.out", "6\n");
  const run_result big = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(big.exit_code, 1);
  EXPECT_EQ(big.out, "case 1: .1.in:1: line too long\n1 case checked, 1 faulty\n");
}

}  // namespace
}  // namespace cubecases
