/*
 * Builds the compact line of letters for each program. verdict_line walks the cases of the set,
 * not the runs, so lines of one set have equal length even when a program stopped early;
 * verdict_lines pads the names so that the letters align.
 */
#include "verdict_line.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace cubecases {

char verdict_letter(verdict result) {
  switch (result) {
    case verdict::accepted: return 'A';
    case verdict::wrong_answer: return 'W';
    case verdict::time_limit_exceeded: return 'T';
    case verdict::memory_limit_exceeded: return 'M';
    case verdict::run_time_error: return 'R';
  }
  return '?';
}

std::string verdict_line(const program_result& result, const judged_set& set) {
  const std::vector<std::size_t> group_of = group_of_cases(set);
  std::string line;
  for (std::size_t at = 0; at < set.cases.size(); ++at) {
    const bool grouped = at < group_of.size();
    // Compares neighbours only, so the cases of a group must be adjacent to stay in one block.
    if (grouped && at > 0 && group_of[at] != group_of[at - 1]) line += ' ';
    char letter = '-';
    if (at < result.runs.size() && !result.runs[at].not_run) {
      letter = verdict_letter(result.runs[at].result);
    }
    if (grouped && set.groups[group_of[at]].name == "sample") {
      // '-' has no lower case and passes through unchanged.
      letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    line += letter;
  }
  return line;
}

std::vector<std::string> verdict_lines(const std::vector<program_result>& results,
                                       const judged_set& set) {
  // The width is at least 7, so a program named "ab" gets 5 spaces of fill before the two that
  // separate.
  std::size_t width = std::string("program").size();
  for (const program_result& result : results) width = std::max(width, result.program.size());
  std::vector<std::string> lines;
  for (const program_result& result : results) {
    const std::string fill(width - result.program.size(), ' ');
    lines.push_back(result.program + fill + "  " + verdict_line(result, set));
  }
  return lines;
}

}  // namespace cubecases
