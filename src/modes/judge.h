// --judge: running solutions on a test set under limits, with a verdict
// for each case and each program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "case_layout.h"
#include "file_system.h"
#include "process.h"

namespace cubecases {

// The verdicts of a run, from best to worst as the expectations of the
// folder names see them (AC is right; each other is its own failure).
enum class verdict { accepted, wrong_answer, time_limit_exceeded, memory_limit_exceeded,
                     run_time_error };

// "AC", "WA", "TLE", "MLE", "RE".
const char* verdict_name(verdict result);

// The limits of a judging run: the CPU time and peak memory a program may
// use on one case.  The wall clock allows twice the CPU time and 1 s more.
struct judge_limits {
  double time_limit_seconds = 2;
  int memory_limit_mb = 1024;
};

// One run of a program on a case.
struct judged_run {
  verdict result = verdict::accepted;
  std::string detail;  // why, for every verdict but AC ("expected 12, got \"13\"")
  double cpu_seconds = 0;
  double wall_seconds = 0;
  std::int64_t peak_memory_bytes = 0;
  std::string output;  // the start of what the program wrote (4 KB at most)
  // Judged at a time limit below the one it ran under (its TLE margin, as
  // when a problem's limit was found from its accepted programs): whether
  // it went past that margin too.
  bool past_margin = false;
};

// Runs `program` on the case input file `input_file` and judges it
// against the answer `expected`, as judge_outcome does.  Throws `failure`
// when the program cannot be started.
judged_run run_and_judge(const std::string& program, const std::string& input_file,
                         const std::string& expected, const judge_limits& limits);

struct judge_settings {
  judge_limits limits;
  int jobs = 1;  // cases run at once
  // The layout of a set without a manifest (dot when not given); a set
  // with a manifest is in its layout, and another one here is an error.
  std::optional<set_layout> layout;
  std::optional<std::string> report;  // the JSON report's file name
  std::optional<std::string> html;    // the page's file name (judge_page.h)
  std::string version;                // cubecases' own, for the page
  bool show_progress = false;         // a progress line on `progress`
  // Stop each program at its first case that is not AC, as Kattis' checker
  // does; its expectation is judged on the cases it ran.
  bool first_failure = false;
  // Whether limits.time_limit_seconds was given (--time-limit).  When it
  // was not, a problem's time limit is its plan's, or else the one its
  // accepted programs give (see judge_current_directory); a set without
  // groups is judged at limits.time_limit_seconds all the same.
  bool time_limit_given = false;
  // Whether limits.memory_limit_mb was given (--memory-limit): otherwise a
  // problem's plan gives it.
  bool memory_limit_given = false;
  // Record the time limit found from the accepted programs in the
  // package: problem.yaml (kattis) or task.yaml (cms).
  bool write_time_limit = false;
};

// The CPU time the accepted programs of a problem run under while its time
// limit is being found from them.
inline constexpr double kCalibrationSeconds = 60;

// --judge: runs each program on every case of the set in the current
// directory, in case order (settings.jobs cases at once, each in an empty
// temporary directory of its own), and prints to `out` the cases that are
// not AC, each flushed as its case ends, a summary per program, the margin
// the time limit leaves over the accepted programs' slowest case, and with
// several programs a table of verdict counts; a line for each program that
// does not meet the expectation of its folder names.
//
// A problem's set (one with groups) is judged group by group, the samples
// first: each program's cases are named by their files, only the first
// case of a group that is not AC is printed, and its summary gives its
// score (the points of the groups whose every case is AC) and a line of
// the groups' verdicts and points.  Its expectation is that of
// meets_problem_expectation, with partially_accepted/ and an expected
// score (expected_score_of).  Its time limit is settings.limits' when
// given, else its plan's, else found: the programs expected to be
// accepted run first, under kCalibrationSeconds, and are printed once the
// limit is found from them, time_limit_for their slowest AC case by the
// package's rule (time_limit_rule_of); every case over it is TLE for every
// program; the other programs then run, in their order, under the limit
// times time_limit_to_tle, which a time_limit_exceeded/ program must pass
// on some case.  A program expected to be accepted (or partially) whose
// slowest AC case leaves the limit less than ac_to_time_limit is warned
// of.  With settings.write_time_limit the limit found is recorded by
// write_time_limit, once every program expected to be accepted has met its
// expectation.
//
// With settings.report, writes the JSON report there by write_file_staged;
// with settings.html, the page of the judging (judge_page_html), each
// case linked relative to it.  Both say which cases catch each program
// (a verdict not AC; a case not run catches nothing) and the smallest set
// that catches every program the set catches (analyse_catching).  An
// interruption writes them too, with the cases judged so far, marked
// "interrupted", before the run ends by the signal.  Returns whether every
// program met its expectation.  Holds the directory's lock shared, as
// --verify does.  Before the first run, throws `failure` when the set
// cannot be read (no case, a case without its answer file, an answer file
// that holds no answer, a manifest in another layout than
// settings.layout), when a program is not a regular file that can be run,
// or when the report or the page would replace a file of the set, lie in
// one of its data folders or cannot be written, or both are one file; for
// a problem also when its groups do not hold its cases (check_groups), an
// expected score cannot be read or is above the problem's points (or the
// problem has none), the limit is to be found and no program is expected
// to be accepted, or settings.write_time_limit is given for a set without
// groups, a limit that is not to be found, or a package file that cannot
// be rewritten (check_time_limit_can_be_written).  Later, when a program cannot be
// started or the limit cannot be recorded.  Complexity: the programs'
// time; memory O(cases x programs + output of the runs in flight).
bool judge_current_directory(const std::vector<std::string>& programs,
                             const judge_settings& settings, file_system& files, std::FILE* out,
                             std::FILE* progress);

// A number of seconds or megabytes for a message: "2", "0.5", "1.25".
std::string short_number(double value);

// For tests: the steps of judge_current_directory that the tests check on
// their own.  The program itself reaches them only through
// judge_current_directory and run_and_judge.

// The verdict of a run that ended as `outcome` when the answer is
// `expected` (its decimal text): TLE when the CPU or the wall limit was
// met, else MLE when the memory limit was, else RE when it did not exit
// with status 0, else WA when the output is not exactly one token equal to
// `expected` with any white space around it (more than 64 MB is WA), else
// AC.  Complexity: O(output size).
judged_run judge_outcome(const process_outcome& outcome, const std::string& expected,
                         const judge_limits& limits);

// The verdict a program is expected to get on some case, from the folders
// of its path: the last of "accepted", "wrong_answer",
// "time_limit_exceeded", "memory_limit_exceeded", "run_time_error" among
// its directories ('/' or '\\' between them); AC when there is none.
verdict expected_verdict_of(const std::string& program);

// Whether the verdicts of a program's cases (in case order; `numbers`
// their case numbers, as many) meet what `expected` says: AC on every case
// for AC; otherwise the expected verdict on one case at least and nothing
// but it or AC on the others.  MLE counts as RE where RE is expected, as
// Kattis files memory hogs under run_time_error.  When they do not, `why`
// says so ("expected TLE on a case and AC elsewhere, got WA on case 3").
// Complexity: O(cases).
bool meets_expectation(verdict expected, const std::vector<verdict>& cases,
                       const std::vector<int>& numbers, std::string& why);

// The same with the cases named by `names` ("got WA on data/secret/03.in").
bool meets_expectation(verdict expected, const std::vector<verdict>& cases,
                       const std::vector<std::string>& names, std::string& why);

// The verdict of a run that ended as `outcome` under `limits` and is
// judged at the lower time limit `time_limit`, limits' being its TLE
// margin: as judge_outcome, but TLE for any run that used more CPU time
// than `time_limit`; past_margin when it was stopped at the margin, by
// the CPU or the wall clock.  Complexity: O(output size).
judged_run judge_outcome_at(const process_outcome& outcome, const std::string& expected,
                            const judge_limits& limits, double time_limit);

// `text` with every byte that is not part of valid UTF-8 replaced by
// U+FFFD, so that any program path can go into the JSON report.
// Complexity: O(text size).
std::string valid_utf8(const std::string& text);

}  // namespace cubecases
