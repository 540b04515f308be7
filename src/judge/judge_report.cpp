#include "judge_report.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "judge_numbers.h"
#include "problem_score.h"
#include "valid_utf8.h"

namespace cubecases {
namespace {

// A number of seconds for the report: whole numbers as integers ("2"),
// others to the millisecond.
nlohmann::json seconds_value(double seconds) {
  if (seconds == std::floor(seconds) && std::fabs(seconds) < 1e15) {
    return static_cast<std::int64_t>(seconds);
  }
  return std::round(seconds * 1000) / 1000;
}

double rounded_value(double value) { return std::round(value * 1000) / 1000; }

// The report's "time_limit" of a problem: how its limit was set.
nlohmann::json timing_entry(const problem_timing& timing) {
  static const char* const kSources[] = {"option", "plan", "found", "package"};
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
  if (const std::optional<folder_grade> graded = package_grade_of(result, set)) {
    entry["graded"] = {{"verdict", verdict_name(graded->result)},
                       {"score", seconds_value(graded->score)}};
  }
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

}  // namespace

std::string report_text(const judge_limits& limits, const judged_set& set,
                        const std::vector<program_result>& results, const problem_timing* timing,
                        const catching_analysis& catching, bool interrupted) {
  const std::vector<judge_case>& cases = set.cases;
  nlohmann::json programs = nlohmann::json::array();
  for (const program_result& result : results) {
    nlohmann::json runs = nlohmann::json::array();
    for (std::size_t at = 0; at < result.runs.size(); ++at) {
      const judged_run& run = result.runs[at];
      if (run.not_run) continue;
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
                        {"cases_not_run", cases.size() - cases_run(result)},
                        {"cases", std::move(runs)}});
    if (timing) add_problem_fields(programs.back(), result, set);
    programs.back()["catching_cases"] =
        case_names_entry(set, catching.catchers[programs.size() - 1], timing != nullptr);
  }
  nlohmann::json report = {
      {"time_limit_seconds", seconds_value(limits.time_limit_seconds)},
      {"memory_limit_mb", limits.memory_limit_mb},
      {"interrupted", interrupted},
      {"programs", std::move(programs)},
      {"smallest_catching_set",
       {{"cases", case_names_entry(set, catching.smallest_set, timing != nullptr)},
        {"exact", catching.exact}}}};
  if (timing) {
    report["time_limit_seconds"] =
        timing->limit > 0 ? seconds_value(timing->limit) : nlohmann::json(nullptr);
    report["time_limit"] = timing_entry(*timing);
    report["max_score"] = points_of(set.groups);
  }
  return report.dump(2) + "\n";
}

}  // namespace cubecases
