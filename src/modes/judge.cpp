#include "judge.h"

#include <algorithm>
#include <cmath>
#include <ctime>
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
#include "catching_cases.h"
#include "cube.h"
#include "failure.h"
#include "judge_page.h"
#include "manifest.h"
#include "package_layout.h"
#include "problem_score.h"
#include "report_line.h"
#include "time_limit_rule.h"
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
  case_naming naming{kDefaultLayout, 1};
  std::vector<judge_case> cases;
  // A problem's groups, in case order (empty for a plain set), and the
  // time limit its plan gives (0 for none).
  std::vector<case_group> groups;
  double plan_time_limit = 0;
  int plan_memory_limit = 0;  // MB, 0 for none
  std::string problem;  // a problem's short name and title, from its plan
  std::string title;
};

// How the case at `at` is named in messages: by its number in a plain set
// ("case 3"), by its input file in a problem's ("data/secret/full/03.in").
std::string case_label(const judged_set& set, std::size_t at) {
  if (set.groups.empty()) return "case " + std::to_string(set.cases[at].number);
  return set.cases[at].input;
}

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
  program_expectation expectation;  // a problem's: its folders and its expected score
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

// The verdicts of a program's cases, in case order, as far as it ran.
std::vector<verdict> verdicts_of(const program_result& result) {
  std::vector<verdict> verdicts;
  for (const judged_run& run : result.runs) verdicts.push_back(run.result);
  return verdicts;
}

problem_score score_of(const program_result& result, const judged_set& set) {
  return score_on_groups(set.groups, verdicts_of(result));
}

// Where a problem's time limit comes from.
enum class limit_source { option, plan, found };

// A problem's time limit: where it comes from, the rule of its package,
// and, when found from the accepted programs, the case it was found from.
struct problem_timing {
  limit_source source = limit_source::option;
  time_limit_rule rule;
  double limit = 0;  // 0 while it is being found, and when none was found
  double slowest_accepted = 0;
  std::string slowest_where;  // "submissions/accepted/sol, data/secret/full/04.in"
};

double rounded_value(double value) { return std::round(value * 1000) / 1000; }

// The report's "time_limit" of a problem: how its limit was set.
nlohmann::json timing_entry(const problem_timing& timing) {
  static const char* const kSources[] = {"option", "plan", "found"};
  nlohmann::json entry = {{"source", kSources[static_cast<int>(timing.source)]},
                          {"rule", timing.rule.version},
                          {"ac_to_time_limit", timing.rule.ac_to_time_limit},
                          {"time_resolution", timing.rule.time_resolution},
                          {"time_limit_to_tle", timing.rule.time_limit_to_tle}};
  if (timing.source == limit_source::found) {
    entry["calibration_seconds"] = seconds_value(kCalibrationSeconds);
    entry["slowest_ac_seconds"] = nullptr;
    entry["tle_margin_seconds"] = nullptr;
    if (timing.limit > 0) {
      entry["slowest_ac_seconds"] = rounded_value(timing.slowest_accepted);
      entry["tle_margin_seconds"] = seconds_value(timing.limit * timing.rule.time_limit_to_tle);
    }
  }
  return entry;
}

// The fields a problem adds to a program's entry: its expected score, its
// score and each group's verdict and points.
void add_problem_fields(nlohmann::json& entry, const program_result& result,
                        const judged_set& set) {
  const problem_score scored = score_of(result, set);
  nlohmann::json groups = nlohmann::json::array();
  for (std::size_t at = 0; at < set.groups.size(); ++at) {
    const group_result& group = scored.groups[at];
    const bool run = group.complete || group.first_failed;
    groups.push_back(
        {{"name", set.groups[at].name},
         {"verdict", run ? nlohmann::json(verdict_name(group.result)) : nlohmann::json(nullptr)},
         {"points", group.points},
         {"max_points", set.groups[at].points},
         {"first_failure", group.first_failed
                               ? nlohmann::json(valid_utf8(set.cases[*group.first_failed].input))
                               : nlohmann::json(nullptr)}});
  }
  if (result.expectation.partial) entry["expected"] = "PAC";
  entry["expected_score"] = result.expectation.score ? nlohmann::json(*result.expectation.score)
                                                     : nlohmann::json(nullptr);
  entry["score"] = scored.score;
  entry["groups"] = std::move(groups);
}

// The cases at `indexes` as the report names them: by their input files
// in a problem's report (`by_input`), else by their numbers.
nlohmann::json case_names_entry(const judged_set& set, const std::vector<int>& indexes,
                                bool by_input) {
  nlohmann::json names = nlohmann::json::array();
  for (const int index : indexes) {
    const judge_case& one = set.cases[static_cast<std::size_t>(index)];
    names.push_back(by_input ? nlohmann::json(valid_utf8(one.input)) : nlohmann::json(one.number));
  }
  return names;
}

// The report, for scripts: every program judged so far, with the cases it
// ran and those that catch it (`catching`, of `results` in order), and the
// smallest set of cases that catches them all.  `interrupted` when the run
// was cut short.  A problem's (`timing` given) adds how its time limit was
// set, its points and the programs' scores and groups.
std::string report_text(const judge_limits& limits, const judged_set& set,
                        const std::vector<program_result>& results, const problem_timing* timing,
                        const catching_analysis& catching, bool interrupted) {
  const std::vector<judge_case>& cases = set.cases;
  nlohmann::json programs = nlohmann::json::array();
  for (const program_result& result : results) {
    nlohmann::json runs = nlohmann::json::array();
    for (std::size_t at = 0; at < result.runs.size(); ++at) {
      const judged_run& run = result.runs[at];
      runs.push_back({{"case", cases[at].number},
                      {"verdict", verdict_name(run.result)},
                      {"cpu_seconds", rounded_value(run.cpu_seconds)},
                      {"wall_seconds", rounded_value(run.wall_seconds)},
                      {"peak_memory_mb", rounded_value(megabytes(run.peak_memory_bytes))}});
      if (timing) runs.back()["input"] = valid_utf8(cases[at].input);
    }
    programs.push_back({{"program", valid_utf8(result.program)},
                        {"expected", verdict_name(result.expected)},
                        {"verdict", verdict_name(overall_verdict(result.runs))},
                        {"cases_not_run", cases.size() - result.runs.size()},
                        {"cases", std::move(runs)}});
    if (timing) add_problem_fields(programs.back(), result, set);
    programs.back()["catching_cases"] =
        case_names_entry(set, catching.catchers[programs.size() - 1], timing != nullptr);
  }
  nlohmann::json report = {{"time_limit_seconds", seconds_value(limits.time_limit_seconds)},
                           {"memory_limit_mb", limits.memory_limit_mb},
                           {"interrupted", interrupted},
                           {"programs", std::move(programs)},
                           {"smallest_catching_set",
                            {{"cases", case_names_entry(set, catching.smallest_set,
                                                        timing != nullptr)},
                             {"exact", catching.exact}}}};
  if (timing) {
    report["time_limit_seconds"] =
        timing->limit > 0 ? seconds_value(timing->limit) : nlohmann::json(nullptr);
    report["time_limit"] = timing_entry(*timing);
    report["max_score"] = points_of(set.groups);
  }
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
  const case_set set = find_case_set(files, layout.value_or(kDefaultLayout),
                                     described ? &described->header : nullptr);
  // A manifest's set is the cases it lists, no other: a run that failed or
  // was interrupted lists fewer than it was asked for, and files an earlier
  // run left at the numbers after them are not of this set.
  const int listed = described ? static_cast<int>(described->cases.size()) : 0;
  judged_set judged{set.naming,
                    {},
                    set.groups,
                    described ? described->header.time_limit_seconds : 0,
                    described ? described->header.memory_limit_mb : 0,
                    described ? described->header.problem : "",
                    described ? described->header.title : ""};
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
// a temporary file of either, a name in a staging folder of a generating
// run, or a name in a folder the judge reads whole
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
    const std::string within = relative->generic_u8string();
    if (within.rfind(kStagingPrefix, 0) == 0) {
      return "lies in a staging folder of the set, which its next run removes";
    }
    // A temporary file is its final name and ".tmp.XXXXXX".
    const std::size_t temporary = within.find(".tmp.");
    const std::string final_name = within.substr(0, temporary);
    const char* as = temporary == std::string::npos ? "" : "a temporary file of ";
    if (final_name == kManifestName) return std::string("is ") + as + "the set's manifest";
    if (const auto found = naming.recognise(final_name)) {
      return std::string("is ") + as + "the " + (found->is_input ? "input" : "answer") +
             " file of case " + std::to_string(found->case_number) + " of the set";
    }
  }
  if (!package_row_of(naming.layout()).data_folder_read_whole) return "";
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

// Throws `failure` when the file `name` that `option` ("--report") writes
// would replace or litter the set of `naming` (clash_with_set); `what`
// names it ("the report").
void check_outside_set(const char* option, const std::string& name, const char* what,
                       const case_naming& naming) {
  const std::string clash = clash_with_set(name, naming);
  if (!clash.empty()) {
    throw failure(std::string(option) + " " + name + ": " + clash + "; write " + what +
                  " outside the test set");
  }
}

// Everything that would fail the run later, checked before the first
// program runs: every program, and where the report and the page go.
void check_before_running(file_system& files, const std::vector<std::string>& programs,
                          const judge_settings& settings, const judged_set& set) {
  if (settings.write_time_limit && set.groups.empty()) {
    throw failure("--write-time-limit: the set has no groups; only a problem's time limit is "
                  "found from its accepted programs");
  }
  if (settings.report) check_outside_set("--report", *settings.report, "the report", set.naming);
  if (settings.html) check_outside_set("--html", *settings.html, "the page", set.naming);
  if (settings.report && settings.html &&
      resolved_path(*settings.report) == resolved_path(*settings.html)) {
    throw failure("--html " + *settings.html + ": is the --report file too; give each a file "
                  "of its own");
  }
  for (const std::string& program : programs) check_program(files, program);
  if (settings.report) check_file_can_be_written(files, *settings.report);
  if (settings.html) check_file_can_be_written(files, *settings.html);
}

// ---- A problem's expectations and time limit, before the first run ---------

// Whether a program is expected to be accepted in full: one of those a
// problem's time limit is found from.
bool expected_accepted(const program_expectation& expected) {
  return expected.expected == verdict::accepted && !expected.partial;
}

// Where the time limit of the problem `set` comes from: --time-limit, else
// its plan, else it is to be found; and the rule of its package.
problem_timing timing_of(file_system& files, const judge_settings& settings,
                         const judged_set& set) {
  problem_timing timing;
  timing.rule = time_limit_rule_of(files, set.naming.layout());
  if (settings.time_limit_given) {
    timing.limit = settings.limits.time_limit_seconds;
  } else if (set.plan_time_limit > 0) {
    timing.source = limit_source::plan;
    timing.limit = set.plan_time_limit;
  } else {
    timing.source = limit_source::found;
  }
  return timing;
}

// The expectation of each program on the problem `set`, its expected
// score read; throws `failure` for what judge_current_directory checks of
// a problem before the first run.
std::vector<program_expectation> problem_expectations(file_system& files,
                                                      const std::vector<std::string>& programs,
                                                      const judge_settings& settings,
                                                      const judged_set& set,
                                                      const problem_timing& timing) {
  check_groups(set.groups, set.cases.size());
  const int max_score = points_of(set.groups);
  std::vector<program_expectation> expectations;
  for (const std::string& program : programs) {
    program_expectation expected = expectation_of_folders(program);
    expected.score = expected_score_of(files, program);
    if (expected.score && max_score == 0) {
      throw failure(program + ": it has an expected score, but the problem's groups score no "
                              "points");
    }
    if (expected.score && *expected.score > max_score) {
      throw failure(program + ": its expected score " + std::to_string(*expected.score) +
                    " is above the problem's " + std::to_string(max_score) + " points");
    }
    expectations.push_back(expected);
  }
  const bool finding = timing.source == limit_source::found;
  if (finding && std::none_of(expectations.begin(), expectations.end(), expected_accepted)) {
    throw failure("no accepted program to find the time limit from: give one (from accepted/), "
                  "or the limit with --time-limit");
  }
  if (settings.write_time_limit && !finding) {
    throw failure(std::string("--write-time-limit records a time limit found from the accepted "
                              "programs; this one is given by ") +
                  (timing.source == limit_source::plan ? "the plan" : "--time-limit"));
  }
  if (settings.write_time_limit) {
    check_time_limit_can_be_written(files, set.naming.layout(), timing.rule);
  }
  return expectations;
}

// ---- Running and printing ---------------------------------------------------

// How many runs are kept in flight on `pool`: enough to keep every thread
// busy while the oldest is judged; with one thread, which runs each case
// as it is submitted, one at a time, for the progress line to name the
// case that runs.
std::size_t window_of_runs(const work_pool& pool) {
  return pool.threads() == 1 ? 1 : static_cast<std::size_t>(2 * pool.threads());
}

// How the cases of a program are run: under `limits`, and with
// `time_limit` above 0 judged at that lower limit, limits' being its TLE
// margin (judge_outcome_at).
struct case_runner {
  judge_limits limits;
  double time_limit = 0;

  judged_run run(const std::string& program, const judge_case& one) const {
    if (time_limit <= 0) return run_and_judge(program, one.input, one.expected, limits);
    return judge_outcome_at(run_process(program, {}, one.input, process_limits_of(limits)),
                            one.expected, limits, time_limit);
  }
};

// Runs `program` on the cases, in case order, on `pool` by `runner`, and
// hands each run to `judged` as its case ends, in case order, until
// `judged` returns false (the runs still going on then are waited for and
// dropped).  With settings.show_progress, a progress line on `progress`
// names the case waited for, and is cleared at the end.
void run_program(const std::string& program, const std::vector<judge_case>& cases,
                 work_pool& pool, const judge_settings& settings, const case_runner& runner,
                 std::FILE* progress, const std::function<bool(const judged_run&)>& judged) {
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
      in_flight.push_back(
          pool.submit([&program, &one, &runner] { return runner.run(program, one); }));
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

// The line of a case that is not AC, named by `label` ("case 3").
std::string case_line(const std::string& program, const std::string& label,
                      const judged_run& run) {
  return program + ": " + label + ": " + verdict_name(run.result) + ": " +
         run.detail + " (" + seconds_text(run.cpu_seconds) + " CPU, " +
         seconds_text(run.wall_seconds) + " wall, " + megabytes_text(run.peak_memory_bytes) + ")";
}

// Fills in what the runs of `result` add up to: the verdict of its first
// case that is not AC (AC when there is none) and that case, its slowest
// case and its peak memory.
void add_up_runs(program_result& result, std::size_t case_count) {
  result.first_failed = case_count;
  result.slowest = 0;
  result.peak = 0;
  result.overall = overall_verdict(result.runs);
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    const judged_run& run = result.runs[at];
    if (run.result != verdict::accepted && at < result.first_failed) result.first_failed = at;
    if (run.cpu_seconds > result.runs[result.slowest].cpu_seconds) result.slowest = at;
    result.peak = std::max(result.peak, run.peak_memory_bytes);
  }
}

// The summary line of a program whose runs are added up; `score` comes
// after the count of cases accepted (", score 30/100", or empty).
std::string summary_line(const program_result& result, const judged_set& set,
                         const std::string& score) {
  const std::vector<judge_case>& cases = set.cases;
  const auto accepted = std::count_if(result.runs.begin(), result.runs.end(),
                                      [](const judged_run& run) {
                                        return run.result == verdict::accepted;
                                      });
  std::string summary = result.program + ": " + verdict_name(result.overall);
  if (result.overall == verdict::accepted) {
    summary += " " + std::to_string(accepted) + "/" + std::to_string(cases.size());
  } else {
    summary += " (first on " + case_label(set, result.first_failed) + "), AC " +
               std::to_string(accepted) + "/" + std::to_string(cases.size());
  }
  summary += score;
  const std::size_t not_run = cases.size() - result.runs.size();
  if (not_run > 0) summary += ", " + plural(static_cast<long long>(not_run), "case", "cases") +
                              " not run (--first-failure)";
  summary += ", slowest " + seconds_text(result.runs[result.slowest].cpu_seconds) + " (" +
             case_label(set, result.slowest) + "), peak " + megabytes_text(result.peak);
  return summary;
}

// Prints the summary of `result`, whose runs are added up, and, when it
// does not meet its expectation on the cases it ran, why.  Returns whether
// it meets it.
bool report_program(const program_result& result, const judged_set& set, std::FILE* out) {
  std::vector<verdict> verdicts;
  std::vector<int> numbers;
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    verdicts.push_back(result.runs[at].result);
    numbers.push_back(set.cases[at].number);
  }
  print_line_flushed(out, summary_line(result, set, ""));
  std::string why;
  const bool met = meets_expectation(result.expected, verdicts, numbers, why);
  if (!met) print_line_flushed(out, result.program + ": does not meet its expectation: " + why);
  return met;
}

// Prints the margin the time limit `time_limit` leaves over the slowest
// case of the accepted programs, when a program is accepted; `source`
// says where the limit comes from (" (from the plan)", or empty).
void print_time_limit_margin(const std::vector<program_result>& results, const judged_set& set,
                             double time_limit, const std::string& source, std::FILE* out) {
  const program_result* slowest_accepted = nullptr;
  for (const program_result& result : results) {
    if (result.overall != verdict::accepted) continue;
    if (!slowest_accepted || result.runs[result.slowest].cpu_seconds >
                                 slowest_accepted->runs[slowest_accepted->slowest].cpu_seconds) {
      slowest_accepted = &result;
    }
  }
  if (!slowest_accepted) return;
  const std::string limit = short_number(time_limit) + " s" + source;
  const double slowest = slowest_accepted->runs[slowest_accepted->slowest].cpu_seconds;
  const std::string which =
      slowest_accepted->program + " " + case_label(set, slowest_accepted->slowest);
  if (slowest < 0.005) {
    print_line(out, "time limit " + limit + ": the slowest AC takes under 0.01 s (" + which + ")");
  } else {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1fx", time_limit / slowest);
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
// changes `results` and `timing` only under `mutex`.
struct judging_state {
  std::mutex mutex;
  std::vector<program_result> results;  // the programs judged, then the one being judged
  const judged_set* set = nullptr;
  problem_timing* timing = nullptr;  // a problem's
  bool report_written = false;       // the report and the page are on disk, or being written
  std::string started;               // when the judging started, UTC, ISO 8601
};

// What every program of a judging run is judged with.
struct judging_run {
  work_pool& pool;
  const judge_settings& settings;
  judging_state& state;
  std::FILE* out;
  std::FILE* progress;
};

// Runs `program` by `runner` on the set's cases and records its runs in a
// new result in the run's state, added up at the end.  `judged` is handed
// each run and the index of its case as it ends, and returns whether to
// go on.
program_result& record_program(const std::string& program, const program_expectation& expected,
                               const case_runner& runner, judging_run& judging,
                               const std::function<bool(std::size_t, const judged_run&)>& judged) {
  judging_state& state = judging.state;
  const std::vector<judge_case>& cases = state.set->cases;
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    program_result started;
    started.program = program;
    started.expected = expected.expected;
    started.expectation = expected;
    started.first_failed = cases.size();
    state.results.push_back(std::move(started));
  }
  program_result& result = state.results.back();
  const auto record = [&](const judged_run& run) {
    const std::size_t at = result.runs.size();
    {
      const std::lock_guard<std::mutex> lock(state.mutex);
      result.runs.push_back(run);
    }
    return judged(at, run);
  };
  run_program(program, cases, judging.pool, judging.settings, runner, judging.progress, record);
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    add_up_runs(result, cases.size());
  }
  return result;
}

// Judges `program` on the cases, printing each case that is not AC as it
// ends, and its summary.  Returns whether it met its expectation.
bool judge_program(const std::string& program, judging_run& judging) {
  program_expectation expected;
  expected.expected = expected_verdict_of(program);
  const judged_set& set = *judging.state.set;
  const program_result& result = record_program(
      program, expected, {judging.settings.limits, 0}, judging,
      [&](std::size_t at, const judged_run& run) {
        if (run.result == verdict::accepted) return true;
        print_line_flushed(judging.out, case_line(program, case_label(set, at), run));
        return !judging.settings.first_failure;
      });
  return report_program(result, set, judging.out);
}

// ---- Judging a problem -------------------------------------------------------

// The index of the group of each case of the problem `set`.
std::vector<std::size_t> group_of_cases(const judged_set& set) {
  std::vector<std::size_t> group_of;
  for (std::size_t group = 0; group < set.groups.size(); ++group) {
    group_of.insert(group_of.end(), static_cast<std::size_t>(set.groups[group].case_count),
                    group);
  }
  return group_of;
}

// The index of the slowest AC case of `result`, when one is AC.
std::optional<std::size_t> slowest_accepted_case(const program_result& result) {
  std::optional<std::size_t> slowest;
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    const judged_run& run = result.runs[at];
    if (run.result != verdict::accepted) continue;
    if (!slowest || run.cpu_seconds > result.runs[*slowest].cpu_seconds) slowest = at;
  }
  return slowest;
}

// The line of a problem's groups: each one's verdict (or "not run"), and
// in a group that has points, the points it got of them.
std::string groups_line(const judged_set& set, const problem_score& scored) {
  std::string line = "  groups:";
  for (std::size_t at = 0; at < set.groups.size(); ++at) {
    const group_result& group = scored.groups[at];
    const bool run = group.complete || group.first_failed;
    line += std::string(at == 0 ? " " : ", ") + set.groups[at].name + " " +
            (run ? verdict_name(group.result) : "not run");
    if (set.groups[at].points > 0) {
      line += " " + std::to_string(group.points) + "/" + std::to_string(set.groups[at].points);
    }
  }
  return line;
}

// Whether a time_limit_exceeded/ program went past the TLE margin of a
// found limit on some case, as it must; else `why` says it did not.
bool meets_tle_margin(const program_result& result, const problem_timing& timing,
                      std::string& why) {
  if (timing.source != limit_source::found || timing.limit <= 0 ||
      result.expected != verdict::time_limit_exceeded) {
    return true;
  }
  for (const judged_run& run : result.runs) {
    if (run.result == verdict::time_limit_exceeded && run.past_margin) return true;
  }
  why = "expected TLE past the TLE margin " +
        short_number(timing.limit * timing.rule.time_limit_to_tle) +
        " s on a case, got TLE only within it";
  return false;
}

// Whether `result` meets its expectation on the cases it ran: as
// meets_expectation says in a plain set, as meets_problem_expectation and
// meets_tle_margin say in a problem's (`timing` given); else `why` says
// why not.
bool meets_its_expectation(const program_result& result, const judged_set& set,
                           const problem_timing* timing, std::string& why) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < result.runs.size(); ++at) names.push_back(case_label(set, at));
  if (!timing) return meets_expectation(result.expected, verdicts_of(result), names, why);
  return meets_problem_expectation(result.expectation, score_of(result, set), verdicts_of(result),
                                   names, why) &&
         meets_tle_margin(result, *timing, why);
}

// The warning for a program expected to be accepted, in full or partly,
// whose slowest AC case leaves the time limit less margin than the rule
// asks; empty when there is none.
std::string margin_warning(const program_result& result, const judged_set& set,
                           const problem_timing& timing) {
  const std::optional<std::size_t> slowest = slowest_accepted_case(result);
  if (timing.limit <= 0 || result.expected != verdict::accepted || !slowest) return "";
  const double seconds = result.runs[*slowest].cpu_seconds;
  if (leaves_margin(seconds, timing.limit, timing.rule)) return "";
  return result.program + ": warning: its slowest AC case, " + seconds_text(seconds) + " on " +
         set.cases[*slowest].input + ", is within the margin: x " +
         short_number(timing.rule.ac_to_time_limit) + " is over the time limit " +
         short_number(timing.limit) + " s";
}

// Prints what a problem's program got, its runs added up: with
// `print_failures` first the first case of each group that is not AC;
// then its summary with its score, the line of its groups, why it does
// not meet its expectation, and the margin warning.  Returns whether it
// meets its expectation.
bool report_problem_program(const program_result& result, const judged_set& set,
                            const problem_timing& timing, bool print_failures, std::FILE* out) {
  const problem_score scored = score_of(result, set);
  for (const group_result& group : scored.groups) {
    if (!print_failures || !group.first_failed) continue;
    print_line_flushed(out, case_line(result.program, set.cases[*group.first_failed].input,
                                      result.runs[*group.first_failed]));
  }
  const std::string score = scored.max_score == 0 ? std::string()
                                                  : ", score " + std::to_string(scored.score) +
                                                        "/" + std::to_string(scored.max_score);
  print_line_flushed(out, summary_line(result, set, score));
  print_line_flushed(out, groups_line(set, scored));
  std::string why;
  const bool met = meets_its_expectation(result, set, &timing, why);
  if (!met) print_line_flushed(out, result.program + ": does not meet its expectation: " + why);
  const std::string warning = margin_warning(result, set, timing);
  if (!warning.empty()) print_line_flushed(out, warning);
  return met;
}

// Judges a problem's `program` by `runner`.  With `live`, prints the first
// case of each group that is not AC as it ends, and then what it got
// (report_problem_program), and returns whether it met its expectation;
// without, prints nothing and returns true, to be reported later.
bool judge_problem_program(const std::string& program, const program_expectation& expected,
                           const case_runner& runner, bool live, judging_run& judging) {
  const judged_set& set = *judging.state.set;
  const std::vector<std::size_t> group_of = group_of_cases(set);
  std::vector<bool> failed(set.groups.size(), false);
  const program_result& result = record_program(
      program, expected, runner, judging, [&](std::size_t at, const judged_run& run) {
        if (run.result == verdict::accepted) return true;
        if (live && !failed[group_of[at]]) {
          print_line_flushed(judging.out, case_line(program, set.cases[at].input, run));
        }
        failed[group_of[at]] = true;
        return !judging.settings.first_failure;
      });
  return !live || report_problem_program(result, set, *judging.state.timing, false, judging.out);
}

// Makes TLE each run of `result` that used more CPU time than `limit`, as
// a judge with that limit would have stopped it, and adds the runs up again.
void judge_at_limit(program_result& result, std::size_t case_count, double limit) {
  for (judged_run& run : result.runs) {
    if (run.result == verdict::time_limit_exceeded || run.cpu_seconds <= limit) continue;
    run.result = verdict::time_limit_exceeded;
    run.detail = "CPU time " + seconds_text(run.cpu_seconds) + ", over the limit " +
                 short_number(limit) + " s";
  }
  add_up_runs(result, case_count);
}

// Finds the time limit from `results`, the accepted programs': that of
// their slowest AC case by the rule; none (0) when no case is AC.
void find_time_limit(const std::vector<program_result>& results, const judged_set& set,
                     problem_timing& timing) {
  bool any = false;
  for (const program_result& result : results) {
    const std::optional<std::size_t> slowest = slowest_accepted_case(result);
    if (!slowest) continue;
    const double seconds = result.runs[*slowest].cpu_seconds;
    if (any && seconds <= timing.slowest_accepted) continue;
    any = true;
    timing.slowest_accepted = seconds;
    timing.slowest_where = result.program + ", " + set.cases[*slowest].input;
  }
  if (any) timing.limit = time_limit_for(timing.slowest_accepted, timing.rule);
}

// Prints the time limit found, how, and its TLE margin.
void print_found_limit(const problem_timing& timing, std::FILE* out) {
  if (timing.limit <= 0) {
    print_line_flushed(out, "time limit not found: no accepted program is AC on a case; the "
                            "programs are judged under the calibration limit " +
                                short_number(kCalibrationSeconds) + " s");
    return;
  }
  const time_limit_rule& rule = timing.rule;
  print_line_flushed(
      out, "time limit " + short_number(timing.limit) + " s, found by the " + rule.version +
               " rule: the slowest AC case, " + seconds_text(timing.slowest_accepted) + " (" +
               timing.slowest_where + "), x " + short_number(rule.ac_to_time_limit) + " = " +
               seconds_text(timing.slowest_accepted * rule.ac_to_time_limit) +
               ", rounded up to a whole multiple of " + short_number(rule.time_resolution) + " s");
  print_line_flushed(out, "TLE margin " + short_number(timing.limit * rule.time_limit_to_tle) +
                              " s (x " + short_number(rule.time_limit_to_tle) +
                              "): each time_limit_exceeded program must exceed it on some "
                              "case; the programs not accepted run under it");
}

// How the programs that are not run to find the limit are run: under the
// limit given; under the TLE margin of the limit found, judged at it; under
// the calibration limit when none was found.
case_runner runner_after_finding(const judge_limits& given, const problem_timing& timing) {
  case_runner runner{given, 0};
  if (timing.source != limit_source::found) {
    runner.limits.time_limit_seconds = timing.limit;
  } else if (timing.limit > 0) {
    runner.limits.time_limit_seconds = timing.limit * timing.rule.time_limit_to_tle;
    runner.time_limit = timing.limit;
  } else {
    runner.limits.time_limit_seconds = kCalibrationSeconds;
  }
  return runner;
}

// Runs the programs expected to be accepted (those of `expectations` that
// are) under the calibration limit, finds the time limit from them, judges
// them at it and prints them.  Returns the indices of the other programs,
// and in `accepted_met` whether these met their expectations.
std::vector<std::size_t> judge_to_find_limit(const std::vector<std::string>& programs,
                                             const std::vector<program_expectation>& expectations,
                                             judging_run& judging, bool& accepted_met) {
  judging_state& state = judging.state;
  problem_timing& timing = *state.timing;
  print_line_flushed(judging.out,
                     "time limit: to be found from the accepted programs, which run first, "
                     "under " + short_number(kCalibrationSeconds) + " s");
  case_runner calibration{judging.settings.limits, 0};
  calibration.limits.time_limit_seconds = kCalibrationSeconds;
  std::vector<std::size_t> others;
  for (std::size_t at = 0; at < programs.size(); ++at) {
    if (!expected_accepted(expectations[at])) {
      others.push_back(at);
      continue;
    }
    judge_problem_program(programs[at], expectations[at], calibration, false, judging);
  }
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    find_time_limit(state.results, *state.set, timing);
    for (program_result& result : state.results) {
      if (timing.limit > 0) judge_at_limit(result, state.set->cases.size(), timing.limit);
    }
  }
  print_found_limit(timing, judging.out);
  for (const program_result& result : state.results) {
    if (!report_problem_program(result, *state.set, timing, true, judging.out)) {
      accepted_met = false;
    }
  }
  return others;
}

// Judges the programs of a problem, as judge_current_directory says.
// Returns whether every program met its expectation, and in
// `accepted_met` whether those expected to be accepted did.
bool judge_problem(const std::vector<std::string>& programs,
                   const std::vector<program_expectation>& expectations, judging_run& judging,
                   bool& accepted_met) {
  const problem_timing& timing = *judging.state.timing;
  const bool finding = timing.source == limit_source::found;
  accepted_met = true;
  std::vector<std::size_t> order;
  if (finding) {
    order = judge_to_find_limit(programs, expectations, judging, accepted_met);
  } else {
    for (std::size_t at = 0; at < programs.size(); ++at) order.push_back(at);
  }
  const case_runner runner = runner_after_finding(judging.settings.limits, timing);
  bool all_met = accepted_met;
  for (const std::size_t at : order) {
    if (judge_problem_program(programs[at], expectations[at], runner, true, judging)) continue;
    all_met = false;
    if (expected_accepted(expectations[at])) accepted_met = false;
  }
  if (!finding) {
    const char* source =
        timing.source == limit_source::plan ? " (from the plan)" : " (from --time-limit)";
    print_time_limit_margin(judging.state.results, *judging.state.set, timing.limit, source,
                            judging.out);
  }
  return all_met;
}

// Records the time limit found in the package, when one was found and
// every program expected to be accepted met its expectation, and says so.
void record_found_limit(file_system& files, const judged_set& set, const problem_timing& timing,
                        bool accepted_met, std::FILE* out) {
  const std::string file = time_limit_file(set.naming.layout(), timing.rule);
  if (timing.limit <= 0) {
    print_line(out, "time limit not written to " + file + ": none was found");
  } else if (!accepted_met) {
    print_line(out, "time limit not written to " + file +
                        ": an accepted program does not meet its expectation");
  } else {
    write_time_limit(files, set.naming.layout(), timing.rule, timing.limit);
    print_line(out, "time limit " + short_number(timing.limit) + " s written to " + file);
  }
}

// ---- The report and the page --------------------------------------------------

// The time now, UTC, ISO 8601: "2026-03-01T12:00:00Z".
std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  const std::tm* parts = std::gmtime(&now);
  char text[32] = "";
  if (parts) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", parts);
  return text;
}

// What the cases of `set` catch of `results`: a case a program did not run
// on catches nothing.
catching_analysis catching_of(const judged_set& set, const std::vector<program_result>& results) {
  std::vector<std::vector<bool>> caught;
  for (const program_result& result : results) {
    std::vector<bool> row(set.cases.size(), false);
    for (std::size_t at = 0; at < result.runs.size(); ++at) {
      row[at] = result.runs[at].result != verdict::accepted;
    }
    caught.push_back(std::move(row));
  }
  const std::vector<std::size_t> groups = group_of_cases(set);
  std::vector<int> group_of(set.cases.size(), 0);
  for (std::size_t at = 0; at < groups.size() && at < group_of.size(); ++at) {
    group_of[at] = static_cast<int>(groups[at]);
  }
  return analyse_catching(caught, group_of);
}

// The page's time limit, its TLE margin and how the limit was set: by the
// problem's `timing`, or for a plain set by `settings`.
void add_page_limits(judge_page& page, const judge_settings& settings,
                     const problem_timing* timing) {
  page.memory_limit_mb = settings.limits.memory_limit_mb;
  if (!timing) {
    page.time_limit = settings.limits.time_limit_seconds;
    page.time_limit_how = settings.time_limit_given ? "given by --time-limit" : "the default";
    return;
  }
  page.time_limit = timing->limit;
  if (timing->source == limit_source::option) {
    page.time_limit_how = "given by --time-limit";
  } else if (timing->source == limit_source::plan) {
    page.time_limit_how = "from the plan";
  } else if (timing->limit <= 0) {
    page.time_limit_how = "not found (yet) from the accepted programs, which ran under " +
                          short_number(kCalibrationSeconds) + " s";
  } else {
    const time_limit_rule& rule = timing->rule;
    char slowest[64];
    std::snprintf(slowest, sizeof slowest, "%.3f s", timing->slowest_accepted);
    char times[64];
    std::snprintf(times, sizeof times, "%.3f s", timing->slowest_accepted * rule.ac_to_time_limit);
    page.tle_margin = timing->limit * rule.time_limit_to_tle;
    page.time_limit_how = "found by the " + rule.version + " rule: the slowest AC case, " +
                          slowest + " (" + valid_utf8(timing->slowest_where) + "), x " +
                          short_number(rule.ac_to_time_limit) + " = " + times +
                          ", rounded up to a whole multiple of " +
                          short_number(rule.time_resolution) + " s";
  }
}

// A program as the page shows it.
page_program page_program_of(const program_result& result, const judged_set& set,
                             const problem_timing* timing, int max_score) {
  page_program shown;
  shown.program = valid_utf8(result.program);
  const program_expectation& expected = result.expectation;
  shown.expected = timing && expected.partial ? "PAC" : verdict_name(result.expected);
  if (timing && expected.score) shown.expected += ", score " + std::to_string(*expected.score);
  shown.should_be_caught = (result.expected != verdict::accepted) ||
                           (timing && expected.score && *expected.score < max_score);
  if (timing && max_score > 0) shown.score = score_of(result, set).score;
  shown.met = meets_its_expectation(result, set, timing, shown.why);
  shown.why = valid_utf8(shown.why);
  for (const judged_run& run : result.runs) {
    shown.runs.push_back({run.result, run.cpu_seconds});
    shown.peak_memory_mb = std::max(shown.peak_memory_mb, megabytes(run.peak_memory_bytes));
  }
  return shown;
}

// The page of what `state` holds, its links relative to settings.html.
judge_page page_of(const judging_state& state, const judge_settings& settings,
                   const catching_analysis& catching, bool interrupted) {
  const judged_set& set = *state.set;
  judge_page page;
  page.title = set.title.empty() ? set.problem : set.title + " (" + set.problem + ")";
  if (page.title.empty()) page.title = resolved_path(".").filename().u8string();
  page.title = valid_utf8(page.title);
  page.layout = layout_name(set.naming.layout());
  page.version = settings.version;
  page.date = state.started;
  add_page_limits(page, settings, state.timing);
  page.max_score = points_of(set.groups);
  page.interrupted = interrupted;
  page.first_failure = settings.first_failure;
  for (const case_group& group : set.groups) page.groups.push_back({group.name, group.points});
  const fs::path folder = resolved_path(*settings.html).parent_path();
  const std::vector<std::size_t> group_of = group_of_cases(set);
  for (std::size_t at = 0; at < set.cases.size(); ++at) {
    const std::size_t group = at < group_of.size() ? group_of[at] : 0;
    const fs::path input = resolved_path(set.cases[at].input);
    const fs::path relative = input.lexically_relative(folder);
    page.cases.push_back({valid_utf8(case_label(set, at)),
                          valid_utf8((relative.empty() ? input : relative).generic_u8string()),
                          group});
  }
  for (const program_result& result : state.results) {
    page.programs.push_back(page_program_of(result, set, state.timing, page.max_score));
  }
  page.catching = catching;
  return page;
}

// Writes the report of `state` to settings.report and its page to
// settings.html, once, under its mutex.
void write_report(judging_state& state, const judge_settings& settings, file_system& files,
                  bool interrupted) {
  const std::lock_guard<std::mutex> lock(state.mutex);
  if ((!settings.report && !settings.html) || state.report_written) return;
  state.report_written = true;
  const catching_analysis catching = catching_of(*state.set, state.results);
  if (settings.report) {
    write_file_staged(files, *settings.report,
                      report_text(settings.limits, *state.set, state.results, state.timing,
                                  catching, interrupted));
  }
  if (settings.html) {
    write_file_staged(files, *settings.html,
                      judge_page_html(page_of(state, settings, catching, interrupted)));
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
  verdict expected = verdict::accepted;
  for (const std::string_view folder : folders_of(program)) {
    if (const std::optional<verdict> named = verdict_of_folder(folder)) expected = *named;
  }
  return expected;
}

bool meets_expectation(verdict expected, const std::vector<verdict>& cases,
                       const std::vector<int>& numbers, std::string& why) {
  std::vector<std::string> names;
  for (const int number : numbers) names.push_back("case " + std::to_string(number));
  return meets_expectation(expected, cases, names, why);
}

bool meets_expectation(verdict expected, const std::vector<verdict>& cases,
                       const std::vector<std::string>& names, std::string& why) {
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
    why += std::string(verdict_name(got)) + " on " + names[at];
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

judged_run judge_outcome_at(const process_outcome& outcome, const std::string& expected,
                            const judge_limits& limits, double time_limit) {
  judged_run run = judge_outcome(outcome, expected, limits);
  if (outcome.wall_limit_hit) {
    run.past_margin = true;
    return run;
  }
  // Under a lower hard limit given to cubecases, that one stopped it, and
  // judge_outcome says so.
  const bool lower_hard_limit = outcome.cpu_limit_seconds > 0 &&
                                outcome.cpu_limit_seconds < limits.time_limit_seconds;
  run.past_margin = outcome.cpu_limit_hit && !lower_hard_limit;
  if (outcome.cpu_seconds <= time_limit && !outcome.cpu_limit_hit) return run;
  if (outcome.cpu_limit_hit && lower_hard_limit) return run;
  run.result = verdict::time_limit_exceeded;
  const std::string margin = short_number(limits.time_limit_seconds) + " s";
  run.detail = "CPU time " + seconds_text(outcome.cpu_seconds) + ", over the limit " +
               short_number(time_limit) + " s" +
               (run.past_margin ? " and its TLE margin " + margin
                                : " (within its TLE margin " + margin + ")");
  return run;
}

bool judge_current_directory(const std::vector<std::string>& programs,
                             const judge_settings& given, file_system& files, std::FILE* out,
                             std::FILE* progress) {
  prepare_to_run_programs();
  hold_current_directory(files, lock_mode::shared);
  // Interrupted, no program is left running and no directory behind.
  end_on_interrupt();
  const judged_set set = set_to_judge(files, given.layout);
  // A problem's plan gives its memory limit unless --memory-limit does.
  judge_settings settings = given;
  if (!given.memory_limit_given && set.plan_memory_limit > 0) {
    settings.limits.memory_limit_mb = set.plan_memory_limit;
  }
  check_before_running(files, programs, settings, set);
  const bool problem = !set.groups.empty();
  problem_timing timing;
  std::vector<program_expectation> expectations;
  if (problem) {
    timing = timing_of(files, settings, set);
    expectations = problem_expectations(files, programs, settings, set, timing);
  }

  const int threads = threads_for(settings.jobs, set.cases.size());
  work_pool pool(threads);
  judging_state state;
  state.set = &set;
  state.started = utc_now();
  if (problem) state.timing = &timing;
  // Interrupted, the report holds what was judged, before the program
  // running is ended.
  const interrupt_step report_on_interrupt(interrupt_step_kind::clean_up_run, [&] {
    return std::function<void()>([&] {
      std::fflush(out);
      write_report(state, settings, files, /*interrupted=*/true);
    });
  });
  judging_run judging{pool, settings, state, out, progress};
  bool all_met = true;
  bool accepted_met = true;
  if (problem) {
    all_met = judge_problem(programs, expectations, judging, accepted_met);
  } else {
    for (const std::string& program : programs) {
      if (!judge_program(program, judging)) all_met = false;
    }
    print_time_limit_margin(state.results, set, settings.limits.time_limit_seconds, "", out);
  }
  if (threads > 1) {
    print_line(out, "times measured with " + std::to_string(threads) +
                        " cases at once (-j): under parallel load they are less exact");
  }
  if (state.results.size() > 1) print_verdict_table(state.results, out);
  std::fflush(out);
  write_report(state, settings, files, /*interrupted=*/false);
  if (settings.write_time_limit) record_found_limit(files, set, timing, accepted_met, out);
  return all_met;
}

}  // namespace cubecases
