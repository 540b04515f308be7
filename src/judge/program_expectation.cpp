/*
 * Works out what a program should get and whether it got it, by one of two routes.
 * expectation_by_rules fills `format` from a table of rules, and once that is set
 * meets_problem_expectation leaves the judgement to meets_rules. Otherwise the folders in the
 * program's path give a verdict or a partial mark, and an expected score, when there is one, is
 * compared before them. meets_package_expectation follows the second route on one combined result
 * instead of a verdict per case. A check that fails returns false and puts the reason in `why`.
 */
#include "program_expectation.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "case_file_reader.h"
#include "failure.h"

namespace cubecases {
namespace {

// How much of a program is searched for its expected score.
constexpr std::size_t kExpectedScoreSearchBytes = std::size_t{64} << 10;
// Below the largest 32-bit int, so the cast in leading_number loses nothing.
constexpr int kMaxExpectedScore = 1000000000;

// Takes no line end, so a score after the marker must stand on the marker's own line.
bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

bool is_white_space(char byte) {
  return is_blank(byte) || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
}

// The whole number at the start of `text` (decimal digits, at most
// kMaxExpectedScore), and how many bytes it takes; nothing when there is
// none or it is too large.
std::optional<int> leading_number(std::string_view text, std::size_t& length) {
  length = 0;
  long long value = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    value = value * 10 + (text[length] - '0');
    // Testing after each digit keeps a long run of digits from overflowing: value is at most
    // 10000000009 here.
    if (value > kMaxExpectedScore) return std::nullopt;
    ++length;
  }
  if (length == 0) return std::nullopt;
  return static_cast<int>(value);
}

// The number `text` is, white space around it allowed, when it is one.
std::optional<int> bare_number(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_white_space(text[begin])) ++begin;
  std::size_t length = 0;
  const std::optional<int> value = leading_number(text.substr(begin), length);
  // Whatever leading_number did not take must be white space, so " 12 " gives 12, while "1.5" and
  // "-3" give nothing. A blank text passes this loop and returns the empty value.
  for (std::size_t at = begin + length; at < text.size(); ++at) {
    if (!is_white_space(text[at])) return std::nullopt;
  }
  return value;
}

// The folder of `input` relative to data/ ("data/secret/small/01.in":
// "secret/small").
std::string folder_of_case(const std::string& input) {
  const std::string name = test_case_name_of(input);
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// The scores of the whole problem ("") and of every test data group that
// holds a group of the problem, each the points of the groups in it.
std::vector<group_score> group_scores_of(const format_expectation& expected,
                                         const problem_score& scored) {
  // The whole problem starts with its total, so the summing loop below skips the empty name.
  std::vector<group_score> scores{{"", static_cast<double>(scored.score)}};
  for (const std::string& folder : expected.group_folders) {
    // Visits each prefix that ends before a slash, then the folder itself: "secret/small/a" gives
    // "secret", "secret/small" and "secret/small/a". The `seen` test keeps a parent shared by
    // several groups from being listed twice.
    for (std::size_t end = folder.find('/'); true; end = folder.find('/', end + 1)) {
      const std::string group = folder.substr(0, end);
      bool seen = false;
      for (const group_score& each : scores) seen = seen || each.group == group;
      if (!seen) scores.push_back({group, 0});
      if (end == std::string::npos) break;
    }
  }
  for (group_score& each : scores) {
    if (each.group.empty()) continue;
    for (std::size_t at = 0; at < expected.group_folders.size() && at < scored.groups.size();
         ++at) {
      const std::string& folder = expected.group_folders[at];
      // Searching back from position 0 can match only at the start, and the added slash keeps
      // "secret/10" out of "secret/1". A parent sums the groups below it: 30 points in secret/1
      // and 70 in secret/2 make 100 for "secret".
      if (folder == each.group || folder.rfind(each.group + "/", 0) == 0) {
        each.score += scored.groups[at].points;
      }
    }
  }
  return scores;
}

bool meets_format_rules(const format_expectation& expected, const problem_score& scored,
                        const std::vector<verdict>& cases, const std::vector<std::string>& names,
                        std::string& why) {
  std::vector<std::string> case_names;
  for (const std::string& name : names) case_names.push_back(test_case_name_of(name));
  return meets_rules(expected.rules, case_names, cases, group_scores_of(expected, scored), why);
}

// The verdict shown for a program of `rules`, as expectation_by_rules
// says, and whether the time limit is found from it.
verdict shown_verdict_of(const std::vector<expectation_rule>& rules, bool& finds_time_limit) {
  const verdict_set tle_alone = verdict_set::of_names({"TLE"}).value_or(verdict_set());
  const verdict_set ac_alone = verdict_set::of_names({"AC"}).value_or(verdict_set());
  verdict_set permitted = verdict_set::all();
  verdict_set required;
  bool upper = false;
  bool lower = false;
  bool unused = false;
  for (const expectation_rule& rule : rules) {
    // A rule with a case glob speaks for some cases only, so it has no say in the verdict of the
    // whole program.
    if (rule.case_glob) continue;
    // Permitted sets narrow each other while required ones add up: {AC, WA} and {AC, TLE} together
    // permit AC alone.
    if (rule.permitted) permitted = permitted & *rule.permitted;
    if (rule.required) {
      for (const verdict each : kVerdicts) {
        if (rule.required->has(each)) required.add(each);
      }
    }
    upper = upper || rule.use == time_limit_use::upper ||
            (rule.required && *rule.required == tle_alone);
    lower = lower || rule.use == time_limit_use::lower;
    unused = unused || rule.use == time_limit_use::unused;
  }
  // One rule saying lower is enough, whatever the others say. Without it the rules must permit AC
  // alone, and none may say unused or count as upper.
  finds_time_limit = lower || (permitted == ac_alone && !unused && !upper);
  if (upper) return verdict::time_limit_exceeded;
  if (permitted == ac_alone) return verdict::accepted;
  // What is permitted matters only when nothing is required. If AC, WA and TLE are permitted and
  // nothing is required, WA is shown, being the first in the list below.
  const verdict_set named = required.empty() ? permitted : required;
  for (const verdict each :
       {verdict::wrong_answer, verdict::run_time_error, verdict::time_limit_exceeded}) {
    if (named.has(each)) return each;
  }
  return verdict::accepted;
}

}  // namespace

program_expectation expectation_by_rules(const std::vector<submission_rules>& table,
                                         const std::string& program, const judged_set& set) {
  format_expectation format;
  format.submission = submission_name_of(program);
  format.rules = rules_holding(table, format.submission);
  if (format.rules.empty()) {
    throw failure(program + ": no rule holds " + format.submission + ": it lies in no default " +
                  "folder (accepted, rejected, wrong_answer, time_limit_exceeded, "
                  "run_time_error, brute_force) and no glob of " +
                  "submissions.yaml matches it");
  }
  const bool scoring = points_of(set.groups) > 0;
  // Checked before any score is compared, so that a score rule on a problem without points is
  // reported with the place it was written.
  for (const expectation_rule& rule : format.rules) {
    if (rule.score && !scoring) {
      throw failure(rule.where + ": score: the problem's groups score no points");
    }
  }
  const std::vector<std::size_t> groups = group_of_cases(set);
  format.group_folders.assign(set.groups.size(), std::string());
  std::vector<bool> named(set.groups.size(), false);
  for (std::size_t at = 0; at < groups.size() && at < set.cases.size(); ++at) {
    // The first case found of each group gives the folder for the whole group. A group that no
    // case points to keeps an empty folder.
    if (groups[at] >= named.size() || named[groups[at]]) continue;
    named[groups[at]] = true;
    format.group_folders[groups[at]] = folder_of_case(set.cases[at].input);
  }
  program_expectation expected;
  // Must run before `format` is moved from: it reads the rules and also sets finds_time_limit.
  expected.expected = shown_verdict_of(format.rules, format.finds_time_limit);
  expected.format = std::move(format);
  return expected;
}

bool expected_accepted(const program_expectation& expected) {
  // Under rules the shown verdict does not decide this: a program shown as AC gives false here
  // when a rule says unused.
  if (expected.format) return expected.format->finds_time_limit;
  return expected.expected == verdict::accepted && !expected.partial;
}

std::optional<verdict> verdict_of_folder(std::string_view folder) {
  // partially_accepted is not listed, since it means AC plus a mark that a verdict alone cannot
  // carry; expectation_of_folders handles it itself.
  static const std::pair<std::string_view, verdict> kFolders[] = {
      {"accepted", verdict::accepted},
      {"wrong_answer", verdict::wrong_answer},
      {"time_limit_exceeded", verdict::time_limit_exceeded},
      {"memory_limit_exceeded", verdict::memory_limit_exceeded},
      {"run_time_error", verdict::run_time_error},
  };
  for (const auto& [name, named] : kFolders) {
    if (folder == name) return named;
  }
  return std::nullopt;
}

// The views point into the text of `path` and must not outlive it. A part is stored only when a
// separator ends it, which is what leaves the last one out; "a//b" gives "a" and an empty folder.
std::vector<std::string_view> folders_of(std::string_view path) {
  std::vector<std::string_view> folders;
  std::size_t begin = 0;
  for (std::size_t at = 0; at < path.size(); ++at) {
    if (path[at] != '/' && path[at] != '\\') continue;
    folders.push_back(path.substr(begin, at - begin));
    begin = at + 1;
  }
  return folders;
}

program_expectation expectation_of_folders(const std::string& program) {
  program_expectation expected;
  for (const std::string_view folder : folders_of(program)) {
    // Both fields are set on every match, so nothing of an earlier folder survives:
    // partially_accepted/wrong_answer/x ends as WA and not partial.
    if (folder == "partially_accepted") {
      expected.expected = verdict::accepted;
      expected.partial = true;
      continue;
    }
    if (const std::optional<verdict> named = verdict_of_folder(folder)) {
      expected.expected = *named;
      expected.partial = false;
    }
  }
  return expected;
}

std::optional<int> expected_score_in(std::string_view text, bool bare_number_allowed,
                                     const std::string& where) {
  static constexpr std::string_view kMarker = "@EXPECTED_SCORE";
  const std::size_t found = text.find(kMarker);
  if (found == std::string_view::npos) {
    return bare_number_allowed ? bare_number(text) : std::nullopt;
  }
  std::size_t at = found + kMarker.size();
  if (at < text.size() && text[at] == '@') ++at;
  std::optional<int> value;
  // The colon must follow the marker at once. "@EXPECTED_SCORE 30" leaves the value empty and so
  // throws below, even where a bare number is allowed.
  if (at < text.size() && text[at] == ':') {
    ++at;
    while (at < text.size() && is_blank(text[at])) ++at;
    std::size_t length = 0;
    value = leading_number(text.substr(at), length);
    // A number is followed by the end of its line or of its word.
    const std::size_t after = at + length;
    // Turns down "12.5" and "30pts", whose leading digits would pass on their own.
    if (value && after < text.size() && !is_white_space(text[after])) {
      value.reset();
    }
  }
  if (!value) {
    throw failure(where + ": @EXPECTED_SCORE: not followed by a whole number (0 to " +
                  std::to_string(kMaxExpectedScore) + ")");
  }
  return value;
}

std::optional<int> expected_score_of(file_system& files, const std::string& program) {
  const std::string beside = program + ".expected";
  const bool has_file = files.kind_of(beside) == file_kind::regular;
  const std::string& source = has_file ? beside : program;
  std::string reason;
  // Only this much is searched, so a marker further on is not found.
  const std::string start = read_file_start(files, source, kExpectedScoreSearchBytes, reason);
  // A program that may be run but not read says nothing.
  if (!reason.empty() && !has_file) return std::nullopt;
  if (!reason.empty()) throw failure("cannot read " + source + ": " + reason);
  // A file beside the program may hold just "30", but a program's own text needs the marker.
  return expected_score_in(start, has_file, source);
}

bool meets_problem_expectation(const program_expectation& expected, const problem_score& scored,
                               const std::vector<verdict>& cases,
                               const std::vector<std::string>& names, std::string& why) {
  if (expected.format) return meets_format_rules(*expected.format, scored, cases, names, why);
  why.clear();
  const std::string got = std::to_string(scored.score) + "/" + std::to_string(scored.max_score);
  if (expected.score) {
    if (scored.score != *expected.score) {
      why = "expected score " + std::to_string(*expected.score) + ", got " + got;
      return false;
    }
    // Both accepted/ and partially_accepted/ have AC here, so a matching score settles them. A
    // program in wrong_answer/ with a score must still show its verdict in the check at the end.
    if (expected.expected == verdict::accepted) return true;
  } else if (expected.partial) {
    // Without points no score lies between 0 and the most, so the reason names the problem instead
    // of an impossible range.
    if (scored.max_score == 0) {
      why = "partially_accepted needs a problem whose groups score points";
      return false;
    }
    // Both ends are shut out: of 100 points, 1 to 99 pass.
    if (scored.score <= 0 || scored.score >= scored.max_score) {
      why =
          "expected a score above 0 and below " + std::to_string(scored.max_score) + ", got " + got;
      return false;
    }
    return true;
  }
  return meets_expectation(expected.expected, cases, names, why);
}

namespace {

// The folder of submissions/ a package files a program of `got` under.
const char* folder_for(const package_result& got) {
  switch (got.result) {
    case verdict::accepted:
      // The score counts only in a scoring package: AC with 30 of 100 belongs in
      // partially_accepted/, and AC without scoring in accepted/.
      return got.scoring && got.score < got.max_score ? "partially_accepted/" : "accepted/";
    case verdict::wrong_answer: return "wrong_answer/";
    case verdict::time_limit_exceeded: return "time_limit_exceeded/";
    case verdict::memory_limit_exceeded:
    case verdict::run_time_error: return "run_time_error/";
  }
  return "accepted/";
}

// A score as the checker prints it: a whole number without decimals.
std::string score_text(double score) {
  char text[32];
  // Six significant digits without trailing zeros: 30.0 prints as "30" and 12.5 as "12.5".
  std::snprintf(text, sizeof text, "%.6g", score);
  return text;
}

// Whether `got` is the verdict the folders of `expected` name.
bool has_folder_verdict(const program_expectation& expected, const package_result& got) {
  // Without scoring, AC always counts as full, so `partial` can never be met there.
  const bool full = !got.scoring || got.score >= got.max_score;
  // A score of 0 passes here, unlike in meets_problem_expectation, as long as the verdict is AC.
  if (expected.partial) return got.result == verdict::accepted && !full;
  switch (expected.expected) {
    case verdict::accepted: return got.result == verdict::accepted && full;
    // This works one way only: an expected MLE is not met by RE.
    case verdict::run_time_error:
      return got.result == verdict::run_time_error || got.result == verdict::memory_limit_exceeded;
    default: return got.result == expected.expected;
  }
}

}  // namespace

bool meets_package_expectation(const program_expectation& expected, const package_result& got,
                               std::string& why) {
  why.clear();
  const std::string of = score_text(got.score) + " of " + score_text(got.max_score);
  if (expected.score) {
    if (got.score != *expected.score) {
      why = "expected score " + std::to_string(*expected.score) + ", got " + score_text(got.score) +
            "/" + score_text(got.max_score);
      return false;
    }
    if (expected.expected == verdict::accepted) return true;
  }
  // has_folder_verdict would refuse this too, but the reason would then only point to another
  // folder.
  if (expected.partial && !got.scoring) {
    why = "partially_accepted needs a problem whose groups score points";
    return false;
  }
  if (has_folder_verdict(expected, got)) return true;
  // A program in accepted/ that gets WA on case 03 without scoring reads "ends WA (on 03): the
  // package wants it in wrong_answer/".
  std::string standing;
  if (got.result == verdict::accepted) {
    standing = got.scoring ? "earns " + of : std::string("is accepted");
  } else {
    standing = std::string("ends ") + verdict_name(got.result) + " (on " + got.deciding_case + ")";
    if (got.scoring) standing += ", " + of;
  }
  why = standing +
        (got.scoring ? ": a scoring package wants it in " : ": the package wants it in ") +
        folder_for(got);
  return false;
}

// Differs from expectation_of_folders on partially_accepted, which is passed over here:
// wrong_answer/partially_accepted/x is WA here and AC there.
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
    // AC is passed over even when it is expected, so for an expected AC any verdict that gets
    // further is a failure. With TLE expected, the verdicts AC, TLE, WA set `seen` at the second
    // and fail at the third.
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
  // One case at least must show an expected failure. With no cases, an expected AC is met and any
  // other verdict is not.
  if (expected != verdict::accepted && !seen) {
    why = std::string("expected ") + name + " on a case, got AC on every case";
    return false;
  }
  return true;
}

}  // namespace cubecases
