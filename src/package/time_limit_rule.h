// The time limit a problem's accepted programs give it, by the rule
// Kattis' checker (problemtools) applies for the package's format version,
// and recording that limit in the package's own file.
#pragma once

#include <string>
#include <string_view>

#include "case_layout.h"
#include "file_system.h"
#include "yaml_document.h"

namespace cubecases {

// How a time limit follows from the slowest accepted case.
struct time_limit_rule {
  std::string version;             // the package's format version, "legacy" or "2023-07"
  double ac_to_time_limit = 2;     // the slowest AC case times this ...
  double time_resolution = 1;      // ... rounded up to a whole multiple of this
  double time_limit_to_tle = 1.5;  // a TLE program exceeds the limit times this
};

// The rule of the 2023-07 format, which the later ones keep: x 2, a whole
// multiple of 1 s, x 1.5.  `version` names it.
time_limit_rule dated_format_rule(const std::string& version = "2023-07");

// The rule of the legacy format: x 5 (its time_multiplier), 1 s, x 2 (its
// time_safety_margin).
time_limit_rule legacy_format_rule();

// The rule a kattis package's problem.yaml `text` declares (`source` names
// it in messages): problem_format_version "legacy" or none gives the
// legacy rule with limits.time_multiplier and limits.time_safety_margin
// where given; any other version the 2023-07 rule with
// limits.time_multipliers.ac_to_time_limit and .time_limit_to_tle and
// limits.time_resolution where given, in any of YAML's forms.  Throws
// `failure` ("problem.yaml: limits.time_resolution: \"x\" is not a number
// above 0") for a value that is not a number above 0, and when `text` is
// not YAML.
time_limit_rule time_limit_rule_in(std::string_view text, const std::string& source);
time_limit_rule time_limit_rule_in(const yaml_document& problem_yaml);

// The rule of the set in the current directory in `layout`, as the package
// model reads it: a kattis set's problem.yaml's, the legacy rule when it
// has none; the 2023-07 rule in the layouts whose package row takes no
// rule from problem.yaml.  Throws `failure` as time_limit_rule_in does, and
// when problem.yaml cannot be read.
time_limit_rule time_limit_rule_of(file_system& files, set_layout layout);

// A time limit as a package's files hold it: "2", "1.5", "0.3" (15
// significant digits, so that a limit a plan gives reads back as written
// and one found as a multiple of the resolution shows no rounding error).
// Both the files a plan writes and --write-time-limit use it.
std::string time_limit_text(double seconds);

// The time limit `rule` gives when the slowest AC case takes
// `slowest_seconds`, as problemtools computes it:
//   max(1, ceil(slowest_seconds * ac_to_time_limit / time_resolution))
//     * time_resolution
// so at least one step of the resolution.
double time_limit_for(double slowest_seconds, const time_limit_rule& rule);

// Whether an accepted program whose slowest AC case takes
// `slowest_seconds` leaves the time limit `limit` the margin `rule` asks
// of it: slowest_seconds * ac_to_time_limit <= limit.  One that does not
// would have set a higher limit, as problemtools warns of a fixed limit
// tighter than the one its accepted programs give.
bool leaves_margin(double slowest_seconds, double limit, const time_limit_rule& rule);

// The file a kattis problem of the legacy format keeps its time limit in,
// in its root: that format has no key for it in problem.yaml (Kattis'
// checker refuses a limits.time_limit there), and judges that import it,
// as DOMjudge does, read this file, which the checker allows.
inline constexpr const char* kTimeLimitFile = ".timelimit";

// The file of a package in `layout` that holds its time limit, as its
// package row places it: a kattis package's problem.yaml (its
// limits.time_limit), or kTimeLimitFile when `rule` is the legacy
// format's; a cms task's task.yaml; empty in the other layouts.
std::string time_limit_file(set_layout layout, const time_limit_rule& rule);

// problem.yaml's `text` with "time_limit: <limit>" in its top-level
// limits: mapping, as with_yaml_value sets it: an existing time_limit's
// value replaced (a comment after it kept), else the key added as the
// mapping's first (block or flow); a limits: mapping added at the end when
// there is none.  Throws `failure` ("<source>: limits: ...") when limits:
// is no mapping.  Complexity: O(text size).
std::string with_problem_yaml_time_limit(std::string_view text, const std::string& limit,
                                         const std::string& source);

// task.yaml's `text` with its top-level "time_limit: <limit>": the value of
// an existing one replaced, else the line added at the end.  Every other
// byte is kept.  Complexity: O(text size).
std::string with_task_yaml_time_limit(std::string_view text, const std::string& limit);

// Throws `failure` unless the time limit can be recorded in the package
// in the current directory in `layout`, of the format of `rule`: the
// layout has a file for it, a kattis package has its problem.yaml, and
// that file (a .timelimit may be missing) can be read, rewritten and
// replaced.  Nothing changes.
void check_time_limit_can_be_written(file_system& files, set_layout layout,
                                     const time_limit_rule& rule);

// Records `seconds` (written as short_number writes it) in the file
// time_limit_file names, in the current directory, by write_file_staged:
// kTimeLimitFile holds only the number and a line feed.  Throws `failure`
// as check_time_limit_can_be_written does, or when the file cannot be
// written.
void write_time_limit(file_system& files, set_layout layout, const time_limit_rule& rule,
                      double seconds);

}  // namespace cubecases
