// The expectations of the 2025-09 Kattis package format as data: the
// verdict sets a rule permits and requires, its score, the default rule of
// each folder of submissions/, the globs that say which submissions and
// which test cases a rule holds, and whether a program's verdicts meet
// every rule that holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "verdict.h"

namespace cubecases {

// A set of the format's verdicts: AC, WA, TLE, RTE.  The format has no
// MLE: a program out of memory is an RTE to it.
class verdict_set {
 public:
  verdict_set() = default;
  // The set of AC, WA, TLE and RTE.
  static verdict_set all();
  // The set of `names` ("AC", "WA", "TLE", "RTE"), nothing when one of
  // them is not a verdict of the format.
  static std::optional<verdict_set> of_names(const std::vector<std::string>& names);

  void add(verdict result);
  bool has(verdict result) const;  // MLE as RTE
  bool empty() const { return bits_ == 0; }
  verdict_set operator&(verdict_set other) const;
  bool operator==(verdict_set other) const { return bits_ == other.bits_; }
  bool operator!=(verdict_set other) const { return bits_ != other.bits_; }
  // Its verdicts in the format's order, as the format names them
  // ("AC, WA"); `last` between the last two ("RTE, TLE or WA" with " or ").
  std::string text(const char* last = ", ") const;

 private:
  std::uint8_t bits_ = 0;
};

// The format's name of `result`: "AC", "WA", "TLE", "RTE" (MLE is "RTE").
const char* format_verdict_name(verdict result);

// A score a rule asks for: one number (low == high) or an inclusive range.
struct score_bounds {
  double low = 0;
  double high = 0;
};

// What use_for_time_limit says: the rule's own inference (not given or
// true), none (false), or a lower or an upper bound.
enum class time_limit_use { inferred, unused, lower, upper };

// One rule of a submission glob: on every case it holds (all of them, or
// those `case_glob` matches), only `permitted` verdicts; on one of them at
// least, one of `required`; and `score`, of the whole problem or of each
// test data group `case_glob` names.  A key not given is empty.
struct expectation_rule {
  // Who gives it, for messages: "wrong_answer/" (a default folder), or
  // "submissions.yaml's `accepted/*.py`"; " for secret/group1" follows
  // with a case glob.
  std::string origin;
  std::optional<std::string> case_glob;
  std::optional<verdict_set> permitted;
  std::optional<verdict_set> required;  // when not given: any verdict
  std::optional<score_bounds> score;
  time_limit_use use = time_limit_use::inferred;
  std::string where;  // where it is written: "submissions/submissions.yaml: line 4"
};

// The rules of one submission glob (a key of submissions.yaml, or a
// default folder).
struct submission_rules {
  std::string glob;
  std::vector<expectation_rule> rules;
};

// The default folders and their rules, as the format lists them:
// accepted (permitted AC), rejected (required RTE, TLE, WA), wrong_answer
// (permitted AC, WA; required WA), time_limit_exceeded (AC, TLE; TLE),
// run_time_error (AC, RTE; RTE), brute_force (AC, RTE, TLE; RTE, TLE).
const std::vector<submission_rules>& default_folder_rules();

// Whether `glob` matches `path` ('/' between its parts) or a folder of it,
// as the format matches submissions and test cases: `*` matches any run of
// characters but '/', `{a,b}` either alternative (blanks around one left
// out), a trailing '/' says nothing; the glob matches from the start of
// the path to its end or to a '/'.  With `whole`, only to its end.
// Complexity: O(alternatives x glob size x path size^2).
bool glob_matches(std::string_view glob, std::string_view path, bool whole = false);

// The alternatives of the braces of `glob` ("a.{py,cpp}": "a.py",
// "a.cpp"), blanks around each left out.
std::vector<std::string> brace_alternatives(std::string_view glob);

// The name of `program` under submissions/: its path after the last folder
// named submissions; without one, its last folder and its name
// ("../x/accepted/sol": "accepted/sol").
std::string submission_name_of(std::string_view program);

// The name of a test case as the format's globs see it: its input's path
// relative to data/, without ".in" ("data/secret/small/03.in":
// "secret/small/03").
std::string test_case_name_of(std::string_view input);

// The rules of `table` (default folders and submissions.yaml's entries)
// that hold the submission `name`: those of every glob that matches it.
std::vector<expectation_rule> rules_holding(const std::vector<submission_rules>& table,
                                            std::string_view name);

// The score of a test data group ("secret", "secret/small"; "" for the
// whole problem).
struct group_score {
  std::string group;
  double score = 0;
};

// Whether a program's verdicts `cases` on the test cases `names` (as
// test_case_name_of gives them; as many) meet every rule of `rules`:
// each case only verdicts that every rule holding it permits, each rule one
// case at least of a verdict it requires, and each score: a rule without
// a case glob that of the whole problem (`scores` holds it as ""), one
// with a glob that of each group of `scores` the glob names.  When they do
// not, `why` says why, in the format's terms ("case secret/small/03 is
// TLE, which wrong_answer/ does not permit (permitted: AC, WA)").
// Complexity: O(rules x cases x name size^2).
bool meets_rules(const std::vector<expectation_rule>& rules, const std::vector<std::string>& names,
                 const std::vector<verdict>& cases, const std::vector<group_score>& scores,
                 std::string& why);

}  // namespace cubecases
