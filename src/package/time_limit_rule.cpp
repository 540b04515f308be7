/*
 * Works out a time limit from the slowest run by the rule of the package's format, and records it
 * in the file where the layout keeps it. time_limit_rule_of picks the rule, time_limit_for and
 * leaves_margin apply it, and time_limit_file names the file. check_time_limit_can_be_written goes
 * through the same steps as write_time_limit without writing, so a caller can run it first and
 * learn of a problem early. The places and keys come from the package row of each layout.
 */
#include "time_limit_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "failure.h"
#include "package_layout.h"
#include "package_model.h"

namespace cubecases {
namespace {

// The number above 0 at `path` of `document`, when it is there.
void read_multiplier(const yaml_document& document, std::initializer_list<std::string_view> path,
                     double& value) {
  const yaml_node* node = document.find(path);
  // An absent or null key leaves `value` alone, so the default the caller put there stands.
  if (!node || node->type == yaml_node::kind::null) return;
  const std::string text = node->type == yaml_node::kind::scalar
                               ? node->scalar
                               : std::string(document.written(*node, false));
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  // The empty test is needed because strtod on "" stops at the end too and would look like a full
  // read. Comparing `end` refuses "5s", and isfinite refuses "inf", "nan" and a number too large
  // for a double.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(read) || read <= 0) {
    std::string name;
    for (const std::string_view key : path) name += (name.empty() ? "" : ".") + std::string(key);
    throw failure(document.source() + ": " + name + ": \"" + text + "\" is not a number above 0");
  }
  value = read;
}

// The package file `name` in the current directory, whole; "" for a
// .timelimit that is not there yet.
std::string read_package_file(file_system& files, const std::string& name) {
  const file_kind kind = files.kind_of(name);
  // The empty text is enough here because with_time_limit ignores the old content of this file.
  if (kind == file_kind::missing && name == kTimeLimitFile) return "";  // written whole
  if (kind != file_kind::regular) throw failure("--write-time-limit: " + name + " is missing");
  std::string reason;
  const std::string text = read_file_start(files, name, kPackageFileBytes, reason);
  if (!reason.empty()) throw failure("cannot read " + name + ": " + reason);
  // A read that fills the limit cannot tell whether more follows, so a file of exactly that size
  // is refused as well.
  if (text.size() == kPackageFileBytes) throw failure(name + ": larger than 1 MB");
  return text;
}

// `text` of the package file `name` in `layout` with the time limit `limit`.
std::string with_time_limit(set_layout layout, const std::string& name, std::string_view text,
                            const std::string& limit) {
  const time_limit_place& place = package_row_of(layout).time_limit;
  // The legacy file holds nothing but the number, so "3" becomes the whole file "3\n"; a YAML file
  // has just the one value set.
  if (name == place.legacy_file) return limit + "\n";
  return with_yaml_value(text, place.key, limit, name);
}

// The package file that holds the time limit; throws `failure` for a
// layout that has none.
std::string time_limit_file_or_fail(set_layout layout, const time_limit_rule& rule) {
  const std::string name = time_limit_file(layout, rule);
  if (name.empty()) {
    std::string places;
    // Collects the layouts that do have a place, so that the message tells the user what would
    // work.
    for (const layout_row& row : layout_rows()) {
      const time_limit_place& place = package_row_of(row.layout).time_limit;
      if (place.yaml_file.empty()) continue;
      places += (places.empty() ? "" : ", ") + std::string(row.name) + ": " + place.yaml_file;
      if (!place.legacy_file.empty()) places += " or " + place.legacy_file;
    }
    throw failure(std::string("--write-time-limit: a set in the ") + layout_name(layout) +
                  " layout has no file for its time limit (" + places + ")");
  }
  return name;
}

}  // namespace

// Sets the version alone; the factors and the resolution keep the defaults of time_limit_rule.
time_limit_rule dated_format_rule(const std::string& version) {
  time_limit_rule rule;
  rule.version = version;
  return rule;
}

time_limit_rule legacy_format_rule() {
  time_limit_rule rule;
  rule.version = "legacy";
  rule.ac_to_time_limit = 5;
  rule.time_limit_to_tle = 2;
  return rule;
}

time_limit_rule time_limit_rule_in(const yaml_document& problem_yaml) {
  const std::optional<std::string> version = problem_yaml.scalar({"problem_format_version"});
  // A missing or empty version counts as legacy. With time_multiplier: 3 under limits and no
  // safety margin, the rule has ac_to_time_limit 3 and keeps time_limit_to_tle at 2.
  if (!version || version->empty() || *version == "legacy") {
    time_limit_rule rule = legacy_format_rule();
    read_multiplier(problem_yaml, {"limits", "time_multiplier"}, rule.ac_to_time_limit);
    read_multiplier(problem_yaml, {"limits", "time_safety_margin"}, rule.time_limit_to_tle);
    return rule;
  }
  time_limit_rule rule = dated_format_rule(*version);
  read_multiplier(problem_yaml, {"limits", "time_multipliers", "ac_to_time_limit"},
                  rule.ac_to_time_limit);
  read_multiplier(problem_yaml, {"limits", "time_multipliers", "time_limit_to_tle"},
                  rule.time_limit_to_tle);
  // Read for dated formats alone; a legacy rule keeps the default resolution even if the file has
  // this key.
  read_multiplier(problem_yaml, {"limits", "time_resolution"}, rule.time_resolution);
  return rule;
}

time_limit_rule time_limit_rule_in(std::string_view text, const std::string& source) {
  return time_limit_rule_in(yaml_document(std::string(text), source));
}

time_limit_rule time_limit_rule_of(file_system& files, set_layout layout) {
  // Such a layout gets the default rule without any file being read.
  if (!package_row_of(layout).rule_from_problem_yaml) return dated_format_rule();
  return read_package(files, layout, package_reading::rule).rule;
}

std::string time_limit_text(double seconds) {
  char text[32];
  // Fifteen significant digits hide binary rounding: three steps of 0.1 come out as "0.3", not
  // 0.30000000000000004, and 2.0 as "2".
  std::snprintf(text, sizeof text, "%.15g", seconds);
  return text;
}

double time_limit_for(double slowest_seconds, const time_limit_rule& rule) {
  const double exact = slowest_seconds * rule.ac_to_time_limit;
  // Rounds up to a whole number of steps, and to one step at least, so the limit is not 0 even for
  // a run of 0 seconds. With factor 5 and resolution 1, 0.5 s gives 2.5 and so 3, and 0.1 s gives
  // 0.5 and so 1.
  return std::max(1.0, std::ceil(exact / rule.time_resolution)) * rule.time_resolution;
}

bool leaves_margin(double slowest_seconds, double limit, const time_limit_rule& rule) {
  // Meeting the limit exactly is enough. With factor 5, a run of 0.5 s needs 2.5 s, so a limit of
  // 3 passes and 2 does not.
  return slowest_seconds * rule.ac_to_time_limit <= limit;
}

std::string time_limit_file(set_layout layout, const time_limit_rule& rule) {
  const time_limit_place& place = package_row_of(layout).time_limit;
  // Both conditions matter: a legacy rule in a layout without a legacy file falls through to the
  // YAML file. The result is empty when the layout has neither.
  if (rule.version == "legacy" && !place.legacy_file.empty()) return place.legacy_file;
  return place.yaml_file;
}

std::string with_problem_yaml_time_limit(std::string_view text, const std::string& limit,
                                         const std::string& source) {
  return with_yaml_value(text, package_row_of(set_layout::kattis).time_limit.key, limit, source);
}

std::string with_task_yaml_time_limit(std::string_view text, const std::string& limit) {
  return with_yaml_value(text, package_row_of(set_layout::cms).time_limit.key, limit, "task.yaml");
}

void check_time_limit_can_be_written(file_system& files, set_layout layout,
                                     const time_limit_rule& rule) {
  const std::string name = time_limit_file_or_fail(layout, rule);
  // problem.yaml marks a kattis problem's root, where .timelimit goes.
  const time_limit_place& place = package_row_of(layout).time_limit;
  // read_package_file accepts a missing .timelimit, so without this test a run in the wrong folder
  // would go unnoticed.
  if (!place.legacy_file.empty() && files.kind_of(place.yaml_file) != file_kind::regular) {
    throw failure("--write-time-limit: " + place.yaml_file +
                  " is missing: run it in the problem's folder");
  }
  (void)with_time_limit(layout, name, read_package_file(files, name), "1");
  check_file_can_be_written(files, name);
}

void write_time_limit(file_system& files, set_layout layout, const time_limit_rule& rule,
                      double seconds) {
  const std::string name = time_limit_file_or_fail(layout, rule);
  // Read afresh, so changes made to the file since the check are kept.
  const std::string text = read_package_file(files, name);
  write_file_staged(files, name, with_time_limit(layout, name, text, time_limit_text(seconds)));
}

}  // namespace cubecases
