/*
 * Runs the catalogued wrong ideas on one case against the correct count, and turns tallies of such
 * results into a list of ideas caught too seldom. Position in the catalogue is the only link
 * between flags, tallies and ideas, so its order must stay the same between the calls.
 */
#include "idea_coverage.h"

#include <climits>
#include <cstddef>

#include "closed_flip_count.h"
#include "cube_draw.h"

namespace cubecases {

std::vector<bool> ideas_exposed_by(const std::vector<cube_line>& lines, int m,
                                   const idea_limits& limits) {
  const int n = static_cast<int>(lines.size());
  const idea_case c(lines.data(), n, m);
  std::vector<partner_row> partners;
  partners.reserve(lines.size());
  for (const cube_line& line : lines) partners.push_back(partners_of(line));
  const int right = count_closed_flip_sets(partners.data(), n, m);
  std::vector<bool> exposed;
  exposed.reserve(wrong_ideas().size);
  for (const wrong_idea& idea : wrong_ideas()) {
    exposed.push_back(is_exposed(run_wrong_idea(idea, c, limits), right));
  }
  return exposed;
}

bool is_catchable(const wrong_idea& idea, const idea_limits& limits) {
  if (idea.cost == nullptr) return true;
  // A cost grows with n and is largest for m at or below 0.
  return idea.cost(kMaxCubes, 0, limits) != idea_result::answer ||
         idea.cost(kMaxCubes, INT_MIN, limits) != idea_result::answer;
}

std::vector<idea_catches> ideas_caught_fewer_than(const std::vector<int>& catches, int times,
                                                  const idea_limits& limits) {
  std::vector<idea_catches> few;
  std::size_t index = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    // Tallies missing at the end count as 0: with catches {3} and times 2, the first idea is
    // passed over and every later catchable one is listed with 0.
    const int cases = index < catches.size() ? catches[index] : 0;
    if (cases < times && is_catchable(idea, limits)) few.push_back({&idea, cases});
    ++index;
  }
  return few;
}

std::string idea_catches_text(const std::vector<idea_catches>& ideas) {
  std::string text;
  for (const idea_catches& each : ideas) {
    // Nothing precedes the first idea, so an empty list gives an empty string.
    if (!text.empty()) text += ", ";
    text += std::string(each.idea->name) + " (" + std::to_string(each.cases) + ")";
  }
  return text;
}

}  // namespace cubecases
