// The lines --judge prints for a program's cases that are not AC, as
// they end: the first kCaseLinesOfAGroup of each group of a problem (of
// the whole of a plain set), then one line that counts the rest of that
// group; each written after the progress line is cleared, so that it
// starts a line of its own on a terminal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "judged_set.h"
#include "verdict.h"

namespace cubecases {

// How many cases that are not AC are printed of a group, at most.
inline constexpr int kCaseLinesOfAGroup = 3;

// The line of a case that is not AC, named by `case_name` ("case 3",
// "data/secret/small/04.in"): "PROGRAM: LABEL: WA: why (CPU, wall, memory)".
std::string case_line(const std::string& program, const std::string& case_name,
                      const judged_run& run);

// Prints the lines of one program's cases on `set` to `out`, handed its
// runs in judging order.  With a `progress` stream (the terminal's, where
// the progress line is drawn), each line is written after "\r\033[K" there
// clears that line; the next case's progress line is drawn again after it.
class case_lines {
 public:
  case_lines(const std::string& program, const judged_set& set, std::FILE* out,
             std::FILE* progress);

  // The run of the case at `at`, as it ends: prints its line when it is
  // not AC and one of the first kCaseLinesOfAGroup of its group, and,
  // when it is the last case of its group, the count of the group's
  // others not printed ("PROGRAM: 14 more cases not AC in small (see
  // --report)"; in a plain set without "in ...").  Throws as print_line.
  void judged(std::size_t at, const judged_run& run);

  // Prints the count of the rest of the group being judged, when the runs
  // stopped before its last case.
  void finish();

 private:
  void print(const std::string& line);
  void print_rest(std::size_t group);

  std::string program_;
  const judged_set& set_;
  std::FILE* out_;
  std::FILE* progress_;
  std::vector<std::size_t> group_of_;
  std::vector<int> failed_;  // the cases not AC so far, by group
  std::size_t last_group_ = 0;
  bool rest_printed_ = false;  // of last_group_
};

}  // namespace cubecases
