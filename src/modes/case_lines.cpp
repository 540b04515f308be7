/*
 * Prints a line for each failed case as it is judged, up to kCaseLinesOfAGroup in a group, then
 * one line counting the rest. judged is to be called in case order, and finish after the last
 * call, since a program that stops early may leave its group open. failed_, last_group_ and
 * rest_printed_ carry the state between calls.
 */
#include "case_lines.h"

#include "judge_numbers.h"
#include "report_line.h"

namespace cubecases {

std::string case_line(const std::string& program, const std::string& case_name,
                      const judged_run& run) {
  return program + ": " + case_name + ": " + verdict_name(run.result) + ": " + run.detail + " (" +
         seconds_text(run.cpu_seconds) + " CPU, " + seconds_text(run.wall_seconds) + " wall, " +
         megabytes_text(run.peak_memory_bytes) + ")";
}

// A set without groups still gets one counter, as its cases all count under group 0.
case_lines::case_lines(const std::string& program, const judged_set& set, std::FILE* out,
                       std::FILE* progress)
    : program_(program),
      set_(set),
      out_(out),
      progress_(progress),
      group_of_(group_of_cases(set)),
      failed_(set.groups.empty() ? 1 : set.groups.size(), 0) {}

void case_lines::print(const std::string& line) {
  // Erases the progress line and flushes before the result is written, so the two don't mix on one
  // terminal.
  if (progress_) {
    std::fputs("\r\033[K", progress_);
    std::fflush(progress_);
  }
  print_line_flushed(out_, line);
}

void case_lines::print_rest(std::size_t group) {
  const int rest = failed_[group] - kCaseLinesOfAGroup;
  if (rest <= 0) return;
  const std::string where = set_.groups.empty() ? "" : " in " + set_.groups[group].name;
  print(program_ + ": " + std::to_string(rest) + " more " + (rest == 1 ? "case" : "cases") +
        " not AC" + where + " (see --report)");
}

void case_lines::judged(std::size_t at, const judged_run& run) {
  const std::size_t group = at < group_of_.size() ? group_of_[at] : 0;
  if (group != last_group_) {
    if (!rest_printed_) print_rest(last_group_);
    last_group_ = group;
    rest_printed_ = false;
  }
  // Counting goes on past the cap, because print_rest needs the full number of failures.
  if (!run.not_run && run.result != verdict::accepted && ++failed_[group] <= kCaseLinesOfAGroup) {
    print(case_line(program_, case_label(set_, at), run));
  }
  const bool last_of_group =
      at + 1 == set_.cases.size() || (at + 1 < group_of_.size() && group_of_[at + 1] != group);
  if (last_of_group) {
    print_rest(group);
    rest_printed_ = true;
  }
}

void case_lines::finish() {
  if (!rest_printed_) print_rest(last_group_);
  rest_printed_ = true;
}

}  // namespace cubecases
