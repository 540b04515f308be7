// What a program is expected to get on a set: from the folders of its path
// (accepted/, partially_accepted/, wrong_answer/, ...) and, on a problem,
// an expected score it carries; and whether its verdicts meet that.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expectation_rules.h"
#include "file_system.h"
#include "judged_set.h"
#include "problem_score.h"
#include "verdict.h"

namespace cubecases {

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

// What the 2025-09 format's rules expect of a program: the rules that hold
// its submission name, and the test data groups of the problem, each
// group's folder relative to data/ ("secret/small"), by the problem's
// group index, for the scores the rules give.
struct format_expectation {
  std::string submission;  // its name under submissions/ ("accepted/sol")
  std::vector<expectation_rule> rules;
  std::vector<std::string> group_folders;
  bool finds_time_limit = false;  // the time limit is found from it
};

// What a program is expected to get on a problem.
struct program_expectation {
  // The verdict its folders give (AC for accepted/, partially_accepted/
  // and a path without a verdict folder).
  verdict expected = verdict::accepted;
  bool partial = false;      // partially_accepted/: a score above 0 and below the most
  std::optional<int> score;  // the score it says it gets, when it says one
  // A 2025-09 package's: the format's rules, which then are all it must
  // meet; `expected` is then the verdict the report and the page show.
  std::optional<format_expectation> format;
};

// Whether a program is expected to be accepted in full: one of those a
// problem's time limit is found from.  By the format's rules, one whose
// rules without a case glob permit AC alone (unless use_for_time_limit is
// false there) or say use_for_time_limit: lower.
bool expected_accepted(const program_expectation& expected);

// The directories of `path`, in order ('/' or '\\' between them); the last
// part, the program's own name, is not one.
std::vector<std::string_view> folders_of(std::string_view path);

// The verdict a folder of that name expects ("wrong_answer": WA), when it
// is one of the verdict folders.
std::optional<verdict> verdict_of_folder(std::string_view folder);

// The expectation the folders of `program` give: the last of accepted,
// partially_accepted, wrong_answer, time_limit_exceeded,
// memory_limit_exceeded and run_time_error among them; AC when none is.
program_expectation expectation_of_folders(const std::string& program);

// The expected score in `text`: the number after the first
// "@EXPECTED_SCORE:" (or "@EXPECTED_SCORE@:", as Kattis' problem format
// writes it) and spaces or tabs; with `bare_number_allowed`, also a text
// that is only a number with white space around it.  Nothing when `text`
// holds no marker.  Throws `failure` ("<where>: @EXPECTED_SCORE: not
// followed by a whole number") when the marker is not followed by a whole
// number of 0 to 1000000000.  Complexity: O(text size).
std::optional<int> expected_score_in(std::string_view text, bool bare_number_allowed,
                                     const std::string& where);

// The expected score of `program`: that of the file `program`.expected
// when there is one (a program built from a source carries none of it),
// else the one in the first 64 KB of the program itself (a script, or a
// source given as a program; one that cannot be read says nothing).
// Throws `failure` as expected_score_in does, or when `program`.expected
// cannot be read.
std::optional<int> expected_score_of(file_system& files, const std::string& program);

// Whether a program with verdicts `cases` on the set's cases, named
// `names` (as many), that scored `scored` meets `expected`.  By the
// format's rules (expected.format), as meets_rules says, the cases named
// by test_case_name_of, the problem scoring scored.score and each test
// data group the points of its groups.  Else, with an
// expected score its total must equal it; for accepted/ (or no verdict
// folder) and partially_accepted/ that is all it must do.  Otherwise
// partially_accepted/ needs a score above 0 and below the most, accepted/
// every case AC, and the other folders what meets_expectation says.  When
// it does not, `why` says so ("expected score 30, got 70/100").
// Complexity: O(cases).
bool meets_problem_expectation(const program_expectation& expected, const problem_score& scored,
                               const std::vector<verdict>& cases,
                               const std::vector<std::string>& names, std::string& why);

// The expectation of `program` in the 2025-09 problem `set` by the rules
// of `table` (read_submission_rules) that hold its submission name
// (submission_name_of).  Its shown verdict: TLE when its rules without a
// case glob require TLE alone or say use_for_time_limit: upper (it then
// must pass a found limit's TLE margin), else AC when they permit AC
// alone, else the first of WA, RTE (as RE), TLE that they require or
// permit.  Throws `failure` when no rule holds it ("<program>: no rule
// holds accepted_ish/sol: ...") or a rule gives a score and the problem's
// groups score no points.
program_expectation expectation_by_rules(const std::vector<submission_rules>& table,
                                         const std::string& program, const judged_set& set);

// What Kattis' checker sees of a program on a package: the verdict and
// score of the whole problem, as its grader combined the cases'.
struct package_result {
  verdict result = verdict::accepted;  // MLE stands for the RTE it is there
  double score = 0;
  bool scoring = false;  // a scoring problem, with scores up to max_score
  double max_score = 0;
  std::string deciding_case;  // the case its verdict comes from, when not AC
};

// Whether `got` meets `expected` as Kattis' checker (verifyproblem) checks
// a submission of a legacy package against its folder: accepted/ (or no
// verdict folder) AC with the full score, partially_accepted/ AC below it
// (in a scoring problem), wrong_answer/ WA, time_limit_exceeded/ TLE,
// run_time_error/ RE or MLE, memory_limit_exceeded/ MLE.  With an expected
// score the score must equal it, and for accepted/ and
// partially_accepted/ that is all.  Else `why` says, in the checker's
// terms, where the program belongs ("earns 30 of 100: a scoring package
// wants it in partially_accepted/").
bool meets_package_expectation(const program_expectation& expected, const package_result& got,
                               std::string& why);

}  // namespace cubecases
