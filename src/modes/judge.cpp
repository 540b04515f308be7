#include "judge.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "case_file_reader.h"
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

// The set a judging run runs on: its names and its cases, in case order.
struct judged_set {
  case_naming naming{set_layout::dot, 1};
  std::vector<judge_case> cases;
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
  std::vector<judged_run> runs;  // in case order, as far as they were run
  verdict overall = verdict::accepted;
  std::size_t first_failed = 0;  // the index of the first case not AC
  std::size_t slowest = 0;       // the index of the case with the most CPU time
  std::int64_t peak = 0;
};

// The verdict of a program on `runs`: that of its first case that is not AC.
verdict overall_verdict(const std::vector<judged_run>& runs) {
  for (const judged_run& run : runs) {
    if (run.result != verdict::accepted) return run.result;
  }
  return verdict::accepted;
}

// A number of seconds for the report: whole numbers as integers ("2"),
// others to the millisecond.
nlohmann::json seconds_value(double seconds) {
  if (seconds == std::floor(seconds) && std::fabs(seconds) < 1e15) {
    return static_cast<std::int64_t>(seconds);
  }
  return std::round(seconds * 1000) / 1000;
}

// The report, for scripts: every program judged so far, with the cases it
// ran.  `interrupted` when the run was cut short.
std::string report_text(const judge_limits& limits, const std::vector<judge_case>& cases,
                        const std::vector<program_result>& results, bool interrupted) {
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
    programs.push_back({{"program", valid_utf8(result.program)},
                        {"expected", verdict_name(result.expected)},
                        {"verdict", verdict_name(overall_verdict(result.runs))},
                        {"cases_not_run", cases.size() - result.runs.size()},
                        {"cases", std::move(runs)}});
  }
  const nlohmann::json report = {{"time_limit_seconds", seconds_value(limits.time_limit_seconds)},
                                 {"memory_limit_mb", limits.memory_limit_mb},
                                 {"interrupted", interrupted},
                                 {"programs", std::move(programs)}};
  return report.dump(2) + "\n";
}

std::string padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

// Whether `token` is a number as cubecases writes answers: decimal digits,
// with no leading zero.
bool is_plain_decimal(std::string_view token) {
  return !token.empty() &&
         std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         (token.size() == 1 || token[0] != '0');
}

// The answer an answer file holds: its one token, the white space around it
// dropped.  Throws `failure` ("case 3: 03.ans: holds no answer") when it
// holds no token, more than one, or one that is not a decimal number
// without leading zeros, or when it is longer than any answer line.
std::string answer_in_file(file_system& files, int number, const std::string& name) {
  const std::string where = "case " + std::to_string(number) + ": " + name + ": ";
  std::string reason;
  const std::string bytes = read_file_start(files, name, kAnswerFileBytes, reason);
  if (!reason.empty()) throw failure(where + reason);
  const first_token found = split_first_token(bytes);
  if (!is_plain_decimal(found.token) || !found.rest.empty() ||
      bytes.size() == kAnswerFileBytes) {
    throw failure(where + "holds no answer (one decimal number)");
  }
  return std::string(found.token);
}

// The message of a case of the manifest that is not on disk.
failure listed_case_missing(const case_set& set, int number) {
  return failure("case " + std::to_string(number) + ": " + set.naming.names_of(number).input +
                 " is missing, listed in " + kManifestName);
}

// The set in the current directory: its names, and its cases in case
// order with the answers their answer files hold.  Throws `failure` as
// judge_current_directory does.
judged_set set_to_judge(file_system& files, std::optional<set_layout> layout) {
  const std::optional<manifest_listing> described = read_set_manifest(files, layout);
  const case_set set = find_case_set(files, layout.value_or(set_layout::dot),
                                     described ? &described->header : nullptr);
  // A manifest's set is the cases it lists, no other: a run that failed or
  // was interrupted lists fewer than it was asked for, and files an earlier
  // run left at the numbers after them are not of this set.
  const int listed = described ? static_cast<int>(described->cases.size()) : 0;
  judged_set judged{set.naming, {}};
  int next = 1;
  for (const case_presence& found : set.cases) {
    if (described && found.number > listed) break;
    const case_file_names names = set.naming.names_of(found.number);
    if (described && found.number > next) throw listed_case_missing(set, next);
    if (!found.input) {
      throw failure("case " + std::to_string(found.number) + ": " + names.input + " is missing");
    }
    if (!found.answer) {
      throw failure("case " + std::to_string(found.number) + ": " + names.answer + " is missing");
    }
    judged.cases.push_back(
        {found.number, names.input, answer_in_file(files, found.number, names.answer)});
    next = found.number + 1;
  }
  if (described && next <= listed) throw listed_case_missing(set, next);
  if (judged.cases.empty()) {
    throw failure("no cases to run: " + set.naming.names_of(1).input + " is missing");
  }
  return judged;
}

// ---- What is checked before the first run ---------------------------------

namespace fs = std::filesystem;

// `name` (UTF-8, relative to the current directory) as an absolute path,
// with "." and "..", and the symbolic links of the part that exists,
// resolved.
fs::path resolved_path(const std::string& name) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::u8path(name), error);
  if (error) return fs::u8path(name).lexically_normal();
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

// `path` relative to `folder` when it lies in it ("." for the folder
// itself), else nothing.
std::optional<fs::path> inside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return relative;
}

// What the report `name` would replace or litter in the set of
// `naming` in the current directory, or an empty text when it stays out
// of it: the manifest, a case file (or a name a case of it would have),
// a temporary file of either, or a name in a folder the judge reads whole
// (cms's input/ and output/, the data/ folder a kattis set lies in).
std::string clash_with_set(const std::string& name, const case_naming& naming) {
  const fs::path report = resolved_path(name);
  const fs::path set_directory = resolved_path(".");
  if (const std::optional<fs::path> relative = inside(report, set_directory)) {
    for (const std::string& folder : naming.directories()) {
      if (inside(*relative, fs::u8path(folder))) {
        return "lies in the set's folder " + folder + ", which the judge reads whole";
      }
    }
    // A temporary file is its final name and ".tmp.XXXXXX".
    const std::string within = relative->generic_u8string();
    const std::size_t temporary = within.find(".tmp.");
    const std::string final_name = within.substr(0, temporary);
    const char* as = temporary == std::string::npos ? "" : "a temporary file of ";
    if (final_name == kManifestName) return std::string("is ") + as + "the set's manifest";
    if (const auto found = naming.recognise(final_name)) {
      return std::string("is ") + as + "the " + (found->is_input ? "input" : "answer") +
             " file of case " + std::to_string(found->case_number) + " of the set";
    }
  }
  if (naming.layout() != set_layout::kattis) return "";
  for (fs::path folder = set_directory; folder.has_relative_path(); folder = folder.parent_path()) {
    if (folder.filename() != "data") continue;
    if (!inside(report, folder)) return "";
    return "lies in the data folder " + folder.u8string() + ", which the judge reads whole";
  }
  return "";
}

// Throws `failure` when `program` is not a regular file that can be run.
void check_program(file_system& files, const std::string& program) {
  const std::string where = "cannot run " + program + ": ";
  switch (files.kind_of(program)) {
    case file_kind::missing: throw failure(where + "No such file or directory");
    case file_kind::directory: throw failure(where + "is a directory");
    case file_kind::other: throw failure(where + "not a regular file");
    case file_kind::regular: break;
  }
  std::error_code error;
  const fs::file_status status = fs::status(fs::u8path(program), error);
  const fs::perms runnable = fs::perms::owner_exec | fs::perms::group_exec |
                             fs::perms::others_exec;
  if (!error && (status.permissions() & runnable) == fs::perms::none) {
    throw failure(where + "Permission denied");
  }
}

// Throws `failure` ("cannot write DIR/r.json: why") when no file can be
// made beside the report `name`: makes one there and removes it.
void check_report_can_be_written(file_system& files, const std::string& name) {
  std::string temporary;
  os_file file = 0;
  const os_result created = files.create_temporary(name, temporary, file);
  if (!created.ok()) throw failure("cannot write " + name + ": " + created.reason());
  (void)files.close(file);
  bool removed = false;
  (void)files.remove(temporary, removed);
}

// Everything that would fail the run later, checked before the first
// program runs: every program, and where the report goes.
void check_before_running(file_system& files, const std::vector<std::string>& programs,
                          const judge_settings& settings, const case_naming& naming) {
  if (settings.report) {
    const std::string clash = clash_with_set(*settings.report, naming);
    if (!clash.empty()) {
      throw failure("--report " + *settings.report + ": " + clash +
                    "; write the report outside the test set");
    }
  }
  for (const std::string& program : programs) check_program(files, program);
  if (settings.report) check_report_can_be_written(files, *settings.report);
}

// ---- Running and printing ---------------------------------------------------

// How many runs are kept in flight on `pool`: enough to keep every thread
// busy while the oldest is judged; with one thread, which runs each case
// as it is submitted, one at a time, for the progress line to name the
// case that runs.
std::size_t window_of_runs(const work_pool& pool) {
  return pool.threads() == 1 ? 1 : static_cast<std::size_t>(2 * pool.threads());
}

// Runs `program` on the cases, in case order, on `pool`, and hands each
// run to `judged` as its case ends, in case order, until `judged` returns
// false (the runs still going on then are waited for and dropped).  With
// settings.show_progress, a progress line on `progress` names the case
// waited for, and is cleared at the end.
void run_program(const std::string& program, const std::vector<judge_case>& cases,
                 work_pool& pool, const judge_settings& settings, std::FILE* progress,
                 const std::function<bool(const judged_run&)>& judged) {
  const std::size_t window = window_of_runs(pool);
  std::deque<std::future<judged_run>> in_flight;
  std::size_t next = 0;
  for (std::size_t done = 0; done < cases.size(); ++done) {
    if (settings.show_progress) {
      std::fprintf(progress, "\r\033[Kjudging %s: case %zu of %zu", program.c_str(), done + 1,
                   cases.size());
      std::fflush(progress);
    }
    while (next < cases.size() && in_flight.size() < window) {
      const judge_case& one = cases[next++];
      in_flight.push_back(pool.submit([&program, &one, &settings] {
        return run_and_judge(program, one.input, one.expected, settings.limits);
      }));
    }
    const judged_run run = in_flight.front().get();
    in_flight.pop_front();
    if (!judged(run)) break;
  }
  for (std::future<judged_run>& dropped : in_flight) dropped.wait();
  if (settings.show_progress) {
    std::fputs("\r\033[K", progress);
    std::fflush(progress);
  }
}

// The line of a case that is not AC.
std::string case_line(const std::string& program, int number, const judged_run& run) {
  return program + ": case " + std::to_string(number) + ": " + verdict_name(run.result) + ": " +
         run.detail + " (" + seconds_text(run.cpu_seconds) + " CPU, " +
         seconds_text(run.wall_seconds) + " wall, " + megabytes_text(run.peak_memory_bytes) + ")";
}

// Fills in what the runs of `result` add up to: the verdict of its first
// case that is not AC (AC when there is none) and that case, its slowest
// case and its peak memory.
void add_up_runs(program_result& result) {
  result.overall = overall_verdict(result.runs);
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    const judged_run& run = result.runs[at];
    if (run.result != verdict::accepted && at < result.first_failed) result.first_failed = at;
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
  const std::size_t not_run = cases.size() - result.runs.size();
  if (not_run > 0) summary += ", " + plural(static_cast<long long>(not_run), "case", "cases") +
                              " not run (--first-failure)";
  summary += ", slowest " + seconds_text(result.runs[result.slowest].cpu_seconds) + " (case " +
             std::to_string(cases[result.slowest].number) + "), peak " +
             megabytes_text(result.peak);
  return summary;
}

// Prints the summary of `result`, whose runs are added up, and, when it
// does not meet its expectation on the cases it ran, why.  Returns whether
// it meets it.
bool report_program(const program_result& result, const std::vector<judge_case>& cases,
                    std::FILE* out) {
  std::vector<verdict> verdicts;
  std::vector<int> numbers;
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    verdicts.push_back(result.runs[at].result);
    numbers.push_back(cases[at].number);
  }
  print_line_flushed(out, summary_line(result, cases));
  std::string why;
  const bool met = meets_expectation(result.expected, verdicts, numbers, why);
  if (!met) print_line_flushed(out, result.program + ": does not meet its expectation: " + why);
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

// What the judging has found so far, shared between the run and the
// clean-up of an interruption, which writes the report from it.  The run
// changes `results` only under `mutex`.
struct judging_state {
  std::mutex mutex;
  std::vector<program_result> results;  // the programs judged, then the one being judged
  bool report_written = false;          // the report is on disk, or being written
};

// Writes the report of `state` to settings.report, once, under its mutex.
void write_report(judging_state& state, const judge_settings& settings,
                  const std::vector<judge_case>& cases, file_system& files, bool interrupted) {
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (!settings.report || state.report_written) return;
  state.report_written = true;
  write_file_staged(files, *settings.report,
                    report_text(settings.limits, cases, state.results, interrupted));
}

// Judges `program` on the cases, printing each case that is not AC as it
// ends, and its summary.  Returns whether it met its expectation.
bool judge_program(const std::string& program, const std::vector<judge_case>& cases,
                   work_pool& pool, const judge_settings& settings, judging_state& state,
                   std::FILE* out, std::FILE* progress) {
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    program_result started;
    started.program = program;
    started.expected = expected_verdict_of(program);
    started.first_failed = cases.size();
    state.results.push_back(std::move(started));
  }
  program_result& result = state.results.back();
  run_program(program, cases, pool, settings, progress, [&](const judged_run& run) {
    const int number = cases[result.runs.size()].number;
    {
      const std::lock_guard<std::mutex> lock(state.mutex);
      result.runs.push_back(run);
    }
    if (run.result == verdict::accepted) return true;
    print_line_flushed(out, case_line(program, number, run));
    return !settings.first_failure;
  });
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    add_up_runs(result);
  }
  return report_program(result, cases, out);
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
    // Under a lower hard limit given to cubecases, that one stopped it.
    const bool lower_hard_limit = outcome.cpu_limit_seconds > 0 &&
                                  outcome.cpu_limit_seconds < limits.time_limit_seconds;
    const std::string cpu_limit =
        lower_hard_limit ? short_number(outcome.cpu_limit_seconds) + " s (the hard limit given)"
                         : time_limit;
    run.detail = "CPU time " + seconds_text(outcome.cpu_seconds) + ", over the limit " + cpu_limit;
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
    // Kattis has no MLE verdict: a program that runs out of memory is
    // filed under run_time_error.
    if (got == expected ||
        (expected == verdict::run_time_error && got == verdict::memory_limit_exceeded)) {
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

std::string valid_utf8(const std::string& text) {
  static const char kReplacement[] = "\xef\xbf\xbd";  // U+FFFD
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // The length of the sequence `byte` starts, and the range its second
    // byte must lie in (which rules out overlong forms and surrogates).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (byte < 0x80) length = 1;
    else if (byte >= 0xc2 && byte <= 0xdf) length = 2;
    else if (byte >= 0xe0 && byte <= 0xef) {
      length = 3;
      if (byte == 0xe0) low = 0xa0;
      if (byte == 0xed) high = 0x9f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      length = 4;
      if (byte == 0xf0) low = 0x90;
      if (byte == 0xf4) high = 0x8f;
    }
    bool valid = length > 0 && at + length <= text.size();
    for (std::size_t next = 1; valid && next < length; ++next) {
      const auto follower = static_cast<unsigned char>(text[at + next]);
      valid = next == 1 ? follower >= low && follower <= high : follower >= 0x80 && follower <= 0xbf;
    }
    if (valid) {
      result.append(text, at, length);
      at += length;
    } else {
      result += kReplacement;
      ++at;
    }
  }
  return result;
}

bool judge_current_directory(const std::vector<std::string>& programs,
                             const judge_settings& settings, file_system& files, std::FILE* out,
                             std::FILE* progress) {
  prepare_to_run_programs();
  hold_current_directory(files, lock_mode::shared);
  // Interrupted, no program is left running and no directory behind.
  end_on_interrupt();
  const judged_set set = set_to_judge(files, settings.layout);
  const std::vector<judge_case>& cases = set.cases;
  check_before_running(files, programs, settings, set.naming);

  const int threads = threads_for(settings.jobs, cases.size());
  work_pool pool(threads);
  judging_state state;
  // Interrupted, the report holds what was judged, before the program
  // running is ended.
  const interrupt_step report_on_interrupt(interrupt_step_kind::clean_up_run, [&] {
    return std::function<void()>([&] {
      std::fflush(out);
      write_report(state, settings, cases, files, /*interrupted=*/true);
    });
  });
  bool all_met = true;
  for (const std::string& program : programs) {
    if (!judge_program(program, cases, pool, settings, state, out, progress)) all_met = false;
  }
  print_time_limit_margin(state.results, cases, settings.limits, out);
  if (threads > 1) {
    print_line(out, "times measured with " + std::to_string(threads) +
                        " cases at once (-j): under parallel load they are less exact");
  }
  if (state.results.size() > 1) print_verdict_table(state.results, out);
  std::fflush(out);
  write_report(state, settings, cases, files, /*interrupted=*/false);
  return all_met;
}

}  // namespace cubecases
