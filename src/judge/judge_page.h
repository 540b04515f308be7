// The page of a judging (--judge --html FILE): one self-contained HTML file
// that shows how close each program runs to the time limit on each case,
// which cases catch which program, the smallest part of the set that
// still catches them all, and which wrong ideas of the catalogue it
// catches.  It needs nothing but itself: no network, no file beside it,
// and reads in full without its script.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catching_cases.h"
#include "set_strength.h"
#include "verdict.h"

namespace cubecases {

// One run of a program on a case, as the page shows it.
struct page_run {
  verdict result = verdict::accepted;
  double cpu_seconds = 0;
  bool ran = true;  // false for a case it was not run on, past a failure
};

// A judged program.
struct page_program {
  std::string program;       // its path, valid UTF-8
  std::string expected;      // what it is expected to get: "AC", "WA", "PAC", "PAC, score 30"
  std::optional<int> score;  // its score, where the groups have points
  // Whether it is expected to fail some case: a verdict folder but
  // accepted/ and partially_accepted/, or an expected score below the most.
  bool should_be_caught = false;
  bool met = true;  // whether it met its expectation on the cases it ran
  std::string why;  // when it did not, why
  double peak_memory_mb = 0;
  std::vector<page_run> runs;  // in case order, as far as it ran
};

// A case of the set.
struct page_case {
  std::string name;       // as the run names it: "case 3", or its input file "data/secret/03.in"
  std::string href;       // its input file, relative to the page (a path, not yet URL-escaped)
  std::size_t group = 0;  // its index in the page's groups; 0 in a set without groups
};

// A group of a problem's cases.
struct page_group {
  std::string name;
  int points = 0;
};

// Everything the page shows.  Its texts are valid UTF-8 (valid_utf8.h).
struct judge_page {
  std::string title;           // the problem's title and name, or the set's folder
  std::string layout;          // "kattis"
  std::string version;         // cubecases' own
  std::string date;            // when the judging started, UTC, ISO 8601 ("2026-03-01T12:00:00Z")
  double time_limit = 0;       // seconds; 0 while none is known
  double tle_margin = 0;       // the TLE margin of a limit found by the rule; 0 for none
  std::string time_limit_how;  // how it was set: "given by --time-limit", "found by ..."
  int memory_limit_mb = 0;
  int max_score = 0;  // the points of every group; 0 without points
  bool interrupted = false;
  bool first_failure = false;  // --first-failure: each program stopped at its first failure
  // A kattis package without --all-cases: each program left a folder at
  // its first failure where its on_reject is break.
  bool stopped_at_break = false;
  std::vector<page_group> groups;  // empty for a set without groups
  std::vector<page_case> cases;    // in case order (the samples first)
  std::vector<page_program> programs;
  catching_analysis catching;  // of the programs, in their order, on the cases
  // Which wrong ideas the set's cases catch, each first_case the place of
  // a case in `cases` (1-based; 0 for none); none when it was not measured.
  std::optional<set_strength> strength;
};

// The page, a whole HTML document: a header (the set, its limits and how
// the time limit was set, the date, the version, a line for each program),
// the matrix of verdicts and CPU times (a row per case, a column per
// program; each cell its verdict in letters and by colour), a chart of the
// CPU time of each program per case against the time limit (and its TLE
// margin), log scaled when what it draws spans more than two orders of
// magnitude, what catches each program, with a warning where one case
// alone does, the smallest set of cases that still catches them all, and
// beside them the wrong ideas of the catalogue the set catches (in each
// group and in all), those caught fewer than twice marked.
// A small inline script sorts, filters and highlights the matrix.  Every
// text is escaped; the only URLs are the relative links to the inputs.
// Complexity: O(cases x programs), about 40 bytes a cell.
std::string judge_page_html(const judge_page& page);

// `text` with &, <, >, " and ' written as character references, for the
// text of an element or the value of a quoted attribute.
std::string html_escaped(const std::string& text);

// `path` as a relative URL: each byte but the letters, digits, "-._~" and
// "/" percent-encoded ("a b#1.in": "a%20b%231.in").
std::string url_escaped_path(const std::string& path);

}  // namespace cubecases
