/*
 * Turns the YAML metadata of a package's submissions into a table of rules, checking values as it
 * goes and throwing `failure` at the first bad one. The table starts as the default folders'
 * rules; an entry naming one of those folders rewrites it in place, and other entries are appended
 * in file order. An entry yields its own rule, followed by one rule for each test data key under
 * it. A `place` is copied and narrowed on the way down, so that a message names the line and glob
 * at fault.
 */
#include "submissions_file.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "failure.h"
#include "package_model.h"

namespace cubecases {
namespace {

// Where an entry is, for messages: "submissions/submissions.yaml: line 3:
// `accepted/x.py`".
struct place {
  std::string file;
  std::size_t line = 0;
  std::string glob;

  std::string text() const {
    return file + ": line " + std::to_string(line + 1) + ": `" + glob + "`";
  }
  // Being [[noreturn]], it lets callers dereference an optional right after the check that calls
  // it, or end a non-void function with it.
  [[noreturn]] void fail(const std::string& why) const { throw failure(text() + ": " + why); }
};

// The number `text` is, when it is one.
std::optional<double> number_of(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use, so "1.5x" leaves `end` short of the text's
  // end and is refused; isfinite drops "inf", "nan" and overflowing numbers such as "1e999".
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The boolean `node` is (YAML's true and false), when it is one.
std::optional<bool> bool_of(const yaml_node& node) {
  if (node.type != yaml_node::kind::scalar) return std::nullopt;
  for (const char* yes : {"true", "True", "TRUE"}) {
    if (node.scalar == yes) return true;
  }
  for (const char* no : {"false", "False", "FALSE"}) {
    if (node.scalar == no) return false;
  }
  return std::nullopt;
}

verdict_set verdicts_of(const yaml_node& node, const std::string& key, const place& at) {
  std::vector<std::string> names;
  // A lone verdict counts as a list of one: `permitted: AC` reads as `permitted: [AC]`.
  if (node.type == yaml_node::kind::scalar) names.push_back(node.scalar);
  for (const yaml_node& item : node.items) {
    if (item.type != yaml_node::kind::scalar)
      at.fail(key + ": a list of verdicts holds a " + "value that is not one");
    names.push_back(item.scalar);
  }
  if (node.type != yaml_node::kind::sequence && node.type != yaml_node::kind::scalar) {
    at.fail(key + ": not a list of verdicts (AC, WA, TLE, RTE)");
  }
  if (names.empty()) at.fail(key + ": an empty list: no verdict could meet it");
  const std::optional<verdict_set> set = verdict_set::of_names(names);
  if (!set) {
    // The names are refused as a whole, so each is tried alone to find the one to report.
    for (const std::string& name : names) {
      if (!verdict_set::of_names({name})) {
        at.fail(key + ": " + name + " is not a verdict of the format (AC, WA, TLE, RTE)");
      }
    }
  }
  return *set;
}

score_bounds score_of(const yaml_node& node, const place& at) {
  const char* kind = "score: not a number or a list of two numbers";
  if (node.type == yaml_node::kind::scalar) {
    const std::optional<double> value = number_of(node.scalar);
    if (!value) at.fail(kind);
    // A single number is a range of one point: 50 becomes {50, 50}.
    return {*value, *value};
  }
  if (node.type != yaml_node::kind::sequence || node.items.size() != 2) at.fail(kind);
  std::optional<double> bounds[2];
  for (std::size_t side = 0; side < 2; ++side) {
    const yaml_node& item = node.items[side];
    // An item that is not a scalar leaves its bound empty, so the next check refuses it just like
    // a word that is no number.
    if (item.type == yaml_node::kind::scalar) bounds[side] = number_of(item.scalar);
    if (!bounds[side]) at.fail(kind);
  }
  // Equal ends pass, so [40, 40] means the same as 40, while [60, 40] is refused.
  if (*bounds[0] > *bounds[1]) at.fail("score: the range's first number is above its second");
  return {*bounds[0], *bounds[1]};
}

time_limit_use use_of(const yaml_node& node, const place& at) {
  if (const std::optional<bool> flag = bool_of(node)) {
    return *flag ? time_limit_use::inferred : time_limit_use::unused;
  }
  if (node.type == yaml_node::kind::scalar && node.scalar == "lower") return time_limit_use::lower;
  if (node.type == yaml_node::kind::scalar && node.scalar == "upper") return time_limit_use::upper;
  at.fail("use_for_time_limit: not true, false, lower or upper");
}

// Reads the rule key `key` of `value` into `rule`; false when it is not
// one of the keys a rule has.
bool read_rule_key(const std::string& key, const yaml_node& value, const place& at,
                   expectation_rule& rule) {
  // Each field is assigned whole, so a key given here replaces what `rule` started with, while
  // absent keys leave it alone.
  if (key == "permitted") {
    rule.permitted = verdicts_of(value, key, at);
  } else if (key == "required") {
    rule.required = verdicts_of(value, key, at);
  } else if (key == "score") {
    rule.score = score_of(value, at);
  } else if (key == "use_for_time_limit") {
    rule.use = use_of(value, at);
  } else if (key == "message") {
    // Checked for its kind only; the text is not kept in the rule.
    if (value.type != yaml_node::kind::scalar) at.fail("message: not a string");
  } else {
    return false;
  }
  return true;
}

// Reads a key of a submission's own metadata; false when it is not one.
bool read_metadata_key(const std::string& key, const yaml_node& value, const place& at) {
  // These keys are checked but not stored; returning true merely tells rules_of_entry that the key
  // is known.
  if (key == "language" || key == "entrypoint") {
    if (value.type != yaml_node::kind::scalar) at.fail(key + ": not a string");
  } else if (key == "model_solution") {
    if (!bool_of(value)) at.fail("model_solution: not true or false");
  } else if (key == "authors") {
    if (value.type == yaml_node::kind::null) at.fail("authors: no value");
  } else {
    return false;
  }
  return true;
}

// Whether `key` names test data groups or cases: each alternative of its
// braces starts with sample or secret, or has a '*' in its first part.
bool names_test_data(const std::string& key) {
  for (const std::string& alternative : brace_alternatives(key)) {
    const std::string first = alternative.substr(0, alternative.find('/'));
    if (first != "sample" && first != "secret" && first.find('*') == std::string::npos) {
      return false;
    }
  }
  return !key.empty();
}

// The rule of the test data `glob` under a submission glob, from `node`.
expectation_rule case_rule_of(const yaml_node& node, const std::string& glob,
                              const std::string& origin, const place& at) {
  place inner = at;
  // The inner backquotes close and reopen the pair that text() adds, giving `accepted/x.py` for
  // `secret/01`.
  inner.glob = at.glob + "` for `" + glob;
  if (!node.is_mapping()) inner.fail("not a mapping of permitted, required, score, ...");
  // Starts blank rather than from the submission's own rule, so it holds only what the keys below
  // give.
  expectation_rule rule;
  rule.origin = origin + " for " + glob;
  rule.case_glob = glob;
  // Taken before the loop moves `inner.line`, so it points at the test data key and not at the
  // last key under it.
  rule.where = inner.text();
  for (const yaml_entry& entry : node.entries) {
    inner.line = entry.key_line;
    if (!read_rule_key(entry.key, entry.value, inner, rule)) {
      inner.fail("unknown key " + entry.key +
                 " (a test data group's keys: permitted, required, score, message, "
                 "use_for_time_limit)");
    }
  }
  return rule;
}

// The rules of the submission glob `entry`, its own rule first, which
// starts as `start` (a default folder's, or none).
submission_rules rules_of_entry(const yaml_entry& entry, const std::string& file,
                                const expectation_rule& start) {
  place at{file, entry.key_line, entry.key};
  if (!entry.value.is_mapping()) at.fail("not a mapping of permitted, required, score, ...");
  submission_rules made;
  made.glob = entry.key;
  const std::string origin = "submissions.yaml's `" + entry.key + "`";
  expectation_rule own = start;
  own.origin = origin;
  own.where = at.text();
  // Held apart until the end, because keys of the own rule may still follow a test data key and
  // the own rule must come first: submission_rules_of reads it as rules[0].
  std::vector<expectation_rule> cases;
  for (const yaml_entry& key : entry.value.entries) {
    place here = at;
    here.line = key.key_line;
    if (read_rule_key(key.key, key.value, here, own) ||
        read_metadata_key(key.key, key.value, here)) {
      continue;
    }
    if (!names_test_data(key.key)) {
      here.fail("unknown key " + key.key +
                " (neither a key of a submission's rules nor test data under data/: sample, "
                "secret, a glob)");
    }
    cases.push_back(case_rule_of(key.value, key.key, origin, here));
  }
  made.rules.push_back(own);
  made.rules.insert(made.rules.end(), cases.begin(), cases.end());
  return made;
}

// The default folder `glob` names ("accepted", "accepted/"), or nullptr.
submission_rules* default_named(std::vector<submission_rules>& defaults, std::string glob) {
  while (!glob.empty() && glob.back() == '/') glob.pop_back();
  for (submission_rules& folder : defaults) {
    if (folder.glob == glob) return &folder;
  }
  return nullptr;
}

}  // namespace

std::vector<submission_rules> submission_rules_of(const yaml_document& document) {
  std::vector<submission_rules> table = default_folder_rules();
  const yaml_node& root = document.root();
  // A document with no content is no error: the defaults stand.
  if (root.type == yaml_node::kind::null) return table;
  if (!root.is_mapping()) {
    throw failure(document.source() + ": not a mapping of submission globs to their rules");
  }
  // Appended entries make the table grow; this count tells the default folders from them, so a
  // repeated glob that is no default gets a further entry.
  const std::size_t defaults = table.size();
  for (const yaml_entry& entry : root.entries) {
    if (entry.key.empty()) {
      throw failure(document.source() + ": line " + std::to_string(entry.key_line + 1) +
                    ": a key that is not a submission glob");
    }
    // Looked up afresh for each entry, since push_back may move the table and leave an older
    // pointer dangling.
    submission_rules* folder = default_named(table, entry.key);
    if (folder && static_cast<std::size_t>(folder - table.data()) < defaults) {
      // The folder's present rule is the start, so keys the entry omits keep their values.
      submission_rules changed = rules_of_entry(entry, document.source(), folder->rules[0]);
      // Puts back the folder's own spelling: the entry's key may end in '/', and default_named
      // would then no longer find the folder.
      changed.glob = folder->glob;
      *folder = std::move(changed);
      continue;
    }
    table.push_back(rules_of_entry(entry, document.source(), expectation_rule{}));
  }
  return table;
}

std::vector<submission_rules> read_submission_rules(file_system& files) {
  const std::optional<yaml_document> document = read_yaml_file(files, kSubmissionsFile);
  if (!document) return default_folder_rules();
  return submission_rules_of(*document);
}

}  // namespace cubecases
