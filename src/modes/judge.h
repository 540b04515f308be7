// --judge: running solutions on a test set under limits, with a verdict
// for each case and each program.  The judging itself is the judge layer's
// (src/judge/); this is the mode: what it judges, in what order, and what
// it prints.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "file_system.h"
#include "judge_settings.h"

namespace cubecases {

// --judge: runs each program on every case of the set in the current
// directory, in case order (settings.jobs cases at once, each in an empty
// temporary directory of its own), and prints to `out` the cases that are
// not AC, each flushed as its case ends (the first kCaseLinesOfAGroup of
// each group, the rest counted: case_lines), a summary per program, the
// margin the time limit leaves over the accepted programs' slowest case,
// with several programs a table of verdict counts, and each program's
// verdict_line; a line for each program that does not meet the
// expectation of its folder names.  With settings.show_progress, the
// progress line on `progress` is cleared before each line printed while a
// program runs.
//
// A problem's set (one with groups) is judged group by group, the samples
// first: each program's cases are named by their files, and its summary gives its
// score (the points of the groups whose every case is AC) and a line of
// the groups' verdicts and points.  Its expectation is that of
// meets_problem_expectation, with partially_accepted/ and an expected
// score (expected_score_of).  A kattis problem runs as its package's
// grader runs it (grading_tree_of, from its testdata.yaml files on disk):
// a folder whose on_reject is break is left at its first case that is not
// AC, unless settings.all_cases; any other problem runs every case unless
// settings.first_failure.  Its time limit is settings.limits' when given,
// else the fixed one its package gives on disk (unless
// settings.write_time_limit), else its plan's, else found: the programs
// expected to be accepted run first, under kCalibrationSeconds, and are
// printed once the limit is found from them, time_limit_for their slowest
// AC case by the package's rule (time_limit_rule_of); every case over it
// is TLE for every program; the other programs then run, in their order,
// under the limit times time_limit_to_tle, which a time_limit_exceeded/
// program must pass on some case.  A program expected to be accepted (or
// partially) whose slowest AC case leaves the limit less than
// ac_to_time_limit is warned of.  With settings.write_time_limit the limit
// found is recorded by write_time_limit, once every program expected to be
// accepted has met its expectation.
//
// With settings.report, writes the JSON report there by write_file_staged;
// with settings.html, the page of the judging (judge_page_html), each
// case linked relative to it.  Both say which cases catch each program
// (a verdict not AC; a case not run catches nothing) and the smallest set
// that catches every program the set catches (analyse_catching), and the
// set's strength (judged_set_strength, after the last run, on
// settings.jobs threads).  An interruption writes them too, with the cases
// judged so far, marked "interrupted" and without the strength (also while
// it is being measured), before the run ends by the signal.  Returns whether every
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

}  // namespace cubecases
