/*
 * Turns the results of a judging into the plain data of a judge_page, without writing any HTML.
 * page_model_of drives it: title, limits and flags come first, then groups, cases and programs,
 * and last the catching analysis and the strength. The highest score has to be set before the
 * programs are made, since page_program_of compares expected scores with it. A null `timing` marks
 * a plain set, and the limit, the expectations and the scores all branch on that.
 */
#include "judge_page_model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "judge_numbers.h"
#include "resolved_path.h"
#include "valid_utf8.h"

namespace cubecases {
namespace {

namespace fs = std::filesystem;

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
  // The source is tested before the limit's value, so the "not found (yet)" text is reached only
  // for a limit that was to be found by the rule. tle_margin is set in the last branch alone and
  // stays 0, meaning none, everywhere else.
  page.time_limit = timing->limit;
  if (timing->source == limit_source::option) {
    page.time_limit_how = "given by --time-limit";
  } else if (timing->source == limit_source::plan) {
    page.time_limit_how = "from the plan";
  } else if (timing->source == limit_source::package) {
    page.time_limit_how = "from the package";
  } else if (timing->limit <= 0) {
    page.time_limit_how = "not found (yet) from the accepted programs, which ran under " +
                          short_number(kCalibrationSeconds) + " s";
  } else {
    // This only retells the sum; the limit itself is already in `timing`. With a slowest case of
    // 0.7 s, a factor of 2 and a resolution of 1 s, the text gives 0.700 s x 2 = 1.400 s, beside a
    // limit of 2 s.
    const time_limit_rule& rule = timing->rule;
    char slowest[64];
    std::snprintf(slowest, sizeof slowest, "%.3f s", timing->slowest_accepted);
    char times[64];
    std::snprintf(times, sizeof times, "%.3f s", timing->slowest_accepted * rule.ac_to_time_limit);
    page.tle_margin = timing->limit * rule.time_limit_to_tle;
    page.time_limit_how =
        "found by the " + rule.version + " rule: the slowest AC case, " + slowest + " (" +
        valid_utf8(timing->slowest_where) + "), x " + short_number(rule.ac_to_time_limit) + " = " +
        times + ", rounded up to a whole multiple of " + short_number(rule.time_resolution) + " s";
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
  // With a highest score of 100, an accepted program expected to score 30 must fail somewhere and
  // counts here, while one expected to score 100 does not.
  shown.should_be_caught = (result.expected != verdict::accepted) ||
                           (timing && expected.score && *expected.score < max_score);
  if (timing && max_score > 0) shown.score = score_of(result, set).score;
  // The call fills shown.why through its last argument, so the text can be made valid UTF-8 only
  // afterwards.
  shown.met = meets_its_expectation(result, set, timing, shown.why);
  shown.why = valid_utf8(shown.why);
  for (const judged_run& run : result.runs) {
    // Cases not run keep their entry, so a run's position still tells its case.
    shown.runs.push_back({run.result, run.cpu_seconds, !run.not_run});
    shown.peak_memory_mb = std::max(shown.peak_memory_mb, megabytes(run.peak_memory_bytes));
  }
  return shown;
}

// `strength` with each case it names by its number named by its place in
// the set's cases instead (1-based), as the page links it.
set_strength strength_by_place(set_strength strength, const judged_set& set) {
  // In a set whose cases are numbered 3 and 7, a first_case of 7 becomes 2.
  std::map<int, int> place_of_number;
  for (std::size_t at = 0; at < set.cases.size(); ++at) {
    place_of_number[set.cases[at].number] = static_cast<int>(at) + 1;
  }
  const auto by_place = [&](std::vector<idea_catching>& ideas) {
    for (idea_catching& c : ideas) {
      // 0 means that no case catches the idea and is left alone. A number the set lacks would also
      // come out as 0, because operator[] inserts a zero.
      if (c.first_case != 0) c.first_case = place_of_number[c.first_case];
    }
  };
  by_place(strength.ideas);
  for (group_strength& g : strength.groups) {
    by_place(g.ideas);
    g.name = valid_utf8(g.name);
  }
  for (std::string& fault : strength.faults) fault = valid_utf8(fault);
  return strength;
}

}  // namespace

judge_page page_model_of(const judged_set& set, const std::vector<program_result>& results,
                         const problem_timing* timing, const judge_settings& settings,
                         const std::string& started, const catching_analysis& catching,
                         const set_strength* strength, bool interrupted) {
  judge_page page;
  page.title = set.title.empty() ? set.problem : set.title + " (" + set.problem + ")";
  // With neither a title nor a problem name, the page is called after the current folder.
  if (page.title.empty()) page.title = resolved_path(".").filename().u8string();
  page.title = valid_utf8(page.title);
  page.layout = layout_name(set.naming.layout());
  page.version = settings.version;
  page.date = started;
  add_page_limits(page, settings, timing);
  page.max_score = points_of(set.groups);
  page.interrupted = interrupted;
  page.first_failure = settings.first_failure;
  page.stopped_at_break = graded_by_package(set) && !settings.all_cases;
  for (const case_group& group : set.groups) page.groups.push_back({group.name, group.points});
  // settings.html is dereferenced unchecked, so the caller must have set it.
  const fs::path folder = resolved_path(*settings.html).parent_path();
  const std::vector<std::size_t> group_of = group_of_cases(set);
  for (std::size_t at = 0; at < set.cases.size(); ++at) {
    // Cases beyond the end of group_of fall into group 0.
    const std::size_t group = at < group_of.size() ? group_of[at] : 0;
    const fs::path input = resolved_path(set.cases[at].input);
    // For a page in /a/out and an input /a/data/1.in this gives ../data/1.in. The result is empty
    // when no relative path exists, as between two Windows drives, and the full path is used then.
    const fs::path relative = input.lexically_relative(folder);
    page.cases.push_back({valid_utf8(case_label(set, at)),
                          valid_utf8((relative.empty() ? input : relative).generic_u8string()),
                          group});
  }
  for (const program_result& result : results) {
    page.programs.push_back(page_program_of(result, set, timing, page.max_score));
  }
  page.catching = catching;
  if (strength) page.strength = strength_by_place(*strength, set);
  return page;
}

}  // namespace cubecases
