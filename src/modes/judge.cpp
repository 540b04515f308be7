#include "judge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>

#include "case_lines.h"
#include "case_publisher.h"
#include "case_run.h"
#include "failure.h"
#include "grading_tree.h"
#include "judge_numbers.h"
#include "judge_page.h"
#include "judge_page_model.h"
#include "judge_report.h"
#include "judged_program.h"
#include "judged_set.h"
#include "manifest.h"
#include "package_layout.h"
#include "problem_grader.h"
#include "problem_score.h"
#include "problem_timing.h"
#include "program_expectation.h"
#include "report_line.h"
#include "resolved_path.h"
#include "set_strength.h"
#include "submissions_file.h"
#include "time_limit_finding.h"
#include "time_limit_product.h"
#include "time_limit_rule.h"
#include "verdict_line.h"
#include "work_pool.h"

namespace cubecases {
namespace {

// ---- What is checked before the first run ---------------------------------

namespace fs = std::filesystem;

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
  const fs::perms runnable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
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
    throw failure("--html " + *settings.html +
                  ": is the --report file too; give each a file "
                  "of its own");
  }
  for (const std::string& program : programs) check_program(files, program);
  if (settings.report) check_file_can_be_written(files, *settings.report);
  if (settings.html) check_file_can_be_written(files, *settings.html);
}

// ---- A problem's expectations, before the first run ----------------------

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
  // A 2025-09 package holds its programs to the format's own rules.
  const bool by_rules = set.naming.layout() == set_layout::kattis_2025_09;
  const std::vector<submission_rules> rules =
      by_rules ? read_submission_rules(files) : std::vector<submission_rules>();
  for (const std::string& program : programs) {
    if (by_rules) {
      expectations.push_back(expectation_by_rules(rules, program, set));
      continue;
    }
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

// The summary line of a program whose runs are added up; `score` comes
// after the count of cases accepted (", score 30/100", or empty).
std::string summary_line(const program_result& result, const judged_set& set,
                         const std::string& score) {
  const std::vector<judge_case>& cases = set.cases;
  const auto accepted =
      std::count_if(result.runs.begin(), result.runs.end(), [](const judged_run& run) {
        return run.result == verdict::accepted && !run.not_run;
      });
  std::string summary = result.program + ": " + verdict_name(result.overall);
  if (result.overall == verdict::accepted) {
    summary += " " + std::to_string(accepted) + "/" + std::to_string(cases.size());
  } else {
    summary += " (first on " + case_label(set, result.first_failed) + "), AC " +
               std::to_string(accepted) + "/" + std::to_string(cases.size());
  }
  summary += score;
  const std::size_t not_run = cases.size() - cases_run(result);
  if (not_run > 0) {
    summary +=
        ", " + plural(static_cast<long long>(not_run), "case", "cases") +
        (graded_by_package(set) ? " not run (on_reject: break)" : " not run (--first-failure)");
  }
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

// `text` filled out with spaces to `width`, before it when `right`.
std::string padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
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
          std::count_if(result.runs.begin(), result.runs.end(), [column](const judged_run& run) {
            return run.result == column && !run.not_run;
          });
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

  // Where a line printed while a program runs clears the progress line:
  // the progress stream when it shows one, else none.
  std::FILE* progress_shown() const { return settings.show_progress ? progress : nullptr; }
};

// Runs `program` by `runner` on the set's cases and records its runs in a
// new result in the run's state, added up at the end.  `judged` is handed
// each run and the index of its case as it ends, and returns whether to
// go on; `wanted`, given the result so far and a case's index, whether to
// run that case (else it is recorded as not run).
program_result& record_program(
    const std::string& program, const program_expectation& expected, const case_runner& runner,
    judging_run& judging, const std::function<bool(std::size_t, const judged_run&)>& judged,
    const std::function<bool(const program_result&, std::size_t)>& wanted = nullptr) {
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
  const auto wanted_case = [&](std::size_t at) { return !wanted || wanted(result, at); };
  run_program(program, cases, judging.pool, judging.settings.show_progress, runner,
              judging.progress, wanted_case, record);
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
  case_lines lines(program, set, judging.out, judging.progress_shown());
  const program_result& result =
      record_program(program, expected, {judging.settings.limits, 0}, judging,
                     [&](std::size_t at, const judged_run& run) {
                       lines.judged(at, run);
                       if (run.result == verdict::accepted) return true;
                       return !judging.settings.first_failure;
                     });
  lines.finish();
  return report_program(result, set, judging.out);
}

// ---- Judging a problem -------------------------------------------------------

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

// The whole problem's verdict by its package's grader, for the groups
// line ("; graded AC 30/100"), or empty for a problem graded otherwise.
std::string graded_text(const program_result& result, const judged_set& set) {
  const std::optional<folder_grade> graded = package_grade_of(result, set);
  if (!graded) return "";
  std::string text = std::string("; graded ") + verdict_name(graded->result);
  const int points = points_of(set.groups);
  if (points > 0) text += " " + short_number(graded->score) + "/" + std::to_string(points);
  return text;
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
// `print_failures` first its cases that are not AC, as case_lines does;
// then its summary with its score, the line of its groups, why it does
// not meet its expectation, and the margin warning.  Returns whether it
// meets its expectation.
bool report_problem_program(const program_result& result, const judged_set& set,
                            const problem_timing& timing, bool print_failures, std::FILE* out) {
  const problem_score scored = score_of(result, set);
  if (print_failures) {
    case_lines lines(result.program, set, out, nullptr);
    for (std::size_t at = 0; at < result.runs.size(); ++at) lines.judged(at, result.runs[at]);
    lines.finish();
  }
  const std::string score = scored.max_score == 0 ? std::string()
                                                  : ", score " + std::to_string(scored.score) +
                                                        "/" + std::to_string(scored.max_score);
  print_line_flushed(out, summary_line(result, set, score));
  print_line_flushed(out, groups_line(set, scored) + graded_text(result, set));
  std::string why;
  const bool met = meets_its_expectation(result, set, &timing, why);
  if (!met) print_line_flushed(out, result.program + ": does not meet its expectation: " + why);
  const std::string warning = margin_warning(result, set, timing);
  if (!warning.empty()) print_line_flushed(out, warning);
  return met;
}

// Judges a problem's `program` by `runner`.  With `live`, prints its cases
// that are not AC as they end (case_lines), and then what it got
// (report_problem_program), and returns whether it met its expectation;
// without, prints nothing and returns true, to be reported later.
bool judge_problem_program(const std::string& program, const program_expectation& expected,
                           const case_runner& runner, bool live, judging_run& judging) {
  const judged_set& set = *judging.state.set;
  case_lines lines(program, set, judging.out, judging.progress_shown());
  // A package's grader leaves a group at its first failure where its
  // on_reject is break, as the judges do, unless --all-cases; any other
  // problem stops there with --first-failure.
  const bool by_package = graded_by_package(set);
  std::optional<grading_tree> tree;
  if (by_package && !judging.settings.all_cases) tree = grading_tree_of(set);
  bool any_failed = false;
  // Until a case fails, the grader comes to every case.
  const auto reached = [&tree, &any_failed](const program_result& so_far, std::size_t at) {
    return !tree || !any_failed || grader_reaches(*tree, case_verdicts_of(so_far), at);
  };
  const program_result& result = record_program(
      program, expected, runner, judging,
      [&](std::size_t at, const judged_run& run) {
        if (live) lines.judged(at, run);
        if (run.result == verdict::accepted) return true;
        any_failed = true;
        return by_package || !judging.settings.first_failure;
      },
      reached);
  if (live) lines.finish();
  return !live || report_problem_program(result, set, *judging.state.timing, false, judging.out);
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
  const shown_product shown = shown_product_of(timing.slowest_accepted, rule);
  print_line_flushed(out, "time limit " + short_number(timing.limit) + " s, found by the " +
                              rule.version + " rule: the slowest AC case, " + shown.slowest + " (" +
                              timing.slowest_where + "), x " + shown.factor + " = " +
                              shown.product + ", rounded up to a whole multiple of " +
                              short_number(rule.time_resolution) + " s");
  print_line_flushed(out, "TLE margin " + short_number(timing.limit * rule.time_limit_to_tle) +
                              " s (x " + short_number(rule.time_limit_to_tle) +
                              "): each time_limit_exceeded program must exceed it on some "
                              "case; the programs not accepted run under it");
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
                     "under " +
                         short_number(kCalibrationSeconds) + " s");
  const case_runner calibration = calibration_runner(judging.settings.limits);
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
    const set_layout layout = judging.state.set->naming.layout();
    const std::string source =
        timing.source == limit_source::plan ? " (from the plan)"
        : timing.source == limit_source::package
            ? " (from the package's " + time_limit_file(layout, timing.rule) + ")"
            : " (from --time-limit)";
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

// The limits the set's strength judges the ideas of cost at: the
// judging's, with a problem's time limit as it was found or given.
idea_limits strength_limits_of(const judge_settings& settings, const problem_timing* timing) {
  idea_limits limits;
  limits.time_limit_seconds =
      timing && timing->limit > 0 ? timing->limit : settings.limits.time_limit_seconds;
  limits.memory_limit_bytes = std::int64_t{settings.limits.memory_limit_mb} << 20;
  return limits;
}

// Writes the report of `state` to settings.report and its page to
// settings.html, once, under its mutex.  The set's strength is measured
// first, outside it, once every program has run: an interruption
// meanwhile writes them without it.
void write_report(judging_state& state, const judge_settings& settings, file_system& files,
                  bool interrupted) {
  if (!settings.report && !settings.html) return;
  std::optional<set_strength> strength;
  if (!interrupted) {
    strength = judged_set_strength(*state.set, strength_limits_of(settings, state.timing),
                                   settings.jobs, files);
  }
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (state.report_written) return;
  state.report_written = true;
  const catching_analysis catching = catching_of(*state.set, state.results);
  const set_strength* measured = strength ? &*strength : nullptr;
  if (settings.report) {
    write_file_staged(files, *settings.report,
                      report_text(settings.limits, *state.set, state.results, state.timing,
                                  catching, measured, interrupted));
  }
  if (settings.html) {
    write_file_staged(
        files, *settings.html,
        judge_page_html(page_model_of(*state.set, state.results, state.timing, settings,
                                      state.started, catching, measured, interrupted)));
  }
}

}  // namespace

bool judge_current_directory(const std::vector<std::string>& programs, const judge_settings& given,
                             file_system& files, std::FILE* out, std::FILE* progress) {
  prepare_to_run_programs();
  hold_current_directory(files, lock_mode::shared);
  // Interrupted, no program is left running and no directory behind.
  end_on_interrupt();
  const judged_set set = in_judging_order(set_to_judge(files, given.layout));
  // A problem's package gives its memory limit as it lies on disk, else
  // its plan does, unless --memory-limit is given.
  judge_settings settings = given;
  const int memory_limit =
      set.package_memory_limit > 0 ? set.package_memory_limit : set.plan_memory_limit;
  if (!given.memory_limit_given && memory_limit > 0) {
    settings.limits.memory_limit_mb = memory_limit;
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
  for (const std::string& line : verdict_lines(state.results, set)) print_line(out, line);
  std::fflush(out);
  write_report(state, settings, files, /*interrupted=*/false);
  if (settings.write_time_limit) record_found_limit(files, set, timing, accepted_met, out);
  return all_met;
}

}  // namespace cubecases
