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
#include "yaml_lines.h"

namespace cubecases {
namespace {

// The most of a package file that is read: far more than a problem.yaml
// or task.yaml holds.
constexpr std::size_t kPackageFileBytes = std::size_t{1} << 20;

// The number above 0 at `path`, when it is there.
void read_multiplier(const std::vector<yaml_line>& lines,
                     std::initializer_list<std::string_view> path, const std::string& source,
                     double& value) {
  const std::optional<std::string> text = yaml_value(lines, path);
  if (!text) return;
  char* end = nullptr;
  const double read = std::strtod(text->c_str(), &end);
  if (text->empty() || end != text->c_str() + text->size() || !std::isfinite(read) ||
      read <= 0) {
    std::string name;
    for (const std::string_view key : path) name += (name.empty() ? "" : ".") + std::string(key);
    throw failure(source + ": " + name + ": \"" + *text + "\" is not a number above 0");
  }
  value = read;
}

// The line end of the file's first line, for the lines added to it.
std::string line_end_of(const std::vector<yaml_line>& lines) {
  return !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
}

// `lines` joined back, line `at` with its value replaced by `value`.
std::string with_value(const std::vector<yaml_line>& lines, std::size_t at,
                       const std::string& value) {
  std::string text;
  for (std::size_t each = 0; each < lines.size(); ++each) {
    const yaml_line& line = lines[each];
    if (each == at) {
      text += std::string(line.text.substr(0, line.colon + 1)) + " " + value;
      text += line.text.substr(line.value_end);
    } else {
      text += line.text;
    }
    text += line.end;
  }
  return text;
}

// `lines` joined back with `added` (a line without its end) after line
// `after`, or at the end when `after` is lines.size().
std::string with_line(const std::vector<yaml_line>& lines, std::size_t after,
                      const std::string& added) {
  const std::string end = line_end_of(lines);
  std::string text;
  for (std::size_t each = 0; each < lines.size(); ++each) {
    const bool last = each + 1 == lines.size();
    const bool followed = each == after || (last && after >= lines.size());
    text += lines[each].text;
    // A last line without its end gets one when a line comes after it.
    text += followed && lines[each].end.empty() ? std::string_view(end) : lines[each].end;
    if (each == after) text += added + end;
  }
  if (after >= lines.size()) text += added + end;
  return text;
}

// The index of the top-level line of `key`, or lines.size().
std::size_t top_level_line(const std::vector<yaml_line>& lines, std::string_view key) {
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (lines[at].content && lines[at].indent == 0 && lines[at].key == key) return at;
  }
  return lines.size();
}

// The package file `name` in the current directory, whole; "" for a
// .timelimit that is not there yet.
std::string read_package_file(file_system& files, const std::string& name) {
  const file_kind kind = files.kind_of(name);
  if (kind == file_kind::missing && name == kTimeLimitFile) return "";
  if (kind != file_kind::regular) throw failure("--write-time-limit: " + name + " is missing");
  std::string reason;
  const std::string text = read_file_start(files, name, kPackageFileBytes, reason);
  if (!reason.empty()) throw failure("cannot read " + name + ": " + reason);
  if (text.size() == kPackageFileBytes) throw failure(name + ": larger than 1 MB");
  return text;
}

// `text` of the package file `name` with the time limit `limit`.
std::string with_time_limit(const std::string& name, std::string_view text,
                            const std::string& limit) {
  if (name == kTimeLimitFile) return limit + "\n";
  if (name == "problem.yaml") return with_problem_yaml_time_limit(text, limit, name);
  return with_task_yaml_time_limit(text, limit);
}

// The package file that holds the time limit; throws `failure` for a
// layout that has none.
std::string time_limit_file_or_fail(set_layout layout, const time_limit_rule& rule) {
  const std::string name = time_limit_file(layout, rule);
  if (name.empty()) {
    throw failure(std::string("--write-time-limit: a set in the ") + layout_name(layout) +
                  " layout has no file for its time limit (kattis: problem.yaml or " +
                  kTimeLimitFile + ", cms: task.yaml)");
  }
  return name;
}

}  // namespace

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

time_limit_rule time_limit_rule_in(std::string_view text, const std::string& source) {
  const std::vector<yaml_line> lines = yaml_lines(text);
  const std::optional<std::string> version = yaml_value(lines, {"problem_format_version"});
  if (!version || *version == "legacy") {
    time_limit_rule rule = legacy_format_rule();
    read_multiplier(lines, {"limits", "time_multiplier"}, source, rule.ac_to_time_limit);
    read_multiplier(lines, {"limits", "time_safety_margin"}, source, rule.time_limit_to_tle);
    return rule;
  }
  time_limit_rule rule = dated_format_rule(*version);
  read_multiplier(lines, {"limits", "time_multipliers", "ac_to_time_limit"}, source,
                  rule.ac_to_time_limit);
  read_multiplier(lines, {"limits", "time_multipliers", "time_limit_to_tle"}, source,
                  rule.time_limit_to_tle);
  read_multiplier(lines, {"limits", "time_resolution"}, source, rule.time_resolution);
  return rule;
}

time_limit_rule time_limit_rule_of(file_system& files, set_layout layout) {
  if (layout != set_layout::kattis) return dated_format_rule();
  if (files.kind_of("problem.yaml") == file_kind::missing) return legacy_format_rule();
  std::string reason;
  const std::string text = read_file_start(files, "problem.yaml", kPackageFileBytes, reason);
  if (!reason.empty()) throw failure("cannot read problem.yaml: " + reason);
  return time_limit_rule_in(text, "problem.yaml");
}

std::string time_limit_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", seconds);
  return text;
}

double time_limit_for(double slowest_seconds, const time_limit_rule& rule) {
  const double exact = slowest_seconds * rule.ac_to_time_limit;
  return std::max(1.0, std::ceil(exact / rule.time_resolution)) * rule.time_resolution;
}

bool leaves_margin(double slowest_seconds, double limit, const time_limit_rule& rule) {
  return slowest_seconds * rule.ac_to_time_limit <= limit;
}

std::string time_limit_file(set_layout layout, const time_limit_rule& rule) {
  switch (layout) {
    case set_layout::kattis: return rule.version == "legacy" ? kTimeLimitFile : "problem.yaml";
    case set_layout::cms: return "task.yaml";
    case set_layout::dot:
    case set_layout::polygon: break;
  }
  return "";
}

std::string with_problem_yaml_time_limit(std::string_view text, const std::string& limit,
                                         const std::string& source) {
  const std::vector<yaml_line> lines = yaml_lines(text);
  const std::size_t limits = top_level_line(lines, "limits");
  if (limits == lines.size()) {
    const std::string block = "limits:" + line_end_of(lines) + "  time_limit: " + limit;
    return with_line(lines, lines.size(), block);
  }
  if (!lines[limits].value().empty()) {
    throw failure(source + ": limits: is not a block of keys (\"" +
                  std::string(lines[limits].value()) + "\"); set its time_limit by hand");
  }
  int indent = 0;
  for (std::size_t at = limits + 1; at < lines.size() && indent == 0; ++at) {
    if (!lines[at].content) continue;
    if (lines[at].indent == 0) break;
    indent = lines[at].indent;
  }
  if (indent == 0) indent = 2;
  for (std::size_t at = limits + 1; at < lines.size(); ++at) {
    if (!lines[at].content) continue;
    if (lines[at].indent == 0) break;
    if (lines[at].indent == indent && lines[at].key == "time_limit") {
      return with_value(lines, at, limit);
    }
  }
  return with_line(lines, limits, std::string(static_cast<std::size_t>(indent), ' ') +
                                      "time_limit: " + limit);
}

std::string with_task_yaml_time_limit(std::string_view text, const std::string& limit) {
  const std::vector<yaml_line> lines = yaml_lines(text);
  const std::size_t at = top_level_line(lines, "time_limit");
  if (at < lines.size()) return with_value(lines, at, limit);
  return with_line(lines, lines.size(), "time_limit: " + limit);
}

void check_time_limit_can_be_written(file_system& files, set_layout layout,
                                     const time_limit_rule& rule) {
  const std::string name = time_limit_file_or_fail(layout, rule);
  // problem.yaml marks a kattis problem's root, where .timelimit goes.
  if (layout == set_layout::kattis && files.kind_of("problem.yaml") != file_kind::regular) {
    throw failure("--write-time-limit: problem.yaml is missing: run it in the problem's folder");
  }
  (void)with_time_limit(name, read_package_file(files, name), "1");
  check_file_can_be_written(files, name);
}

void write_time_limit(file_system& files, set_layout layout, const time_limit_rule& rule,
                      double seconds) {
  const std::string name = time_limit_file_or_fail(layout, rule);
  const std::string text = read_package_file(files, name);
  write_file_staged(files, name, with_time_limit(name, text, time_limit_text(seconds)));
}

}  // namespace cubecases
