/*
 * Decides whether a submission's verdicts and scores meet the expectations that hold it. Rules are
 * picked by matching a submission name against globs, and the same matcher then tells which test
 * cases or score groups each rule speaks of. A glob is first spread into brace-free alternatives,
 * and each of those is tried against the path and its leading folders. Verdict sets are bit masks,
 * so that combining what several rules permit is a bitwise and. The final check makes three
 * passes, permitted, required, then scores, and the first failure ends it and supplies the
 * message.
 */
#include "expectation_rules.h"

#include <cstddef>
#include <cstdio>
#include <utility>

namespace cubecases {
namespace {

// The format's verdicts, in its order, each with its bit.
struct format_verdict {
  const char* name;
  verdict result;
};
// This order is also the order in which a set is written out in messages. MLE has no row, so its
// name is refused when a set is read from names, although the verdict itself counts as RTE.
constexpr format_verdict kFormatVerdicts[] = {
    {"AC", verdict::accepted},
    {"WA", verdict::wrong_answer},
    {"TLE", verdict::time_limit_exceeded},
    {"RTE", verdict::run_time_error},
};

// The bit of `result` in a verdict_set: MLE shares RTE's.
std::uint8_t bit_of(verdict result) {
  // Each format verdict needs a bit of its own, since sets are joined with | and compared with &.
  // A value outside these cases gives 0: adding it changes nothing and no set has it.
  switch (result) {
    case verdict::accepted: return 1;
    case verdict::wrong_answer: return 2;
    case verdict::time_limit_exceeded: return 4;
    case verdict::memory_limit_exceeded:
    case verdict::run_time_error: return 8;
  }
  return 0;
}

verdict_set set_of(std::initializer_list<verdict> verdicts) {
  verdict_set set;
  for (const verdict result : verdicts) set.add(result);
  return set;
}

// Whether `glob`, with no braces, matches the whole of `path`: `*` any run
// of characters but '/'.  Complexity: O(glob size x path size).
bool matches_whole(std::string_view glob, std::string_view path) {
  // reached[j]: the glob read so far matches path's first j characters.
  std::vector<bool> reached(path.size() + 1, false);
  // Before any of the glob is read only the empty prefix matches. With glob "a*" and path "ab/c",
  // 'a' leaves position 1 reached, '*' leaves 1 and 2, and the '/' stops it there, so position 4,
  // the end, is not reached and the match fails.
  reached[0] = true;
  for (const char token : glob) {
    std::vector<bool> next(path.size() + 1, false);
    for (std::size_t j = 0; j <= path.size(); ++j) {
      if (!reached[j]) continue;
      if (token == '*') {
        // The star may match nothing, so the position itself stays reached.
        next[j] = true;
        for (std::size_t k = j; k < path.size() && path[k] != '/'; ++k) next[k + 1] = true;
      } else if (j < path.size() && path[j] == token) {
        next[j + 1] = true;
      }
    }
    reached = std::move(next);
  }
  return reached[path.size()];
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether `rule` holds the test case `name`.
bool holds_case(const expectation_rule& rule, const std::string& name) {
  return !rule.case_glob || glob_matches(*rule.case_glob, name);
}

std::string number_text(double value) {
  char text[32];
  // Ten significant digits without trailing zeros: 50.0 is written "50" and 0.5 is written "0.5".
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string bounds_text(const score_bounds& bounds) {
  if (bounds.low == bounds.high) return number_text(bounds.low);
  return "from " + number_text(bounds.low) + " to " + number_text(bounds.high);
}

// The verdict of a case as a message gives it: "TLE", "RTE (MLE)".
std::string case_verdict_text(verdict result) {
  std::string text = format_verdict_name(result);
  if (result == verdict::memory_limit_exceeded) text += " (MLE)";
  return text;
}

// Whether every case has a verdict that each rule holding it permits;
// else `why` names the first that does not.
bool meets_permitted(const std::vector<expectation_rule>& rules,
                     const std::vector<std::string>& names, const std::vector<verdict>& cases,
                     std::string& why) {
  for (std::size_t at = 0; at < cases.size(); ++at) {
    // Narrowed by each rule that holds this case. `names` is indexed along with `cases`, so it
    // must have at least as many entries.
    verdict_set common = verdict_set::all();
    const expectation_rule* first = nullptr;
    for (const expectation_rule& rule : rules) {
      if (!rule.permitted || !holds_case(rule, names[at])) continue;
      common = common & *rule.permitted;
      // Checked before the verdict itself, so that two rules that cannot both be met are reported
      // as such: with one permitting only AC and the next only WA, an AC case passes the first and
      // stops here. Without an earlier rule an empty set falls through to the check below, which
      // names that rule alone.
      if (common.empty() && first) {
        why = "case " + names[at] + ": " + first->origin + " and " + rule.origin +
              " permit no verdict in common";
        return false;
      }
      if (!rule.permitted->has(cases[at])) {
        why = "case " + names[at] + " is " + case_verdict_text(cases[at]) + ", which " +
              rule.origin + " does not permit (permitted: " + rule.permitted->text() + ")";
        return false;
      }
      if (!first) first = &rule;
    }
  }
  return true;
}

// Whether each rule has a case it holds with a verdict it requires (any
// verdict when it gives none); else `why` names the first that has not.
bool meets_required(const std::vector<expectation_rule>& rules,
                    const std::vector<std::string>& names, const std::vector<verdict>& cases,
                    std::string& why) {
  for (const expectation_rule& rule : rules) {
    // A rule that requires nothing still needs one case it holds, because the full set is met only
    // by looking at a case. With no cases at all, any rule therefore fails here.
    const verdict_set required = rule.required ? *rule.required : verdict_set::all();
    bool held = false;
    bool met = false;
    for (std::size_t at = 0; at < cases.size() && !met; ++at) {
      if (!holds_case(rule, names[at])) continue;
      held = true;
      met = required.has(cases[at]);
    }
    if (met) continue;
    // Two different failures: the rule's glob held no case, or it held some but none had a
    // required verdict.
    if (!held) {
      why = "no case is in " + rule.case_glob.value_or("data/") + ", and " + rule.origin +
            " requires one to be " + required.text(" or ");
    } else {
      why = std::string("no case") + (rule.case_glob ? " of " + *rule.case_glob : "") + " is " +
            required.text(" or ") + ", which " + rule.origin + " requires of one";
    }
    return false;
  }
  return true;
}

// Whether each score a rule gives is met; else `why` says which is not.
bool meets_scores(const std::vector<expectation_rule>& rules,
                  const std::vector<group_score>& scores, std::string& why) {
  for (const expectation_rule& rule : rules) {
    if (!rule.score) continue;
    for (const group_score& scored : scores) {
      // A rule with a glob looks only at named groups and one without only at the entry "". The
      // match is a whole one, since otherwise "secret" would also take in "secret/small" and hold
      // that subgroup to the same bounds.
      const bool named = rule.case_glob ? !scored.group.empty() &&
                                              glob_matches(*rule.case_glob, scored.group, true)
                                        : scored.group.empty();
      if (!named || (scored.score >= rule.score->low && scored.score <= rule.score->high)) {
        continue;
      }
      why = "scores " + number_text(scored.score) +
            (scored.group.empty() ? "" : " on " + scored.group) + ", which " + rule.origin +
            " requires to be " + bounds_text(*rule.score);
      return false;
    }
  }
  return true;
}

}  // namespace

verdict_set verdict_set::all() {
  return set_of({verdict::accepted, verdict::wrong_answer, verdict::time_limit_exceeded,
                 verdict::run_time_error});
}

std::optional<verdict_set> verdict_set::of_names(const std::vector<std::string>& names) {
  verdict_set set;
  for (const std::string& name : names) {
    bool known = false;
    for (const format_verdict& each : kFormatVerdicts) {
      if (name != each.name) continue;
      set.add(each.result);
      known = true;
    }
    // One unknown name voids the whole list rather than being dropped. An empty list is not an
    // error and gives the empty set.
    if (!known) return std::nullopt;
  }
  return set;
}

void verdict_set::add(verdict result) { bits_ = static_cast<std::uint8_t>(bits_ | bit_of(result)); }

bool verdict_set::has(verdict result) const { return (bits_ & bit_of(result)) != 0; }

verdict_set verdict_set::operator&(verdict_set other) const {
  verdict_set both;
  both.bits_ = static_cast<std::uint8_t>(bits_ & other.bits_);
  return both;
}

std::string verdict_set::text(const char* last) const {
  std::vector<const char*> named;
  for (const format_verdict& each : kFormatVerdicts) {
    if (has(each.result)) named.push_back(each.name);
  }
  std::string text;
  for (std::size_t at = 0; at < named.size(); ++at) {
    // `last` comes only before the final name: WA, TLE and RTE with " or " give "WA, TLE or RTE",
    // two names give "WA or TLE", and a single name uses no separator.
    if (at > 0) text += at + 1 == named.size() ? last : ", ";
    text += named[at];
  }
  return text;
}

const char* format_verdict_name(verdict result) {
  switch (result) {
    case verdict::accepted: return "AC";
    case verdict::wrong_answer: return "WA";
    case verdict::time_limit_exceeded: return "TLE";
    case verdict::memory_limit_exceeded:
    case verdict::run_time_error: return "RTE";
  }
  return "AC";
}

const std::vector<submission_rules>& default_folder_rules() {
  using v = verdict;
  // Built once, on the first call, and kept for the rest of the run, so callers may hold on to the
  // reference.
  static const std::vector<submission_rules> kDefaults = [] {
    struct row {
      const char* folder;
      std::optional<verdict_set> permitted;
      std::optional<verdict_set> required;
    };
    // The failing folders permit AC too, so it is the required set that demands a failure. For
    // wrong_answer, the verdicts AC, WA pass; AC, AC fail the required set; AC, TLE fail the
    // permitted one.
    const row rows[] = {
        {"accepted", set_of({v::accepted}), std::nullopt},
        {"rejected", std::nullopt,
         set_of({v::run_time_error, v::time_limit_exceeded, v::wrong_answer})},
        {"wrong_answer", set_of({v::accepted, v::wrong_answer}), set_of({v::wrong_answer})},
        {"time_limit_exceeded", set_of({v::accepted, v::time_limit_exceeded}),
         set_of({v::time_limit_exceeded})},
        {"run_time_error", set_of({v::accepted, v::run_time_error}), set_of({v::run_time_error})},
        {"brute_force", set_of({v::accepted, v::run_time_error, v::time_limit_exceeded}),
         set_of({v::run_time_error, v::time_limit_exceeded})},
    };
    std::vector<submission_rules> defaults;
    for (const row& each : rows) {
      expectation_rule rule;
      rule.origin = std::string(each.folder) + "/";
      rule.permitted = each.permitted;
      rule.required = each.required;
      defaults.push_back({each.folder, {rule}});
    }
    return defaults;
  }();
  return kDefaults;
}

std::vector<std::string> brace_alternatives(std::string_view glob) {
  // Starts with one empty text, not with none, because each step below extends what is already
  // there. A glob without braces thus comes back as its own single alternative.
  std::vector<std::string> alternatives{""};
  std::size_t at = 0;
  while (at < glob.size()) {
    const std::size_t open = glob.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : glob.find('}', open);
    // A brace group holds no other brace: "{a{b}" opens at its last '{'.
    const std::size_t inner =
        close == std::string_view::npos ? close : glob.substr(0, close).rfind('{');
    // Without a complete brace pair ahead, the rest is plain text, stray braces included.
    if (inner == std::string_view::npos || inner < at) {
      for (std::string& alternative : alternatives) alternative += glob.substr(at);
      break;
    }
    const std::string_view before = glob.substr(at, inner - at);
    const std::string_view group = glob.substr(inner + 1, close - inner - 1);
    std::vector<std::string> grown;
    // Every text so far is paired with every part of the group, so counts multiply: "x{a,
    // b}.{c,d}" gives xa.c, xa.d, xb.c and xb.d. An empty part counts as well: "a{,b}" gives "a"
    // and "ab".
    for (const std::string& alternative : alternatives) {
      std::size_t begin = 0;
      while (true) {
        const std::size_t comma = group.find(',', begin);
        // For the last part `comma` is npos and the length is huge; substr cuts it to what is
        // left.
        const std::string_view part = group.substr(begin, comma - begin);
        grown.push_back(alternative + std::string(before) + std::string(trimmed(part)));
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
      }
    }
    alternatives = std::move(grown);
    at = close + 1;
  }
  return alternatives;
}

bool glob_matches(std::string_view glob, std::string_view path, bool whole) {
  while (!glob.empty() && glob.back() == '/') glob.remove_suffix(1);
  for (const std::string& alternative : brace_alternatives(glob)) {
    for (std::size_t end = 0; end <= path.size(); ++end) {
      // Only prefixes that end at a '/' or at the end of the path are tried. Glob "accepted"
      // matches "accepted/sol.py" through its first 8 characters, but not "accepted2/sol.py",
      // where the character after them is '2'.
      if (end < path.size() && (whole || path[end] != '/')) continue;
      if (matches_whole(alternative, path.substr(0, end))) return true;
    }
  }
  return false;
}

std::string submission_name_of(std::string_view program) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  for (std::size_t at = 0; at <= program.size(); ++at) {
    // Both kinds of slash separate parts, and the step at program.size() closes the last part.
    if (at < program.size() && program[at] != '/' && program[at] != '\\') continue;
    parts.push_back(program.substr(begin, at - begin));
    begin = at + 1;
  }
  std::size_t first = parts.size() >= 2 ? parts.size() - 2 : 0;
  // The last part is left out, so a program that is itself called submissions is not taken for the
  // folder. Later matches overwrite earlier ones, which makes the innermost folder win.
  for (std::size_t at = 0; at + 1 < parts.size(); ++at) {
    if (parts[at] == "submissions") first = at + 1;
  }
  std::string name;
  for (std::size_t at = first; at < parts.size(); ++at) {
    // Testing the name instead of the index drops a leading empty part: "/sol" gives "sol".
    if (!name.empty()) name += '/';
    name += std::string(parts[at]);
  }
  return name;
}

std::string test_case_name_of(std::string_view input) {
  static constexpr std::string_view kData = "data/";
  static constexpr std::string_view kInput = ".in";
  if (input.substr(0, kData.size()) == kData) input.remove_prefix(kData.size());
  if (input.size() >= kInput.size() && input.substr(input.size() - kInput.size()) == kInput) {
    input.remove_suffix(kInput.size());
  }
  return std::string(input);
}

std::vector<expectation_rule> rules_holding(const std::vector<submission_rules>& table,
                                            std::string_view name) {
  std::vector<expectation_rule> holding;
  for (const submission_rules& entry : table) {
    // Matching entries add up in table order, and none replaces another, so a submission has to
    // meet a folder's default rules and those of any other entry that matches it.
    if (!glob_matches(entry.glob, name)) continue;
    holding.insert(holding.end(), entry.rules.begin(), entry.rules.end());
  }
  return holding;
}

bool meets_rules(const std::vector<expectation_rule>& rules, const std::vector<std::string>& names,
                 const std::vector<verdict>& cases, const std::vector<group_score>& scores,
                 std::string& why) {
  // Cleared first so that no earlier message is left when the rules are met. The && chain stops at
  // the first failing pass, which keeps its message from being overwritten.
  why.clear();
  return meets_permitted(rules, names, cases, why) && meets_required(rules, names, cases, why) &&
         meets_scores(rules, scores, why);
}

}  // namespace cubecases
