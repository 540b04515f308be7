/*
 * Builds the JSON report of a judging as one indented text. report_text makes an entry for each
 * program with the cases it ran, then the smallest catching set, the strength and the limits. A
 * non-null `timing` means a problem: entries then gain scores and groups, cases are named by input
 * file instead of number, and the time limit comes from `timing`. Texts that may hold arbitrary
 * bytes pass through valid_utf8 on the way in, since the JSON library throws on invalid UTF-8 when
 * it writes the text.
 */
#include "judge_report.h"

#include <cmath>
#include <cstdint>
#include <map>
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
  // The bound keeps the cast within the range of int64; larger, infinite and NaN values take the
  // rounding path instead. 2.0 becomes 2 and 1.23456 becomes 1.235.
  if (seconds == std::floor(seconds) && std::fabs(seconds) < 1e15) {
    return static_cast<std::int64_t>(seconds);
  }
  return std::round(seconds * 1000) / 1000;
}

// Unlike seconds_value this stays a double, so a whole number is written as "2.0".
double rounded_value(double value) { return std::round(value * 1000) / 1000; }

// The report's "time_limit" of a problem: how its limit was set.
nlohmann::json timing_entry(const problem_timing& timing) {
  // Indexed by the value of limit_source, so the order here must follow the order of that enum.
  static const char* const kSources[] = {"option", "plan", "found", "package"};
  nlohmann::json entry = {{"source", kSources[static_cast<int>(timing.source)]},
                          {"rule", timing.rule.version},
                          {"ac_to_time_limit", timing.rule.ac_to_time_limit},
                          {"time_resolution", timing.rule.time_resolution},
                          {"time_limit_to_tle", timing.rule.time_limit_to_tle}};
  if (timing.source == limit_source::found) {
    entry["calibration_seconds"] = seconds_value(kCalibrationSeconds);
    // Both keys are present as null while no limit has been found, so a reader can tell "not found
    // yet" from a limit that was set in another way, where the keys are absent.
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
  // scored.groups is read at the same index as set.groups, so the two must run in the same order.
  const problem_score scored = score_of(result, set);
  nlohmann::json groups = nlohmann::json::array();
  for (std::size_t at = 0; at < set.groups.size(); ++at) {
    const group_result& group = scored.groups[at];
    // A failure settles a group's verdict even if cases were left out after it. A group with
    // neither a failure nor all its cases done gets a null verdict.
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
  // Replaces the "expected" that report_text has already written, so the entry must be filled
  // before this function is called.
  if (result.expectation.partial) entry["expected"] = "PAC";
  entry["expected_score"] = result.expectation.score ? nlohmann::json(*result.expectation.score)
                                                     : nlohmann::json(nullptr);
  entry["score"] = scored.score;
  entry["groups"] = std::move(groups);
  if (const std::optional<folder_grade> graded = package_grade_of(result, set)) {
    // seconds_value serves here only for its number format: a score of 30 is written as 30, not
    // 30.0.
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
    // The indexes count from 0 and must lie within set.cases; their order is kept, and an empty
    // list gives an empty array.
    const judge_case& one = set.cases[static_cast<std::size_t>(index)];
    names.push_back(by_input ? nlohmann::json(valid_utf8(one.input)) : nlohmann::json(one.number));
  }
  return names;
}

// The report's "strength": the limits the ideas of cost were judged at,
// the cases read and those that could not be, and for each idea of the
// catalogue how many cases catch it and the first, in the whole set and
// (in a problem) in each group, with the ideas missed, caught once, and
// those no case within the bounds and limits can catch.
nlohmann::json strength_entry(const set_strength& strength, const judged_set& set, bool by_input) {
  // first_case holds a case's number, while case_names_entry wants its index, so the numbers are
  // mapped back first.
  std::map<int, int> index_of_number;
  for (std::size_t at = 0; at < set.cases.size(); ++at) {
    index_of_number[set.cases[at].number] = static_cast<int>(at);
  }
  const auto catches = [&](const idea_catching& c) {
    nlohmann::json first = nullptr;
    if (c.first_case != 0)
      first = case_names_entry(set, {index_of_number[c.first_case]}, by_input)[0];
    return nlohmann::json{{"cases", c.cases}, {"first_case", first}, {"catchable", c.catchable}};
  };
  nlohmann::json ideas = nlohmann::json::array();
  nlohmann::json missed = nlohmann::json::array();
  nlohmann::json once = nlohmann::json::array();
  nlohmann::json cannot = nlohmann::json::array();
  // `at` moves in step with wrong_ideas(), so strength.ideas and the ideas of each group must
  // follow the catalogue's order and length.
  std::size_t at = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    const idea_catching& whole = strength.ideas[at];
    nlohmann::json entry = catches(whole);
    entry["name"] = idea.name;
    entry["kind"] = idea_kind_name(idea.kind);
    if (!set.groups.empty()) {
      nlohmann::json groups = nlohmann::json::array();
      for (const group_strength& g : strength.groups) {
        groups.push_back(catches(g.ideas[at]));
        groups.back()["name"] = valid_utf8(g.name);
      }
      entry["groups"] = std::move(groups);
    }
    ideas.push_back(std::move(entry));
    // Uncatchable ideas are sorted out first; otherwise one with 0 cases would be listed as
    // missed, though no case could mend that. Ideas caught by two or more cases go in none of the
    // three lists.
    if (!whole.catchable) {
      cannot.push_back(idea.name);
    } else if (whole.cases == 0) {
      missed.push_back(idea.name);
    } else if (whole.cases == 1) {
      once.push_back(idea.name);
    }
    ++at;
  }
  nlohmann::json unread = nlohmann::json::array();
  for (const std::string& fault : strength.faults) unread.push_back(valid_utf8(fault));
  const strength_count twice = count_caught(strength, kWantedCatches);
  // The shift turns bytes into whole mebibytes, dropping any rest: 268435456 gives 256.
  return {{"time_limit_seconds", seconds_value(strength.limits.time_limit_seconds)},
          {"memory_limit_mb", strength.limits.memory_limit_bytes >> 20},
          {"cases_read", strength.cases_read},
          {"unread_cases", std::move(unread)},
          {"caught_at_least_twice", twice.caught},
          {"catchable", static_cast<int>(strength.ideas.size()) - twice.uncatchable},
          {"ideas", std::move(ideas)},
          {"missed", std::move(missed)},
          {"caught_once", std::move(once)},
          {"cannot_be_caught", std::move(cannot)}};
}

}  // namespace

std::string report_text(const judge_limits& limits, const judged_set& set,
                        const std::vector<program_result>& results, const problem_timing* timing,
                        const catching_analysis& catching, const set_strength* strength,
                        bool interrupted) {
  const std::vector<judge_case>& cases = set.cases;
  nlohmann::json programs = nlohmann::json::array();
  for (const program_result& result : results) {
    nlohmann::json runs = nlohmann::json::array();
    for (std::size_t at = 0; at < result.runs.size(); ++at) {
      const judged_run& run = result.runs[at];
      // `at` still advances past a case that was not run, so the later runs keep their own case
      // numbers.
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
    // Must follow the push, because it edits the entry in place and overwrites one of its fields.
    if (timing) add_problem_fields(programs.back(), result, set);
    // One entry is pushed for each result, so size() - 1 is this program's index in `results`,
    // which is also its place in catching.catchers.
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
        {"exact", catching.exact}}},
      {"strength",
       strength ? strength_entry(*strength, set, timing != nullptr) : nlohmann::json(nullptr)}};
  if (timing) {
    // Overrides the value taken from `limits` above; a problem whose limit is not known yet
    // reports null rather than 0.
    report["time_limit_seconds"] =
        timing->limit > 0 ? seconds_value(timing->limit) : nlohmann::json(nullptr);
    report["time_limit"] = timing_entry(*timing);
    report["max_score"] = points_of(set.groups);
  }
  return report.dump(2) + "\n";
}

}  // namespace cubecases
