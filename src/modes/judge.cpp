#include "judge.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <nlohmann/json.hpp>
#include <string_view>

#include "case_publisher.h"
#include "case_set.h"
#include "cube.h"
#include "failure.h"
#include "manifest.h"
#include "report_line.h"
#include "token_reader.h"
#include "work_pool.h"

namespace cubecases {
namespace {

constexpr std::size_t kMaxOutputBytes = std::size_t{64} << 20;
constexpr std::size_t kShownOutputBytes = 4096;
// Enough to hold any answer line, with room to see more after it.
constexpr std::size_t kAnswerFileBytes = 256;

// A case to run: its number, its input file and its answer's text.
struct judge_case {
  int number = 0;
  std::string input;
  std::string expected;
};

// The process limits of one run under `limits`: output bounded to 64 MB.
process_limits process_limits_of(const judge_limits& limits) {
  process_limits result;
  result.cpu_seconds = limits.time_limit_seconds;
  result.wall_seconds = 2 * limits.time_limit_seconds + 1;
  result.memory_bytes = std::int64_t{limits.memory_limit_mb} << 20;
  result.output_bytes = kMaxOutputBytes;
  return result;
}

constexpr verdict kVerdicts[] = {verdict::accepted, verdict::wrong_answer,
                                 verdict::time_limit_exceeded, verdict::memory_limit_exceeded,
                                 verdict::run_time_error};

bool is_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
         byte == '\f';
}

// The white-space separated tokens of `text`: the first one, and whether
// there is another after it.
struct first_token {
  std::string_view token;
  std::string_view rest;  // from the second token on, empty when there is none
};

first_token split_first_token(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  const std::size_t begin = at;
  while (at < text.size() && !is_space(text[at])) ++at;
  first_token result{text.substr(begin, at - begin), {}};
  while (at < text.size() && is_space(text[at])) ++at;
  result.rest = text.substr(at);
  return result;
}

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

std::string megabytes_text(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", std::ceil(megabytes(bytes)));
  return text;
}

// What the judging of one program found.
struct program_result {
  std::string program;
  verdict expected = verdict::accepted;
  std::vector<judged_run> runs;  // in case order
  verdict overall = verdict::accepted;
  std::size_t first_failed = 0;  // the index of the first case not AC
  std::size_t slowest = 0;       // the index of the case with the most CPU time
  std::int64_t peak = 0;
};

// The report, for scripts.
std::string report_text(const judge_limits& limits, const std::vector<judge_case>& cases,
                        const std::vector<program_result>& results) {
  nlohmann::json programs = nlohmann::json::array();
  auto rounded = [](double value) { return std::round(value * 1000) / 1000; };
  for (const program_result& result : results) {
    nlohmann::json runs = nlohmann::json::array();
    for (std::size_t at = 0; at < result.runs.size(); ++at) {
      const judged_run& run = result.runs[at];
      runs.push_back({{"case", cases[at].number},
                      {"verdict", verdict_name(run.result)},
                      {"cpu_seconds", rounded(run.cpu_seconds)},
                      {"wall_seconds", rounded(run.wall_seconds)},
                      {"peak_memory_mb", rounded(megabytes(run.peak_memory_bytes))}});
    }
    programs.push_back({{"program", result.program},
                        {"expected", verdict_name(result.expected)},
                        {"verdict", verdict_name(result.overall)},
                        {"cases", std::move(runs)}});
  }
  const nlohmann::json report = {{"time_limit_seconds", limits.time_limit_seconds},
                                 {"memory_limit_mb", limits.memory_limit_mb},
                                 {"programs", std::move(programs)}};
  return report.dump(2) + "\n";
}

std::string padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

// The answer an answer file holds: its one token, the white space around it
// dropped.  Throws `failure` ("case 3: 03.ans: holds no answer") when it
// holds no token, more than one, or one that is not a decimal number.
std::string answer_in_file(file_system& files, int number, const std::string& name) {
  const std::string where = "case " + std::to_string(number) + ": " + name + ": ";
  os_file file = 0;
  const os_result opened = files.open_for_reading(name, /*regular_only=*/true, file);
  if (!opened.ok()) throw failure(where + opened.reason());
  std::string bytes(kAnswerFileBytes, '\0');
  std::size_t held = 0;
  os_result read;
  while (held < bytes.size()) {
    std::size_t got = 0;
    read = files.read(file, &bytes[held], bytes.size() - held, got);
    if (!read.ok() || got == 0) break;
    held += got;
  }
  (void)files.close(file);
  if (!read.ok()) throw failure(where + read.reason());
  bytes.resize(held);
  const first_token found = split_first_token(bytes);
  const bool number_token =
      !found.token.empty() && std::all_of(found.token.begin(), found.token.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
  if (!number_token || !found.rest.empty() || held == kAnswerFileBytes) {
    throw failure(where + "holds no answer (one decimal number)");
  }
  return std::string(found.token);
}

// The cases of the set in the current directory, in case order, with the
// answers their answer files hold.  Throws `failure` as
// judge_current_directory does.
std::vector<judge_case> cases_to_judge(file_system& files, std::optional<set_layout> layout) {
  std::optional<manifest_listing> described;
  if (files.kind_of(kManifestName) != file_kind::missing) {
    described = read_manifest_listing(files, kManifestName);
    if (layout && *layout != described->header.layout) {
      throw failure(std::string("--layout ") + layout_name(*layout) + ": " + kManifestName +
                    " describes a set in the " + layout_name(described->header.layout) +
                    " layout");
    }
  }
  const case_set set = find_case_set(files, layout.value_or(set_layout::dot),
                                     described ? &described->header : nullptr);
  // A manifest's set is the cases it lists, no other: a run that failed or
  // was interrupted lists fewer than it was asked for, and files an earlier
  // run left at the numbers after them are not of this set.
  const int listed = described ? static_cast<int>(described->cases.size()) : 0;
  std::vector<judge_case> cases;
  int next = 1;
  for (const case_presence& found : set.cases) {
    if (described && found.number > listed) break;
    const case_file_names names = set.naming.names_of(found.number);
    if (described && found.number > next) {
      throw failure("case " + std::to_string(next) + ": " + set.naming.names_of(next).input +
                    " is missing, listed in " + kManifestName);
    }
    if (!found.input) {
      throw failure("case " + std::to_string(found.number) + ": " + names.input + " is missing");
    }
    if (!found.answer) {
      throw failure("case " + std::to_string(found.number) + ": " + names.answer + " is missing");
    }
    cases.push_back({found.number, names.input, answer_in_file(files, found.number, names.answer)});
    next = found.number + 1;
  }
  if (described && next <= listed) {
    throw failure("case " + std::to_string(next) + ": " + set.naming.names_of(next).input +
                  " is missing, listed in " + kManifestName);
  }
  if (cases.empty()) {
    throw failure("no cases to run: " + set.naming.names_of(1).input + " is missing");
  }
  return cases;
}

// How many runs are kept in flight on `pool`: enough to keep every thread
// busy while the oldest is judged; with one thread, which runs each case
// as it is submitted, one at a time, for the progress line to name the
// case that runs.
std::size_t window_of_runs(const work_pool& pool) {
  return pool.threads() == 1 ? 1 : static_cast<std::size_t>(2 * pool.threads());
}

// Runs `program` on every case, in case order, on `pool`.  With
// settings.show_progress, a progress line on `progress` names the case
// waited for, and is cleared at the end.
std::vector<judged_run> run_program(const std::string& program,
                                    const std::vector<judge_case>& cases, work_pool& pool,
                                    const judge_settings& settings, std::FILE* progress) {
  const std::size_t window = window_of_runs(pool);
  std::vector<judged_run> runs;
  std::deque<std::future<judged_run>> in_flight;
  std::size_t next = 0;
  while (runs.size() < cases.size()) {
    if (settings.show_progress) {
      std::fprintf(progress, "\r\033[Kjudging %s: case %zu of %zu", program.c_str(),
                   runs.size() + 1, cases.size());
      std::fflush(progress);
    }
    while (next < cases.size() && in_flight.size() < window) {
      const judge_case& one = cases[next++];
      in_flight.push_back(pool.submit([&program, &one, &settings] {
        return run_and_judge(program, one.input, one.expected, settings.limits);
      }));
    }
    runs.push_back(in_flight.front().get());
    in_flight.pop_front();
  }
  if (settings.show_progress) {
    std::fputs("\r\033[K", progress);
    std::fflush(progress);
  }
  return runs;
}

// Fills in what the runs of `result` add up to: the verdict of its first
// case that is not AC (AC when there is none) and that case, its slowest
// case and its peak memory.
void add_up_runs(program_result& result) {
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    const judged_run& run = result.runs[at];
    if (run.result != verdict::accepted && result.overall == verdict::accepted) {
      result.overall = run.result;
      result.first_failed = at;
    }
    if (run.cpu_seconds > result.runs[result.slowest].cpu_seconds) result.slowest = at;
    result.peak = std::max(result.peak, run.peak_memory_bytes);
  }
}

// The summary line of a program whose runs are added up.
std::string summary_line(const program_result& result, const std::vector<judge_case>& cases) {
  const auto accepted = std::count_if(result.runs.begin(), result.runs.end(),
                                      [](const judged_run& run) {
                                        return run.result == verdict::accepted;
                                      });
  std::string summary = result.program + ": " + verdict_name(result.overall);
  if (result.overall == verdict::accepted) {
    summary += " " + std::to_string(accepted) + "/" + std::to_string(cases.size());
  } else {
    summary += " (first on case " + std::to_string(cases[result.first_failed].number) +
               "), AC " + std::to_string(accepted) + "/" + std::to_string(cases.size());
  }
  summary += ", slowest " + seconds_text(result.runs[result.slowest].cpu_seconds) + " (case " +
             std::to_string(cases[result.slowest].number) + "), peak " +
             megabytes_text(result.peak);
  return summary;
}

// Adds up the runs of `result` and prints its cases that are not AC, its
// summary and, when it does not meet its expectation, why.  Returns
// whether it meets it.
bool report_program(program_result& result, const std::vector<judge_case>& cases,
                    std::FILE* out) {
  add_up_runs(result);
  std::vector<verdict> verdicts;
  std::vector<int> numbers;
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    const judged_run& run = result.runs[at];
    verdicts.push_back(run.result);
    numbers.push_back(cases[at].number);
    if (run.result == verdict::accepted) continue;
    print_line(out, result.program + ": case " + std::to_string(cases[at].number) + ": " +
                        verdict_name(run.result) + ": " + run.detail + " (" +
                        seconds_text(run.cpu_seconds) + " CPU, " +
                        seconds_text(run.wall_seconds) + " wall, " +
                        megabytes_text(run.peak_memory_bytes) + ")");
  }
  print_line(out, summary_line(result, cases));
  std::string why;
  const bool met = meets_expectation(result.expected, verdicts, numbers, why);
  if (!met) print_line(out, result.program + ": does not meet its expectation: " + why);
  return met;
}

// Prints the margin the time limit leaves over the slowest case of the
// accepted programs, when a program is accepted.
void print_time_limit_margin(const std::vector<program_result>& results,
                             const std::vector<judge_case>& cases, const judge_limits& limits,
                             std::FILE* out) {
  const program_result* slowest_accepted = nullptr;
  for (const program_result& result : results) {
    if (result.overall != verdict::accepted) continue;
    if (!slowest_accepted || result.runs[result.slowest].cpu_seconds >
                                 slowest_accepted->runs[slowest_accepted->slowest].cpu_seconds) {
      slowest_accepted = &result;
    }
  }
  if (!slowest_accepted) return;
  const std::string limit = short_number(limits.time_limit_seconds) + " s";
  const double slowest = slowest_accepted->runs[slowest_accepted->slowest].cpu_seconds;
  const std::string which = slowest_accepted->program + " case " +
                            std::to_string(cases[slowest_accepted->slowest].number);
  if (slowest < 0.005) {
    print_line(out, "time limit " + limit + ": the slowest AC takes under 0.01 s (" + which + ")");
  } else {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1fx", limits.time_limit_seconds / slowest);
    print_line(out, "time limit " + limit + " is " + ratio + " the slowest AC (" +
                        seconds_text(slowest) + ", " + which + ")");
  }
}

// Prints a table of each program's verdict counts and slowest case.
void print_verdict_table(const std::vector<program_result>& results, std::FILE* out) {
  std::size_t width = std::string("program").size();
  for (const program_result& result : results) width = std::max(width, result.program.size());
  std::string header = padded("program", width, false);
  for (const verdict column : kVerdicts) header += "  " + padded(verdict_name(column), 3, true);
  header += "  slowest";
  print_line(out, header);
  for (const program_result& result : results) {
    std::string row = padded(result.program, width, false);
    for (const verdict column : kVerdicts) {
      const auto count =
          std::count_if(result.runs.begin(), result.runs.end(),
                        [column](const judged_run& run) { return run.result == column; });
      row += "  " + padded(std::to_string(count), 3, true);
    }
    row += "  " + seconds_text(result.runs[result.slowest].cpu_seconds);
    print_line(out, row);
  }
}

}  // namespace

const char* verdict_name(verdict result) {
  switch (result) {
    case verdict::accepted: return "AC";
    case verdict::wrong_answer: return "WA";
    case verdict::time_limit_exceeded: return "TLE";
    case verdict::memory_limit_exceeded: return "MLE";
    case verdict::run_time_error: return "RE";
  }
  return "?";
}

std::string short_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

judged_run judge_outcome(const process_outcome& outcome, const std::string& expected,
                         const judge_limits& limits) {
  judged_run run;
  run.cpu_seconds = outcome.cpu_seconds;
  run.wall_seconds = outcome.wall_seconds;
  run.peak_memory_bytes = outcome.peak_memory_bytes;
  // Enough of the output to show; the rest would only hold memory.
  run.output = outcome.output.substr(0, kShownOutputBytes);
  const std::string time_limit = short_number(limits.time_limit_seconds) + " s";
  if (outcome.wall_limit_hit) {
    run.result = verdict::time_limit_exceeded;
    run.detail = "wall time over " +
                 short_number(process_limits_of(limits).wall_seconds) + " s, killed";
  } else if (outcome.cpu_limit_hit) {
    run.result = verdict::time_limit_exceeded;
    run.detail = "CPU time " + seconds_text(outcome.cpu_seconds) + ", over the limit " + time_limit;
  } else if (outcome.memory_limit_hit) {
    run.result = verdict::memory_limit_exceeded;
    run.detail = "memory over the limit " + std::to_string(limits.memory_limit_mb) + " MB";
  } else if (outcome.output_limit_hit) {
    run.result = verdict::wrong_answer;
    run.detail = "more than 64 MB of output, stopped";
  } else if (outcome.signaled) {
    run.result = verdict::run_time_error;
    run.detail = "ended by " + outcome.signal_name;
  } else if (!outcome.exited || outcome.exit_code != 0) {
    run.result = verdict::run_time_error;
    run.detail = "exit status " + std::to_string(outcome.exit_code);
  } else {
    const first_token found = split_first_token(outcome.output);
    if (found.token.empty()) {
      run.result = verdict::wrong_answer;
      run.detail = "no output, expected " + expected;
    } else if (found.token != expected) {
      run.result = verdict::wrong_answer;
      run.detail = "expected " + expected + ", got " + quote_for_message(found.token);
    } else if (!found.rest.empty()) {
      run.result = verdict::wrong_answer;
      run.detail = "extra output after the answer: " + quote_for_message(found.rest);
    }
  }
  return run;
}

judged_run run_and_judge(const std::string& program, const std::string& input_file,
                         const std::string& expected, const judge_limits& limits) {
  return judge_outcome(run_process(program, {}, input_file, process_limits_of(limits)), expected,
                       limits);
}

verdict expected_verdict_of(const std::string& program) {
  static const std::pair<std::string_view, verdict> kFolders[] = {
      {"accepted", verdict::accepted},
      {"wrong_answer", verdict::wrong_answer},
      {"time_limit_exceeded", verdict::time_limit_exceeded},
      {"memory_limit_exceeded", verdict::memory_limit_exceeded},
      {"run_time_error", verdict::run_time_error},
  };
  verdict expected = verdict::accepted;
  const std::string_view path = program;
  std::size_t begin = 0;
  for (std::size_t at = 0; at < path.size(); ++at) {
    if (path[at] != '/' && path[at] != '\\') continue;
    const std::string_view folder = path.substr(begin, at - begin);
    for (const auto& [name, folder_verdict] : kFolders) {
      if (folder == name) expected = folder_verdict;
    }
    begin = at + 1;
  }
  return expected;
}

bool meets_expectation(verdict expected, const std::vector<verdict>& cases,
                       const std::vector<int>& numbers, std::string& why) {
  why.clear();
  const char* name = verdict_name(expected);
  bool seen = false;
  for (std::size_t at = 0; at < cases.size(); ++at) {
    const verdict got = cases[at];
    if (got == verdict::accepted) continue;
    if (got == expected) {
      seen = true;
      continue;
    }
    why = expected == verdict::accepted
              ? std::string("expected AC on every case, got ")
              : std::string("expected ") + name + " on a case and AC elsewhere, got ";
    why += std::string(verdict_name(got)) + " on case " + std::to_string(numbers[at]);
    return false;
  }
  if (expected != verdict::accepted && !seen) {
    why = std::string("expected ") + name + " on a case, got AC on every case";
    return false;
  }
  return true;
}

bool judge_current_directory(const std::vector<std::string>& programs,
                             const judge_settings& settings, file_system& files, std::FILE* out,
                             std::FILE* progress) {
  hold_current_directory(files, lock_mode::shared);
  // Interrupted, no program is left running and no directory behind.
  end_on_interrupt();
  const std::vector<judge_case> cases = cases_to_judge(files, settings.layout);

  const int threads = threads_for(settings.jobs, cases.size());
  work_pool pool(threads);
  std::vector<program_result> results;
  bool all_met = true;
  for (const std::string& program : programs) {
    program_result result;
    result.program = program;
    result.expected = expected_verdict_of(program);
    result.runs = run_program(program, cases, pool, settings, progress);
    if (!report_program(result, cases, out)) all_met = false;
    results.push_back(std::move(result));
  }
  print_time_limit_margin(results, cases, settings.limits, out);
  if (threads > 1) {
    print_line(out, "times measured with " + std::to_string(threads) +
                        " cases at once (-j): under parallel load they are less exact");
  }
  if (results.size() > 1) print_verdict_table(results, out);
  if (settings.report) {
    write_file_staged(files, *settings.report, report_text(settings.limits, cases, results));
  }
  return all_met;
}

}  // namespace cubecases
