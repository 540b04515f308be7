/*
 * Measures how many cases of a set catch each wrong idea and prints that as an aligned table,
 * followed by coverage warnings and a summary. print_set_strength drives it: it takes the lock,
 * reads the manifest, finds the cases, settles the limits, measures, and then hands one
 * set_strength to the helpers that build text. Those helpers walk wrong_ideas() beside the
 * measured lists by position, so both must keep the same order. The table is built whole before
 * printing, because column widths depend on every row.
 */
#include "strength.h"

#include <climits>
#include <cstdio>
#include <limits>
#include <vector>

#include "case_set.h"
#include "report_line.h"

namespace cubecases {
namespace {

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

// The shift drops any part of a megabyte: 1073741824 bytes give "1024 MB", and anything under
// 1048576 bytes gives "0 MB".
std::string megabytes_text(std::int64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Why no case can catch `idea`: the limit its cost stays within, or the
// bounds of the groups.
std::string why_uncatchable(const wrong_idea& idea, const set_strength& strength) {
  if (idea.cost != nullptr) {
    // Probes which limit binds this idea: with endless time and no memory allowed, a memory
    // verdict on the largest row means memory is what it uses up. Any other verdict leaves time as
    // the limit to name. The text shows the set's real limits, not the probe's.
    idea_limits no_memory;
    no_memory.time_limit_seconds = std::numeric_limits<double>::infinity();
    no_memory.memory_limit_bytes = 0;
    const bool memory = idea.cost(kMaxCubes, 0, no_memory) == idea_result::memory_limit_exceeded;
    return "cannot be caught at " + (memory ? megabytes_text(strength.limits.memory_limit_bytes)
                                            : seconds_text(strength.limits.time_limit_seconds));
  }
  // With several groups there is no single range of n and m to quote.
  if (strength.groups.size() != 1) return "cannot be caught within the groups' bounds";
  const case_group& b = strength.groups.front().bounds;
  return "cannot be caught with n " + std::to_string(b.n_min) + ".." + std::to_string(b.n_max) +
         ", m " + std::to_string(b.m_min) + ".." + std::to_string(b.m_max);
}

// Gives, for example, "12, case 3": twelve cases catch the idea, the first being case 3. Callers
// handle a count of zero first, as there is no first case then.
std::string catches_text(const idea_catching& c) {
  return std::to_string(c.cases) + ", case " + std::to_string(c.first_case);
}

// A group's cell: "-" for an idea its bounds let no case catch.
std::string group_cell(const idea_catching& c) {
  if (!c.catchable) return "-";
  return c.cases == 0 ? "0" : catches_text(c);
}

// Unlike a group's cell, this one spells out the reason or "missed", since it is the last column
// and its length shifts nothing.
std::string set_cell(const wrong_idea& idea, const idea_catching& c, const set_strength& strength) {
  if (!c.catchable) return why_uncatchable(idea, strength);
  return c.cases == 0 ? "missed" : catches_text(c);
}

// The rows of the table: a header, then one an idea.
std::vector<std::vector<std::string>> table_rows(const set_strength& strength) {
  // A set without groups is held as one group with an empty name, so there must be at least one
  // group here.
  const bool grouped = !strength.groups.front().name.empty();
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header = {"idea", "kind"};
  if (grouped) {
    for (const group_strength& g : strength.groups) header.push_back(g.name);
  }
  header.push_back(grouped ? "all groups" : "cases");
  rows.push_back(header);
  std::size_t at = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    std::vector<std::string> row = {idea.name, idea_kind_name(idea.kind)};
    if (grouped) {
      for (const group_strength& g : strength.groups) row.push_back(group_cell(g.ideas[at]));
    }
    row.push_back(set_cell(idea, strength.ideas[at], strength));
    rows.push_back(row);
    ++at;
  }
  return rows;
}

void print_table(const std::vector<std::vector<std::string>>& rows, std::FILE* out) {
  // The header sets the number of columns; a longer row would index past the end of widths.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Pads to the widest cell plus two spaces: a 4-letter cell in a column 10 wide gets 8. The
      // last cell gets none, so lines have no trailing blanks.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    print_line(out, line);
  }
}

// The ideas that can be caught and that fewer than `at_least` cases catch,
// with none or with some.
std::string short_ideas(const set_strength& strength, long long at_least) {
  std::string missed;
  std::string few;
  std::size_t at = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    const idea_catching& c = strength.ideas[at++];
    // With at_least 3, an idea caught by 0 cases is listed as missed, one caught by 2 as too few,
    // and one caught by 3 not at all.
    if (!c.catchable || c.cases >= at_least) continue;
    std::string& list = c.cases == 0 ? missed : few;
    list += (list.empty() ? "" : ", ") + std::string(idea.name);
  }
  std::string text;
  if (!missed.empty()) text += "; missed: " + missed;
  if (!few.empty()) text += "; fewer than " + std::to_string(at_least) + " cases: " + few;
  std::string cannot;
  at = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    if (!strength.ideas[at++].catchable)
      cannot += (cannot.empty() ? "" : ", ") + std::string(idea.name);
  }
  if (!cannot.empty()) text += "; cannot be caught: " + cannot;
  return text;
}

}  // namespace

// Later sources override earlier ones: the defaults of idea_limits, then positive values of the
// manifest, then whatever the settings hold, even zero.
idea_limits strength_limits(const strength_settings& settings, const manifest* header) {
  idea_limits limits;
  if (header && header->time_limit_seconds > 0)
    limits.time_limit_seconds = header->time_limit_seconds;
  if (header && header->memory_limit_mb > 0) {
    // Widened before the shift, because 4096 MB is already 4294967296 bytes, too large for a
    // 32-bit int.
    limits.memory_limit_bytes = std::int64_t{header->memory_limit_mb} << 20;
  }
  if (settings.time_limit_seconds) limits.time_limit_seconds = *settings.time_limit_seconds;
  if (settings.memory_limit_mb) {
    limits.memory_limit_bytes = std::int64_t{*settings.memory_limit_mb} << 20;
  }
  return limits;
}

std::vector<std::string> coverage_warnings(const set_strength& strength) {
  std::vector<std::string> lines;
  for (const group_strength& g : strength.groups) {
    if (g.name == "sample") continue;  // examples for the statement, not tests
    const std::string which = g.name.empty() ? "" : "group " + g.name + ": ";
    for (const bound_reach& reach : g.reached) {
      if (reach.cases == 0) lines.push_back("warning: " + which + "no case has " + reach.bound);
    }
  }
  return lines;
}

bool print_set_strength(const strength_settings& settings, file_system& files, std::FILE* out) {
  hold_current_directory(files, lock_mode::shared);
  const std::optional<manifest_listing> listing = read_set_manifest(files, settings.layout);
  // Points into `listing`, which must therefore outlive each use of `header`.
  const manifest* header = listing ? &listing->header : nullptr;
  const case_set set = find_case_set(files, settings.layout.value_or(kDefaultLayout), header);
  const set_strength strength =
      measure_set_strength(set, strength_limits(settings, header), settings.jobs, files);
  // Faulty cases don't stop the run: the table still covers the cases that were read, and the
  // faults turn the result false at the end.
  for (const std::string& fault : strength.faults) print_line(out, fault);
  if (strength.cases_read == 0) {
    print_line(out, "no cases to read: " + set.naming.names_of(1).input + " is missing");
    return false;
  }
  print_table(table_rows(strength), out);
  for (const std::string& warning : coverage_warnings(strength)) print_line(out, warning);
  const strength_count count = count_caught(strength, settings.at_least);
  // Ideas that can't be caught don't count against the set: of 40 ideas with 3 uncatchable, 37
  // must be caught.
  const auto catchable = static_cast<int>(strength.ideas.size()) - count.uncatchable;
  print_line(out, plural(strength.cases_read, "case", "cases") +
                      " read: " + strength_words(strength, settings.at_least) +
                      short_ideas(strength, settings.at_least));
  // Coverage warnings are only printed; they don't change the result.
  return strength.faults.empty() && count.caught == catchable;
}

}  // namespace cubecases
