// End-to-end tests of --judge, on the modes of judged_program.

#ifndef _WIN32
#include <signal.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "judged_programs.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::lines_of;
using testing::make_judged_program;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;
using testing::started_run;

// Binary mode keeps the bytes as they are on disk, with no newline translation. A file that cannot
// be opened reads as "", so a caller may poll a path before anything has been written there.
std::string read_file(const std::string& path) {
  std::ifstream stream(scratch_dir::native(path), std::ios::binary);
  // Reads to the end of the stream instead of asking for a size first, which matters for
  // /proc/locks, since files under /proc report a size of 0.
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The line of `text` that starts with `start`, or "".
std::string line_starting(const std::string& text, const std::string& start) {
  for (const std::string& line : lines_of(text)) {
    // rfind with position 0 can match nowhere but at the start of the line, so this is a prefix
    // test. A missing line gives "", in which a check that some text is absent holds trivially;
    // such a check needs a check for present text beside it.
    if (line.rfind(start, 0) == 0) return line;
  }
  return "";
}

// Compares whole lines where contains() would accept a part of one. This matters for messages that
// end in a number: "got WA on case 1" is also a part of "got WA on case 12".
bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& each : lines_of(text)) {
    if (each == line) return true;
  }
  return false;
}

// A set of two cases written by hand, in the dot layout without a
// manifest: the README's --solve example (12), and the cubes of its worked
// example with m = 1 (10 closed walks less the 6 of no flip: 4).
void make_hand_set(const scratch_dir& set) {
  // The first line of an input gives the number of cubes and m, and one line of six numbers
  // follows for each cube: "2 0" is followed by two such lines, "3 1" by three.
  set.write(".1.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");
  set.write(".1.out", "12\n");
  set.write(".2.in", "3 1\n2 5 1 3 6 4\n6 2 4 1 3 5\n5 4 2 1 3 6\n");
  set.write(".2.out", "4\n");
}

// A kattis set of two generated cases, with its manifest.
void make_set(const scratch_dir& set) {
  // The input asks for 2 cases, one of two cubes with m = 0 and one of three cubes with m = 1. The
  // fixed seed makes repeated calls generate alike.
  const run_result made =
      run_cubecases(set.path(), {{"--seed", "7", "--layout", "kattis"}, "2\n2 0\n3 1\n"});
  // A failed ASSERT_EQ leaves this helper and not the test that called it: the failure is recorded
  // and the caller goes on with whatever is in the folder.
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

// Sorts the programs of one table into two runs over the same set, checks that both exit with 0,
// then merges the two JSON reports and looks each program up in the table again. The text output
// is checked last, by one typical line for each kind of message.
TEST(Judge, GivesEachKindOfProgramItsVerdictAndReportsThem) {
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  struct row {
    const char* folder;
    const char* mode;
    const char* verdict;
  };
  // Each mode is filed under a folder that asks for the verdict the mode earns, so every
  // expectation is met. That is why the exit status must be 0 although ten of the twelve programs
  // fail their cases.
  const row rows[] = {
      {"accepted", "right", "AC"},
      {"accepted", "spaced", "AC"},
      {"wrong_answer", "wrong", "WA"},
      {"wrong_answer", "extra", "WA"},
      {"wrong_answer", "none", "WA"},
      {"wrong_answer", "flood", "WA"},
      {"time_limit_exceeded", "spin", "TLE"},
      {"time_limit_exceeded", "sleep", "TLE"},
      {"memory_limit_exceeded", "memory", "MLE"},
      {"memory_limit_exceeded", "burst", "MLE"},
      {"run_time_error", "crash", "RE"},
      {"run_time_error", "exit3", "RE"},
  };
  // The programs that run out of time are judged under a short limit in a
  // run of their own; the others under one that none meets however loaded
  // the machine (a program that answers is TLE where starting it takes
  // longer than the wall limit).
  std::vector<std::string> timed = {"--judge",        "--time-limit", "0.5",
                                    "--memory-limit", "64",           "--report",
                                    "timed.json",     "-j",           "2"};
  std::vector<std::string> args = {"--judge",        "--time-limit", "60",
                                   "--memory-limit", "64",           "--report",
                                   "report.json",    "-j",           "2"};
  // Keyed by the path given on the command line, which is also the name the report uses. The
  // pointers lead into `rows`, which outlives the map.
  std::map<std::string, const row*> by_program;
  std::map<std::string, std::string> path_of;  // by mode
  // Counts the rows really judged, 12 or, under Wine, 10 without the two MLE ones, so that the
  // size check on the reports holds on both.
  std::size_t judged = 0;
  for (const row& each : rows) {
    if (testing::running_under_wine() && std::string(each.verdict) == "MLE") {
      std::printf("skipped under Wine, whose job objects do not limit memory: %s\n", each.mode);
      continue;
    }
    ++judged;
    // The conditional below yields a reference to one of the two argument lists, so push_back
    // changes that list itself and not a copy.
    const std::string program = make_judged_program(programs, each.folder, each.mode);
    (std::string(each.verdict) == "TLE" ? timed : args).push_back(program);
    by_program[program] = &each;
    path_of[each.mode] = program;
  }
  const run_result timed_run = run_cubecases(set.path(), {timed, ""});
  EXPECT_EQ(timed_run.exit_code, 0) << timed_run.out << timed_run.err;
  // A program that spins fails both cases of the set, hence "first on case 1" and no case accepted
  // out of 2.
  EXPECT_TRUE(contains(timed_run.out, path_of["spin"] + ": TLE (first on case 1), AC 0/2"))
      << timed_run.out;
  const run_result run = run_cubecases(set.path(), {args, ""});
  // Every program meets the expectation of its folder.
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // No progress line where standard error is not a terminal.
  EXPECT_EQ(run.err, "");

  // Programs from both reports are gathered in one list, since the checks on a single program are
  // the same whichever time limit it ran under.
  std::vector<nlohmann::json> programs_reported;
  for (const auto& [file, limit] : {std::pair{"timed.json", 0.5}, std::pair{"report.json", 60.0}}) {
    const nlohmann::json report = nlohmann::json::parse(set.read(file));
    // JSON numbers compare by value across integer and floating point, so 60.0 equals a 60 in the
    // report. 0.5 has an exact binary form and needs no tolerance.
    EXPECT_EQ(report.at("time_limit_seconds"), limit) << file;
    EXPECT_EQ(report.at("memory_limit_mb"), 64) << file;
    for (const nlohmann::json& program : report.at("programs")) {
      programs_reported.push_back(program);
    }
  }
  // The count reveals a program that was dropped; the lookup in the loop reveals a name that was
  // never passed. ASSERT, because the loop would otherwise pass on an empty list.
  ASSERT_EQ(programs_reported.size(), judged);
  for (const nlohmann::json& program : programs_reported) {
    const std::string name = program.at("program");
    // Must come before the lookup by operator[], which would insert a null pointer for an unknown
    // name, and the next line would dereference it.
    ASSERT_EQ(by_program.count(name), 1u) << name;
    const row& expected = *by_program[name];
    SCOPED_TRACE(expected.mode);
    // "expected" comes from the folder and "verdict" from the runs. Both can be compared with the
    // one column because the table pairs them to agree.
    EXPECT_EQ(program.at("expected"), expected.verdict);
    EXPECT_EQ(program.at("verdict"), expected.verdict);
    ASSERT_EQ(program.at("cases").size(), 2u);
    int number = 0;
    for (const nlohmann::json& one : program.at("cases")) {
      // Counting along checks the order as well as the numbers: the cases must be listed as 1,
      // then 2.
      EXPECT_EQ(one.at("case"), ++number);
      EXPECT_EQ(one.at("verdict"), expected.verdict);
      // CPU time and memory may be reported as 0, for example where the platform accounts no CPU
      // time, but starting and ending a process takes some wall time.
      EXPECT_GE(one.at("cpu_seconds").get<double>(), 0);
      EXPECT_GT(one.at("wall_seconds").get<double>(), 0);
      EXPECT_GE(one.at("peak_memory_mb").get<double>(), 0);
    }
  }
  // The case lines, the summaries, the margin, the note on -j, the table.
  EXPECT_TRUE(contains(run.out, path_of["crash"] + ": case 1: RE: ended by ")) << run.out;
  EXPECT_TRUE(contains(run.out, path_of["exit3"] + ": case 2: RE: exit status 3")) << run.out;
  // The wrong program answers one more than the right answer: 5 on case 2, whose answer is 4.
  EXPECT_TRUE(contains(run.out, path_of["wrong"] + ": case 2: WA: expected 4, got \"5\""))
      << run.out;
  EXPECT_TRUE(contains(run.out, path_of["none"] + ": case 1: WA: no output, expected 12"))
      << run.out;
  EXPECT_TRUE(contains(run.out, path_of["extra"] + ": case 1: WA: extra output after the answer"))
      << run.out;
  EXPECT_TRUE(contains(run.out, path_of["right"] + ": AC 2/2, slowest ")) << run.out;
  EXPECT_TRUE(contains(run.out, path_of["wrong"] + ": WA (first on case 1), AC 0/2, slowest "))
      << run.out;
  // The leading newline ties the text to the start of a line, so the same words further along in
  // another line do not satisfy it.
  EXPECT_TRUE(contains(run.out, "\ntime limit 60 s")) << run.out;
  EXPECT_TRUE(contains(run.out, "under parallel load they are less exact")) << run.out;
  EXPECT_TRUE(contains(run.out, "  AC   WA  TLE  MLE   RE  slowest\n")) << run.out;
}

// Runs one program at a time, so that the exit status, 0 or 1, speaks for that program's
// expectation alone.
TEST(Judge, ExpectationsFromFolderNamesSetTheExitStatus) {
  scratch_dir set;
  make_hand_set(set);
  struct row {
    const char* folder;
    const char* mode;
    int status;
    const char* why;  // the end of the line that says why, when it fails
  };
  // A folder named for a failure asks for that verdict on at least one case and AC on the others;
  // accepted and solutions ask for AC throughout. So a crash under wrong_answer fails although it
  // is a failure too: RE is neither WA nor AC.
  const row rows[] = {
      {"solutions", "right", 0, ""},
      {"solutions", "wrong", 1, "expected AC on every case, got WA on case 1"},
      {"accepted", "exit3", 1, "expected AC on every case, got RE on case 1"},
      {"wrong_answer", "right", 1, "expected WA on a case, got AC on every case"},
      {"wrong_answer", "crash", 1, "expected WA on a case and AC elsewhere, got RE on case 1"},
      // WA on the second case (three cubes, m = 1) only, AC on the first: met.
      {"x/wrong_answer/y", "wrong-from-three", 0, ""},
      // The last such folder counts.
      {"wrong_answer/accepted", "wrong", 1, "expected AC on every case, got WA on case 1"},
      // Kattis files a program that runs out of memory under run_time_error.
      {"run_time_error", "memory", 0, ""},
      {"memory_limit_exceeded", "crash", 1,
       "expected MLE on a case and AC elsewhere, got RE on case 1"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(std::string(each.folder) + "/" + each.mode);
    if (testing::running_under_wine() && std::string(each.mode) == "memory") {
      std::printf("skipped under Wine, whose job objects do not limit memory\n");
      continue;
    }
    // A new folder for each row keeps the programs of earlier rows out of this one's path.
    scratch_dir programs;
    const std::string program = make_judged_program(programs, each.folder, each.mode);
    const run_result run =
        run_cubecases(set.path(), {{"--judge", "--memory-limit", "64", program}, ""});
    EXPECT_EQ(run.exit_code, each.status) << run.out << run.err;
    if (each.status != 0) {
      // The whole line is compared, so the message must also end where `why` ends; a further case
      // number or clause would fail the test.
      EXPECT_TRUE(has_line(run.out, program + ": does not meet its expectation: " + each.why))
          << run.out;
    }
  }
}

// Each block builds a set with one thing wrong and expects exit status 1 and a message that names
// the file or program at fault. The program itself is a right one, except in the last block.
TEST(Judge, RefusesWhatIsNotASetToRunOn) {
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  {
    scratch_dir empty;
    const run_result run = run_cubecases(empty.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cubecases: no cases to run: .1.in is missing\n");
  }
  {
    scratch_dir set;
    make_set(set);
    // Removes the answer and leaves 02.in in place, so the message must name the answer file and
    // not the input.
    std::filesystem::remove(scratch_dir::native(set.file("02.ans")));
    const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cubecases: case 2: 02.ans is missing\n");
  }
  // Answer files that do not hold one number as cubecases writes it.
  for (const std::string& held :
       {std::string("6 6\n"), std::string("abc\n"), std::string("06\n"), std::string("-6\n"),
        std::string(""), "6\n" + std::string(300, ' ') + "junk\n"}) {
    // The answers tried are two numbers, a word, a leading zero, a minus sign, an empty file, and
    // a good "6" line followed by 300 spaces and junk. In the last one the junk starts at byte
    // 302, so it is found only by reading well past the answer. The label is cut to 8 characters
    // to keep that one short.
    SCOPED_TRACE(held.substr(0, 8));
    scratch_dir set;
    set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
    set.write(".1.out", held);
    const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cubecases: case 1: .1.out: holds no answer (one decimal number)\n");
  }
  {
    // Both files of the last case the manifest lists are gone.
    scratch_dir set;
    // With both files gone the folder looks like a complete set of one case, and only the manifest
    // shows that a second is due. The empty output below shows that case 1 was not judged before
    // the gap was noticed.
    make_set(set);
    std::filesystem::remove(scratch_dir::native(set.file("02.in")));
    std::filesystem::remove(scratch_dir::native(set.file("02.ans")));
    const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "cubecases: case 2: 02.in is missing, listed in cubecases.json\n");
  }
  {
    scratch_dir set;
    make_set(set);
    const run_result run =
        run_cubecases(set.path(), {{"--judge", programs.file("accepted/missing")}, ""});
    // The path lies in a folder that exists, next to a program that runs, so only the file itself
    // is missing.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, "cubecases: cannot run " + programs.file("accepted/missing")))
        << run.err;
  }
}

// Sets up a folder where the files and the manifest disagree, then reads from the summary which of
// them --judge followed.
TEST(Judge, RunsTheCasesTheManifestListsAndNoOthers) {
  scratch_dir set;
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  // A set of three, then a run of another seed that fails at its case 3:
  // its manifest lists 2 of its 3 cases, and 03.in is the first run's.
  ASSERT_EQ(run_cubecases(set.path(), {{"--seed", "1", "--layout", "kattis"}, "3\n2 0\n3 1\n4 1\n"})
                .exit_code,
            0);
  ASSERT_EQ(run_cubecases(set.path(), {{"--seed", "2", "--layout", "kattis"}, "3\n2 0\n3 1\n0 0\n"})
                .exit_code,
            1);
  // Going by the files alone would find three cases and give 3/3. The 2/2 shows that 03.in, left
  // from the first run, was passed over.
  const run_result run = run_cubecases(set.path(), {{"--judge", program}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(contains(run.out, program + ": AC 2/2")) << run.out;
}

// A kattis set of two generated cases, with its manifest, in
// `root`/problem/data/secret, as a problem package holds it; its path.
std::string make_problem(const scratch_dir& root) {
  // Callers use paths relative to this folder: ".." is data and "../.." is problem, where the
  // submissions and the report go.
  const std::string secret = root.file("problem/data/secret");
  std::filesystem::create_directories(scratch_dir::native(secret));
  const run_result made =
      run_cubecases(secret, {{"--seed", "7", "--layout", "kattis"}, "2\n2 0\n3 1\n"});
  // EXPECT and not ASSERT, since an ASSERT can be used only in a function that returns void and
  // this one returns the path.
  EXPECT_EQ(made.exit_code, 0) << made.err;
  return secret;
}

// The file name make_judged_program gives a mode.
std::string program_file(const std::string& mode) {
  // Needed where a test spells a program's path relative to the set and so cannot use the full
  // path that make_judged_program returns.
  return mode + (testing::kWindows ? ".exe" : ".sh");
}

TEST(Judge, RunsInTheFormTheReadmeShows) {
  // From the problem's folder, with paths relative to -C DIR, a memory
  // limit of 4 GB and the report outside the set.
  scratch_dir root;
  // The run starts in problem and -C moves it to data/secret. From there "../../submissions" leads
  // back to problem/submissions, and "../../judge.json" becomes problem/judge.json, the file read
  // back below.
  const std::string secret = make_problem(root);
  make_judged_program(root, "problem/submissions/accepted", "right");
  make_judged_program(root, "problem/submissions/wrong_answer", "wrong");
  const std::string sol = "../../submissions/accepted/" + program_file("right");
  const std::string wrong = "../../submissions/wrong_answer/" + program_file("wrong");
  const run_result run =
      run_cubecases(root.file("problem"), {{"-C", "data/secret", "--judge", "--memory-limit",
                                            "4096", "--report", "../../judge.json", sol, wrong},
                                           ""});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, sol + ": AC 2/2, slowest ")) << run.out;
  EXPECT_TRUE(contains(run.out, wrong + ": WA (first on case 1), AC 0/2")) << run.out;
  const nlohmann::json report = nlohmann::json::parse(root.read("problem/judge.json"));
  EXPECT_EQ(report.at("memory_limit_mb"), 4096);
  // The report names a program as it was typed, not by a resolved path, and keeps the order of the
  // command line.
  EXPECT_EQ(report.at("programs").at(0).at("program"), sol);
}

// Tries report paths that would land on or near the files of a set. Each must be refused before
// anything is run or written, which is checked by comparing the folder with its state before the
// loop.
TEST(Judge, KeepsTheReportOutOfTheSet) {
  scratch_dir root;
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  const std::string secret = make_problem(root);
  // The contents before any refused run, compared again after each one. Both files are also named
  // as report targets in the table, so an overwrite would show here.
  const std::string manifest = read_file(secret + "/cubecases.json");
  const std::string answer = read_file(secret + "/02.ans");
  struct row {
    const char* report;
    std::string why;
  };
  // The paths are judged by where they lead, not by how they are spelled. The set has no folder x,
  // so "./x/../cubecases.json" is recognised only once the path is normalised, and
  // "../secret/01.in" leaves the folder and comes back into it.
  const row rows[] = {
      {"cubecases.json", "is the set's manifest"},
      {"./x/../cubecases.json", "is the set's manifest"},
      {"cubecases.json.tmp.AbC123", "is a temporary file of the set's manifest"},
      {"02.ans", "is the answer file of case 2 of the set"},
      {"../secret/01.in", "is the input file of case 1 of the set"},
      // A name a later case would take.
      {"03.ans", "is the answer file of case 3 of the set"},
      {"01.in.tmp.AbC123", "is a temporary file of the input file of case 1 of the set"},
      {"../judge.json", "lies in the data folder "},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.report);
    const run_result run =
        run_cubecases(secret, {{"--judge", "--report", each.report, program}, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    // Only the start is compared, as the message goes on after `why`, for instance with the
    // folder's name; the advice at its end is checked separately.
    EXPECT_EQ(run.err.rfind("cubecases: --report " + std::string(each.report) + ": " + each.why, 0),
              0u)
        << run.err;
    EXPECT_TRUE(contains(run.err, "; write the report outside the test set\n")) << run.err;
    EXPECT_EQ(read_file(secret + "/cubecases.json"), manifest);
    EXPECT_EQ(read_file(secret + "/02.ans"), answer);
    // Counts the entries of the folder: 01.in, 01.ans, 02.in, 02.ans and cubecases.json. A report
    // or a temporary file left behind would make it more than 5.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_dir::native(secret)),
                            std::filesystem::directory_iterator()),
              5);  // two cases and the manifest
  }
  // A cms set's folders are read whole by the judge.
  scratch_dir cms;
  ASSERT_EQ(run_cubecases(cms.path(), {{"--layout", "cms"}, "1\n2 0\n"}).exit_code, 0);
  const run_result in_folder =
      run_cubecases(cms.path(), {{"--judge", "--report", "output/r.json", program}, ""});
  EXPECT_EQ(in_folder.exit_code, 1);
  EXPECT_TRUE(contains(in_folder.err, "--report output/r.json: lies in the set's folder output"))
      << in_folder.err;
  // Beside the problem's data folder it is written.
  const run_result beside =
      run_cubecases(secret, {{"--judge", "--report", "../../judge.json", program}, ""});
  EXPECT_EQ(beside.exit_code, 0) << beside.err;
  EXPECT_TRUE(root.exists("problem/judge.json"));
}

// Pairs a right program with an operand or a report path that cannot be used, and expects the
// error with no sign that the right program was judged.
TEST(Judge, ChecksEveryOperandBeforeTheFirstRun) {
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  const std::string right = make_judged_program(programs, "accepted", "right");
  std::filesystem::create_directories(scratch_dir::native(programs.file("folder")));
  programs.write("plain.sh", "#!/bin/sh\necho 12\n");  // not executable
  struct row {
    std::vector<std::string> args;
    std::string error;
  };
  // The right program comes first where there are two operands, so judging them one by one would
  // print its summary before reaching the bad one. The report error is given only up to the
  // reason, which is why errors are compared as prefixes below.
  std::vector<row> rows = {
      {{right, programs.file("missing")},
       "cubecases: cannot run " + programs.file("missing") + ": No such file or directory\n"},
      {{right, programs.file("folder")},
       "cubecases: cannot run " + programs.file("folder") + ": is a directory\n"},
      {{"--report", "nowhere/r.json", right}, "cubecases: cannot write nowhere/r.json: "},
  };
  // Windows has no execute permission bit, so a file that lacks one can be tried only elsewhere.
  if (!testing::kWindows) {
    rows.push_back(
        {{right, programs.file("plain.sh")},
         "cubecases: cannot run " + programs.file("plain.sh") + ": Permission denied\n"});
  }
  for (const row& each : rows) {
    SCOPED_TRACE(each.args.back());
    std::vector<std::string> args = {"--judge"};
    args.insert(args.end(), each.args.begin(), each.args.end());
    const run_result run = run_cubecases(set.path(), {args, ""});
    EXPECT_EQ(run.exit_code, 1);
    // Nothing was run: the accepted program's summary would come first.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(each.error, 0), 0u) << run.err;
  }
  // The four are the two inputs and two answers of the hand-written set; the programs live in a
  // folder of their own and do not count here.
  EXPECT_EQ(testing::entries(set).size(), 4u);  // no report, no temporary file
}

// Compares the complete key lists of each level of the report, so a field that is added, dropped
// or renamed fails the test until the lists here are changed with it.
TEST(Judge, WritesTheReportFieldByField) {
  // A dot set without a manifest numbered 1, 2 and 4: the cases keep
  // their numbers.  A program filed under wrong_answer that is right, and
  // one expected to be right that is wrong.
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  // Case 4 is a copy of case 1, so its answer is 12 and the wrong program prints 13 there.
  set.write(".4.in", set.read(".1.in"));
  set.write(".4.out", set.read(".1.out"));
  const std::string filed = make_judged_program(programs, "wrong_answer", "right");
  const std::string wrong = make_judged_program(programs, "solutions", "wrong");
  const run_result run =
      run_cubecases(set.path(), {{"--judge", "--report", "r.json", filed, wrong}, ""});
  // Neither program meets its folder's expectation: the first should have failed a case and did
  // not, the second should have passed them all.
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, wrong + ": case 4: WA: expected 12, got \"13\"")) << run.out;
  const nlohmann::json report = nlohmann::json::parse(set.read("r.json"));
  // Objects of this JSON library keep their keys sorted, so the lists compared against must be in
  // alphabetical order, whatever order the report was written in.
  const auto keys = [](const nlohmann::json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    return names;
  };
  EXPECT_EQ(keys(report),
            (std::vector<std::string>{"interrupted", "memory_limit_mb", "programs",
                                      "smallest_catching_set", "strength", "time_limit_seconds"}));
  EXPECT_EQ(report.at("interrupted"), false);
  // Every case catches the wrong program; one of them, the first, is enough.
  EXPECT_EQ(report.at("smallest_catching_set"), (nlohmann::json{{"cases", {1}}, {"exact", true}}));
  // Neither limit is given on the command line, so 1024 MB and 2 seconds are the defaults.
  EXPECT_EQ(report.at("memory_limit_mb"), 1024);
  // A whole number of seconds is written as one.
  EXPECT_TRUE(report.at("time_limit_seconds").is_number_integer());
  EXPECT_EQ(report.at("time_limit_seconds"), 2);
  // Checks the text itself, since a parsed 2 and 2.0 compare equal. The newline right after the 2,
  // with no comma, means that this is the last field of its object.
  EXPECT_TRUE(contains(set.read("r.json"), "\"time_limit_seconds\": 2\n"));
  struct expected_program {
    std::string program;
    const char* expected;
    const char* verdict;
    // The numbers of the cases on which the program failed: none for the right one, and 1, 2 and 4
    // for the wrong one.
    nlohmann::json catching;
  };
  const expected_program wanted[] = {{filed, "WA", "AC", nlohmann::json::array()},
                                     {wrong, "AC", "WA", {1, 2, 4}}};
  ASSERT_EQ(report.at("programs").size(), 2u);
  for (std::size_t at = 0; at < 2; ++at) {
    const nlohmann::json& program = report.at("programs").at(at);
    SCOPED_TRACE(wanted[at].program);
    EXPECT_EQ(keys(program), (std::vector<std::string>{"cases", "cases_not_run", "catching_cases",
                                                       "expected", "program", "verdict"}));
    EXPECT_EQ(program.at("catching_cases"), wanted[at].catching);
    EXPECT_EQ(program.at("program"), wanted[at].program);
    EXPECT_EQ(program.at("expected"), wanted[at].expected);
    EXPECT_EQ(program.at("verdict"), wanted[at].verdict);
    EXPECT_EQ(program.at("cases_not_run"), 0);
    ASSERT_EQ(program.at("cases").size(), 3u);
    // The case numbers come from the file names, so the third entry is 4 and not 3.
    const int numbers[] = {1, 2, 4};
    for (std::size_t index = 0; index < 3; ++index) {
      const nlohmann::json& one = program.at("cases").at(index);
      EXPECT_EQ(keys(one), (std::vector<std::string>{"case", "cpu_seconds", "peak_memory_mb",
                                                     "verdict", "wall_seconds"}));
      EXPECT_EQ(one.at("case"), numbers[index]);
      // Both programs behave alike on every case, so the verdict of a case is the same as that of
      // the whole program.
      EXPECT_EQ(one.at("verdict"), wanted[at].verdict);
      EXPECT_GE(one.at("cpu_seconds").get<double>(), 0);
      EXPECT_GT(one.at("wall_seconds").get<double>(), 0);
      // A loose ceiling above the limit of 2 s, which would show a time given in the wrong unit,
      // such as milliseconds.
      EXPECT_LT(one.at("wall_seconds").get<double>(), 5);
    }
  }
}

TEST(Judge, ReportsWhichWrongIdeasTheSetCatches) {
  // Smallest exposing cases of docs/wrong-ideas.md, each right answer 6:
  // case 1, one plain cube at m = 0, fails more_than_m (0); case 2, two
  // plain cubes at m = 2, fails more_than_m (0), zero_when_m_reaches_n (0)
  // and m_ignored (12); case 3, one plain cube at m = -1, fails
  // negative_m_gives_zero (0).  No case has the 29 cubes a modulus needs;
  // dense_table cannot pass 1024 MB.
  scratch_dir set;
  scratch_dir programs;
  set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".2.in", "2 2\n1 2 3 4 5 6\n1 2 3 4 5 6\n");
  set.write(".3.in", "1 -1\n1 2 3 4 5 6\n");
  // One answer serves the three inputs, as the cases were chosen so that each has 6 as its right
  // answer.
  for (const char* answer : {".1.out", ".2.out", ".3.out"}) set.write(answer, "6\n");
  const std::string right = make_judged_program(programs, "accepted", "right");
  const run_result run = run_cubecases(set.path(), {{"--judge", "--report", "r.json", right}, ""});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const nlohmann::json strength = nlohmann::json::parse(set.read("r.json")).at("strength");
  EXPECT_EQ(strength.at("cases_read"), 3);
  EXPECT_EQ(strength.at("unread_cases"), nlohmann::json::array());
  EXPECT_EQ(strength.at("time_limit_seconds"), 2);
  EXPECT_EQ(strength.at("memory_limit_mb"), 1024);
  std::map<std::string, nlohmann::json> ideas;
  // Indexing by name drops duplicates, so the size of 32 below also shows that no two ideas share
  // a name.
  for (const nlohmann::json& idea : strength.at("ideas")) ideas[idea.at("name")] = idea;
  EXPECT_EQ(ideas.size(), 32u);
  struct caught {
    const char* idea;
    int cases;
    // A JSON value and not an int, because the report holds null here when no case catches the
    // idea.
    nlohmann::json first;
  };
  // more_than_m fails on cases 1 and 2, so it counts 2 with case 1 first. The next three fail on
  // one case each, and no_modulus on none, yet it remains catchable by a larger case.
  const caught rows[] = {
      {"more_than_m", 2, 1},           {"zero_when_m_reaches_n", 1, 2}, {"m_ignored", 1, 2},
      {"negative_m_gives_zero", 1, 3}, {"no_modulus", 0, nullptr},
  };
  for (const caught& row : rows) {
    SCOPED_TRACE(row.idea);
    // A name missing from the report would be inserted here as null, and the at() calls below
    // would then throw, so a renamed idea still fails the test.
    const nlohmann::json& idea = ideas[row.idea];
    EXPECT_EQ(idea.at("cases"), row.cases);
    EXPECT_EQ(idea.at("first_case"), row.first);
    EXPECT_EQ(idea.at("catchable"), true);
    EXPECT_FALSE(idea.contains("groups"));  // a plain set is one group
  }
  EXPECT_EQ(ideas["more_than_m"].at("kind"), "bound");
  EXPECT_EQ(ideas["dense_table"].at("catchable"), false);
  // Braces around a single string make a JSON array of one element, not a plain string.
  EXPECT_EQ(strength.at("cannot_be_caught"), nlohmann::json{"dense_table"});
  const auto holds = [&](const char* list, const char* idea) {
    const nlohmann::json& names = strength.at(list);
    return std::find(names.begin(), names.end(), idea) != names.end();
  };
  EXPECT_TRUE(holds("missed", "no_modulus"));
  EXPECT_FALSE(holds("missed", "more_than_m"));
  for (const char* once : {"zero_when_m_reaches_n", "m_ignored", "negative_m_gives_zero"}) {
    EXPECT_TRUE(holds("caught_once", once)) << once;
  }
  EXPECT_FALSE(holds("caught_once", "more_than_m"));
  EXPECT_EQ(strength.at("catchable"), 31);
  // Missed, caught once and caught at least twice exclude one another and together cover every
  // catchable idea: 32 less dense_table is 31. The third is stored as a number, the other two as
  // lists, hence size().
  EXPECT_EQ(strength.at("caught_at_least_twice").get<std::size_t>() + strength.at("missed").size() +
                strength.at("caught_once").size(),
            31u);
}

TEST(Judge, StopsEachProgramAtItsFirstFailureWhenAsked) {
  // Case 2 and case 3 have three cubes and m = 1: wrong-from-three fails
  // there.
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  set.write(".3.in", set.read(".2.in"));
  set.write(".3.out", set.read(".2.out"));
  struct row {
    const char* folder;
    int status;
  };
  // The same program under two folders: its WA on case 2 meets wrong_answer, so the status is 0,
  // but not time_limit_exceeded, so it is 1. Stopping early must not change that outcome.
  for (const row& each : {row{"wrong_answer", 0}, row{"time_limit_exceeded", 1}}) {
    SCOPED_TRACE(each.folder);
    const std::string program = make_judged_program(programs, each.folder, "wrong-from-three");
    const run_result run = run_cubecases(
        set.path(), {{"--judge", "--first-failure", "--report", "r.json", program}, ""});
    EXPECT_EQ(run.exit_code, each.status) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, program + ": case 2: WA")) << run.out;
    EXPECT_FALSE(contains(run.out, program + ": case 3:")) << run.out;
    // Case 1 is accepted, case 2 fails and case 3 is never started. The total stays 3, so the line
    // has to say that one case was not run.
    EXPECT_TRUE(contains(run.out, program + ": WA (first on case 2), AC 1/3, 1 case not run "
                                            "(--first-failure), slowest "))
        << run.out;
    const nlohmann::json report = nlohmann::json::parse(set.read("r.json"));
    // Only the cases that ran are listed; these 2 and the 1 not run add up to the set's 3.
    EXPECT_EQ(report.at("programs").at(0).at("cases").size(), 2u);
    EXPECT_EQ(report.at("programs").at(0).at("cases_not_run"), 1);
  }
}

TEST(Judge, NamesTheSlowestCaseAndOnlyAnAcceptedProgramInTheMargin) {
  // Case 2 has four cubes, on which slow-from-four spins until it is TLE;
  // the limit of 2 s is one that the other cases meet on no loaded machine.
  scratch_dir set;
  scratch_dir programs;
  set.write(".1.in", "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n");
  set.write(".1.out", "12\n");
  set.write(".2.in", "4 -1\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n");
  set.write(".2.out", "48\n");
  set.write(".3.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".3.out", "6\n");
  const std::string right = make_judged_program(programs, "accepted", "right");
  const std::string slow = make_judged_program(programs, "time_limit_exceeded", "slow-from-four");
  // The slow program is named first, so its absence from the margin line cannot be explained by
  // the order of the operands.
  const run_result run =
      run_cubecases(set.path(), {{"--judge", "--time-limit", "2", slow, right}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, slow + ": TLE (first on case 2), AC 2/3")) << run.out;
  if (!testing::running_under_wine()) {  // which accounts no CPU time
    EXPECT_TRUE(contains(run.out, "(case 2), peak ")) << run.out;
  }
  // If the line were missing, `margin` would be "" and the check that `slow` is absent would pass
  // for nothing. The check for `right` before it rules that out.
  const std::string margin = line_starting(run.out, "time limit 2 s");
  EXPECT_TRUE(contains(margin, right + " case ")) << run.out;
  EXPECT_FALSE(contains(margin, slow)) << run.out;
}

// Checks the lock on the set's folder from both sides: first a generating run shuts out a judge,
// then a judge lets a second one in. Signals between the processes, not fixed delays, make sure
// that the runs really overlap.
TEST(Judge, RefusesToRunBesideAGeneratingRunButNotBesideAnotherJudge) {
  if (testing::kWindows) {
    GTEST_SKIP() << "feeds the generating run through a pipe and reads /proc/locks, Linux only";
  }
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  const std::string right = make_judged_program(programs, "accepted", "right");
  // A generating run waiting for its input holds the lock exclusively,
  // once /proc/locks shows it.
  {
    // With its input on a pipe that stays open, the run blocks while reading and keeps the lock
    // for as long as the test needs.
    started_run writer(set.path(), {{"--seed", "1"}, testing::input_source::pipe()});
    // The spaces on both sides keep a process id such as 123 from matching inside 1234.
    const std::string held = " WRITE " + std::to_string(writer.pid()) + " ";
    bool locked = false;
    // At most 6000 waits of 10 ms, about a minute. The loop also ends as soon as the writer does,
    // since a lock not taken by then will never show.
    for (int wait = 0; wait < 6000 && !locked && !writer.has_ended(); ++wait) {
      locked = contains(read_file("/proc/locks"), held);
      if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(locked) << read_file("/proc/locks");
    const run_result refused = run_cubecases(set.path(), {{"--judge", right}, ""});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "cubecases: another cubecases run is using this directory\n");
    // Lets the writer finish and waits for it, so the lock is free before the judges below start.
    // It leaves a set of one case with one cube, which is why they report 1/1 and not 2/2.
    writer.send("1\n1 0\n");
    writer.close_input();
    EXPECT_EQ(writer.wait().exit_code, 0);
  }
  // A --judge holds it shared while its program runs: another reads on.
  // The program says it has started (the lock is taken by then) and
  // answers only once the other judge has ended.
  const std::string started = programs.file("started");
  const std::string go_on = programs.file("go-on");
  const std::string waiter = programs.file("waiter.sh");
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before it is run. It creates `started`, waits for `go_on` to exist, then prints 6, the
  // answer for the single cube.
  std::ofstream(waiter) << "#!/bin/sh\n: > '" << started << "'\nwhile [ ! -e '" << go_on
                        << "' ]; do sleep 0.01; done\necho 6\n";
  std::filesystem::permissions(waiter, std::filesystem::perms::owner_all);
  // The long limit covers the time the script spends waiting for the other judge, which would
  // otherwise count against it and end in TLE.
  started_run slow(set.path(), {{"--judge", "--time-limit", "60", waiter}, ""});
  // Also stops when the judge ends early, for instance because it could not run the script;
  // without that the loop would wait forever for a file nobody creates.
  while (!std::filesystem::exists(started) && !slow.has_ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(slow.has_ended()) << slow.wait().err;
  const run_result beside = run_cubecases(set.path(), {{"--judge", right}, ""});
  EXPECT_EQ(beside.exit_code, 0) << beside.err;
  EXPECT_TRUE(contains(beside.out, right + ": AC 1/1")) << beside.out;
  // The first judge is still running after the second has finished, so the two did hold the lock
  // at the same time.
  EXPECT_FALSE(slow.has_ended());
  // Creating the file, even empty, is the signal the script is waiting for.
  std::ofstream(go_on) << "";
  const run_result waited = slow.wait();
  EXPECT_EQ(waited.exit_code, 0) << waited.out << waited.err;
  EXPECT_TRUE(contains(waited.out, waiter + ": AC 1/1")) << waited.out;
}

// Ends `run` with SIGTERM once `log` holds `wanted`, and returns how it ended.
run_result terminated_once_logged(started_run& run, const std::string& log,
                                  const std::string& wanted) {
  // Polls for about a minute at most. The run writes to the log while it is alive, so the text
  // shows how far it has got.
  for (int wait = 0; wait < 6000 && !contains(read_file(log), wanted); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // EXPECT and not ASSERT: the run must be ended and waited for even if the text never came, and
  // the function has a result to return.
  EXPECT_TRUE(contains(read_file(log), wanted)) << read_file(log);
#ifndef _WIN32
  ::kill(run.pid(), SIGTERM);
#endif
  return run.wait();
}

TEST(Judge, AnInterruptionKeepsTheLinesAndTheReportOfWhatWasJudged) {
  if (testing::kWindows) GTEST_SKIP() << "ends the run with SIGTERM, which Windows does not have";
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  const std::string right = make_judged_program(programs, "accepted", "right");
  // Fails its first run at once and sleeps on every later one: --judge
  // ends on its second case, --stress while it shrinks.
  const std::string flaky = programs.file("flaky.sh");
  // The marker file `ran` is what tells the first run from later ones. exec replaces the shell
  // with sleep, so there is one process to end and not a shell with a child.
  std::ofstream(flaky) << "#!/bin/sh\nif [ -e '" << programs.file("ran")
                       << "' ]; then exec sleep 100; fi\n"
                       << ": > '" << programs.file("ran") << "'\necho -5\n";
  std::filesystem::permissions(flaky, std::filesystem::perms::owner_all);
  struct row {
    const char* mode;
    std::vector<std::string> args;
    std::string logged;  // what the log holds when the run is ended
  };
  // Each row waits for the line that follows the first answer of flaky.sh. By then its next run
  // either sleeps or is about to, so the signal arrives with work unfinished.
  const row rows[] = {
      {"--judge",
       {"--judge", "--time-limit", "60", "--report", "r.json", right, flaky},
       flaky + ": case 1: WA: expected 12, got \"-5\""},
      {"--stress",
       {"--stress", "--seed", "1", "--time-limit", "60", flaky},
       "try 1 of 1000 (seed 1): WA: "},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.mode);
    // Makes the first run of each row a first run again; with the marker left from --judge,
    // --stress would meet the sleeping script at once.
    std::filesystem::remove(programs.file("ran"));
    scratch_dir temporary;
    const std::string log = programs.file("log");
    // Empties the log, so that lines of the row before cannot be taken for this run's.
    programs.write("log", "");
    run_request request{each.args};
    request.out = testing::output_target::file(log);
    // Gives the run a temporary folder of its own, so that a check for leftovers after the signal
    // sees nothing from other processes.
    request.environment = {{"TMPDIR", temporary.path()}};
    started_run run(set.path(), request);
    const run_result ended = terminated_once_logged(run, log, each.logged);
    // The run must be seen to die of the signal itself, not to catch it and exit with a status of
    // its own.
    EXPECT_EQ(ended.signal, SIGTERM) << ended.err;
    EXPECT_TRUE(contains(read_file(log), each.logged)) << read_file(log);
    EXPECT_TRUE(testing::entries(temporary).empty());
    if (std::string(each.mode) != "--judge") continue;
    EXPECT_TRUE(contains(read_file(log), right + ": AC 2/2, slowest ")) << read_file(log);
    const nlohmann::json report = nlohmann::json::parse(set.read("r.json"));
    EXPECT_EQ(report.at("interrupted"), true);
    const nlohmann::json& judged = report.at("programs");
    // The right program has both its cases, and flaky.sh the one that was answered. The case cut
    // short is counted as not run instead of being given a verdict.
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged.at(0).at("verdict"), "AC");
    EXPECT_EQ(judged.at(0).at("cases").size(), 2u);
    EXPECT_EQ(judged.at(1).at("cases").size(), 1u);
    EXPECT_EQ(judged.at(1).at("verdict"), "WA");
    EXPECT_EQ(judged.at(1).at("cases_not_run"), 1);
    // Ended, the run does not read the whole set again for its strength.
    EXPECT_TRUE(report.at("strength").is_null());
  }
}

TEST(Judge, ReportsAProgramPathThatIsNotUtf8) {
  if (testing::kWindows) GTEST_SKIP() << "Windows names are UTF-16, always convertible";
  scratch_dir set;
  scratch_dir programs;
  make_hand_set(set);
  // The literal is split because a hex escape takes in every hex digit that follows it: the f of
  // "folder" would otherwise become a part of \xff.
  const std::string folder = programs.file("bad\xff"
                                           "folder");
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/right.sh";
  std::ofstream(program) << "#!/bin/sh\nexec '" CUBECASES_TEST_PROGRAM "' right\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const run_result run =
      run_cubecases(set.path(), {{"--judge", "--report", "r.json", program}, ""});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The text output carries the path byte for byte. Only the JSON report has to replace the bad
  // byte, as JSON text must be valid Unicode and the parser below rejects what is not.
  EXPECT_TRUE(contains(run.out, program + ": AC 2/2, slowest ")) << run.out;
  const nlohmann::json report = nlohmann::json::parse(set.read("r.json"));
  // Each byte that is not UTF-8 is replaced by U+FFFD.
  EXPECT_EQ(report.at("programs").at(0).at("program"), programs.file("bad\xef\xbf\xbd"
                                                                     "folder") +
                                                           "/right.sh");
}

// Expects exit status 2, which sets a misused command line apart from the 1 of a run that fails.
// The program "p" does not exist, so the options must be refused before the operands are looked
// at.
TEST(Judge, RefusesOptionsThatDoNotFit) {
  // The rows cover a missing program, limits that are zero, negative or written with an exponent,
  // options that belong to another mode, a second program for --stress, a --max-n that is refused,
  // and two modes at once.
  const std::vector<std::vector<std::string>> rows = {
      {"--judge"},
      {"--stress"},
      {"--judge", "--time-limit", "0", "p"},
      {"--judge", "--time-limit", "1e3", "p"},
      {"--judge", "--time-limit", "-1", "p"},
      {"--judge", "--memory-limit", "0", "p"},
      {"--judge", "--tries", "5", "p"},
      {"--judge", "--seed", "5", "p"},
      {"--stress", "--report", "r.json", "p"},
      {"--stress", "p", "q"},
      {"--stress", "--max-n", "1010", "p"},
      {"--stress", "--first-failure", "p"},
      {"--verify", "--first-failure"},
      {"--verify", "--time-limit", "1"},
      {"--judge", "--verify", "p"},
  };
  scratch_dir dir;
  for (const std::vector<std::string>& args : rows) {
    SCOPED_TRACE(args.back());
    const run_result run = run_cubecases(dir.path(), {args, ""});
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "Try 'cubecases --help'")) << run.err;
  }
}

}  // namespace
}  // namespace cubecases
