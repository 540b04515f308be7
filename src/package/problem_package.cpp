#include "problem_package.h"

#include <algorithm>
#include <climits>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "failure.h"
#include "time_limit_rule.h"
#include "validator_source.h"
#include "yaml_lines.h"

namespace cubecases {
namespace {

constexpr const char* kSampleGroup = "sample";

// Whether the problem's secret cases lie in data/secret itself: no points
// and a single group besides the samples.
bool secret_is_one_folder(const problem_plan& plan) {
  int secret_groups = 0;
  for (const plan_group& group : plan.groups) secret_groups += group.name != kSampleGroup;
  return !plan.scoring && secret_groups == 1;
}

std::string folder_of(const problem_plan& plan, const plan_group& group, set_layout layout) {
  switch (layout) {
    case set_layout::kattis:
      if (group.name == kSampleGroup) return "data/sample";
      return secret_is_one_folder(plan) ? "data/secret" : "data/secret/" + group.name;
    case set_layout::cms: return "";
    case set_layout::dot:
    case set_layout::polygon: break;
  }
  return group.name;
}

// `text` with the characters TeX treats specially written as themselves.
std::string tex_escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\textbackslash{}"; break;
      case '~': escaped += "\\textasciitilde{}"; break;
      case '^': escaped += "\\textasciicircum{}"; break;
      case '{': case '}': case '$': case '&': case '#': case '_': case '%':
        escaped += '\\';
        escaped += c;
        break;
      default: escaped += c;
    }
  }
  return escaped;
}

// ---- Keeping what a setter added to a file cubecases writes ----------------

// An entry of a block-style YAML file at one indentation: its key ("" for
// the lines before the first key) and its lines, the key's own first, with
// the deeper lines, comments and blank lines that follow it.
struct yaml_entry {
  std::string_view key;
  std::vector<yaml_line> lines;
};

// The entries of `lines` at the indentation `indent` (0 for the top
// level, 2 for the entries of a block).
std::vector<yaml_entry> yaml_entries(const std::vector<yaml_line>& lines, int indent) {
  std::vector<yaml_entry> entries(1);
  for (const yaml_line& line : lines) {
    if (line.content && line.indent == indent && !line.key.empty()) {
      entries.push_back({line.key, {}});
    }
    entries.back().lines.push_back(line);
  }
  return entries;
}

const yaml_entry* entry_named(const std::vector<yaml_entry>& entries, std::string_view key) {
  for (const yaml_entry& entry : entries) {
    if (!entry.key.empty() && entry.key == key) return &entry;
  }
  return nullptr;
}

// `ours` (a file as cubecases writes it) with the entries of `theirs` (the
// file on disk) that it does not write kept after its own, at the top level
// and within the blocks both have (a license:, a uuid:, a time_limit: in
// limits:); the keys in `theirs_win` keep the value on disk.
std::string merged_yaml(const std::string& ours, const std::string& theirs,
                        const std::vector<std::string>& theirs_win) {
  const std::vector<yaml_entry> mine = yaml_entries(yaml_lines(ours), 0);
  const std::vector<yaml_entry> kept = yaml_entries(yaml_lines(theirs), 0);
  std::string text;
  const auto add = [&](const std::vector<yaml_line>& lines) {
    for (const yaml_line& line : lines) {
      text += line.text;
      text += line.end.empty() ? std::string_view("\n") : line.end;
    }
  };
  for (const yaml_entry& entry : mine) {
    const yaml_entry* on_disk = entry.key.empty() ? nullptr : entry_named(kept, entry.key);
    const bool disk_wins =
        on_disk && std::find(theirs_win.begin(), theirs_win.end(), entry.key) != theirs_win.end();
    add(disk_wins ? on_disk->lines : entry.lines);
    if (disk_wins || !on_disk || entry.lines.size() < 2) continue;
    // A block both write: the sub-entries only the file on disk has.
    const std::vector<yaml_entry> own_inner = yaml_entries(entry.lines, 2);
    for (const yaml_entry& inner : yaml_entries(on_disk->lines, 2)) {
      if (!inner.key.empty() && !entry_named(own_inner, inner.key)) add(inner.lines);
    }
  }
  for (const yaml_entry& entry : kept) {
    if (!entry.key.empty() && !entry_named(mine, entry.key)) add(entry.lines);
  }
  return text;
}

// `text` as a double-quoted YAML string.
std::string yaml_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

const std::string& display_name(const manifest& header) {
  return header.title.empty() ? header.problem : header.title;
}

bool is_scoring(const manifest& header) { return points_of(header.groups) > 0; }

// The Kattis package format's first version (no problem_format_version),
// which DOMjudge imports too: its time limit is found by the judge from
// the accepted programs; one that is fixed goes to .timelimit.
std::string problem_yaml(const manifest& header) {
  std::string text =
      "# Written by cubecases from the problem's plan.  Add the license\n"
      "# (license:, rights_owner:) and a uuid: before you publish it.\n";
  if (is_scoring(header)) text += "type: scoring\n";
  text += "name: " + yaml_quoted(display_name(header)) + "\n";
  text += "limits:\n";
  text += "  memory: " + std::to_string(header.memory_limit_mb) + "\n";
  if (is_scoring(header)) text += "grading:\n  show_test_data_groups: true\n";
  return text;
}

// A data folder's testdata.yaml: the bounds its validator checks and, in a
// scoring problem, how it scores: a group earns its points only when every
// case in it is accepted (the lowest score of its cases), the samples
// nothing, and the problem the sum of its groups.
std::string testdata_yaml(const manifest& header, const case_group& group) {
  std::string text = "# Written by cubecases from the problem's plan.\n";
  if (is_scoring(header)) {
    if (group.name == kSampleGroup) {
      text += "on_reject: continue\nrange: 0 0\naccept_score: 0\ngrader_flags: first_error\n";
    } else {
      text += "on_reject: break\naccept_score: " + std::to_string(group.points) + "\nrange: 0 " +
              std::to_string(group.points) + "\ngrader_flags: min\n";
    }
  }
  return text + "input_validator_flags: " + validator_flags_of(group) + "\n";
}

// The scoring of data/ and data/secret in a scoring problem.
std::string scoring_yaml(const manifest& header, bool secret) {
  return "# Written by cubecases from the problem's plan.\non_reject: continue\nrange: 0 " +
         std::to_string(points_of(header.groups)) + "\ngrader_flags: " +
         (secret ? "first_error accept_if_any_accepted" : "ignore_sample") + "\n";
}

std::string statement_tex(const manifest& header) {
  return "\\problemname{" + tex_escaped(display_name(header)) +
         "}\n"
         "\n"
         "% Written by cubecases as a start; the samples are shown from data/sample.\n"
         "\n"
         "Describe the problem here.\n"
         "\n"
         "\\section*{Input}\n"
         "The first line holds two integers $n$ and $m$ ($1 \\le n \\le 1009$). Each of the\n"
         "next $n$ lines describes a cube: a permutation of the integers $1$ to $6$,\n"
         "separated by single spaces.\n"
         "\n"
         "\\section*{Output}\n"
         "Output one integer: the count, modulo $1000000007$.\n";
}

// cms' task.yaml, as its Italian YAML loader reads it; the groups and
// their points are in gen/GEN.
std::string task_yaml(const manifest& header) {
  std::string text = "# Written by cubecases from the problem's plan.\n";
  text += "name: " + header.problem + "\n";
  text += "title: " + yaml_quoted(display_name(header)) + "\n";
  text += "time_limit: " +
          time_limit_text(header.time_limit_seconds > 0 ? header.time_limit_seconds : 2) + "\n";
  text += "memory_limit: " + std::to_string(header.memory_limit_mb) + "\n";
  text += "n_input: " + std::to_string(header.case_count) + "\n";
  std::string samples;
  int first = 0;
  for (const case_group& group : header.groups) {
    if (group.name == kSampleGroup) {
      for (int at = 0; at < group.case_count; ++at) {
        samples += (samples.empty() ? "" : ",") + std::to_string(first + at);
      }
    }
    first += group.case_count;
  }
  text += "public_testcases: " + yaml_quoted(samples) + "\n";
  text += "infile: \"\"\n";
  text += "outfile: \"\"\n";
  text += "token_mode: disabled\n";
  text += "primary_language: en\n";
  return text;
}

// gen/GEN: each group's cases, "n m" a line, after a "# ST: points" line.
std::string cms_gen(const manifest& header) {
  std::string text = "# Written by cubecases: the cases of each group, \"n m\" a line.\n";
  int number = 0;
  for (const case_group& group : header.groups) {
    text += "# ST: " + std::to_string(group.points) + "\n";
    for (int at = 0; at < group.case_count; ++at, ++number) {
      if (static_cast<std::size_t>(number) < header.cases.size()) {
        const manifest_case& listed = header.cases[static_cast<std::size_t>(number)];
        text += std::to_string(listed.n) + " " + std::to_string(listed.m) + "\n";
      }
    }
  }
  return text;
}

}  // namespace

planned_problem planned_problem_of(const problem_plan& plan, set_layout layout) {
  planned_problem planned;
  manifest& header = planned.header;
  header.seed = plan.seed;
  header.layout = layout;
  header.problem = plan.name;
  header.title = plan.title;
  header.memory_limit_mb = plan.memory_limit_mb;
  header.time_limit_seconds = plan.time_limit_seconds.value_or(0);
  for (const plan_group& planned_group : plan.groups) {
    case_group group;
    group.name = planned_group.name;
    group.points = planned_group.points;
    group.case_count = static_cast<int>(planned_group.cases.size());
    group.directory = folder_of(plan, planned_group, layout);
    group.n_min = planned_group.n.low;
    group.n_max = planned_group.n.high;
    group.m_min = planned_group.m ? planned_group.m->low : INT_MIN;
    group.m_max = planned_group.m ? planned_group.m->high : INT_MAX;
    for (const planned_case& listed : planned_group.cases) {
      planned.cases.push_back({listed.n, listed.m});
    }
    header.groups.push_back(std::move(group));
  }
  header.case_count = static_cast<int>(planned.cases.size());
  return planned;
}

planned_problem read_planned_problem(file_system& files, const std::string& path,
                                     set_layout layout, std::uint32_t seed_if_absent) {
  std::string reason;
  const std::string text = read_file_start(files, path, kMaxPlanBytes + 1, reason);
  if (!reason.empty()) throw failure(path + ": " + reason);
  if (text.size() > kMaxPlanBytes) {
    throw failure(path + ": larger than " + std::to_string(kMaxPlanBytes >> 20) + " MB");
  }
  planned_problem planned =
      planned_problem_of(parse_problem_plan(text, path, seed_if_absent), layout);
  const int points = points_of(planned.header.groups);
  if (layout == set_layout::cms && is_scoring(planned.header) && points != 100) {
    throw failure(path + ": the groups' points sum to " + std::to_string(points) +
                  "; cms takes a problem only when they sum to 100");
  }
  return planned;
}

std::string validator_flags_of(const case_group& group) {
  std::string flags =
      "n_min=" + std::to_string(group.n_min) + " n_max=" + std::to_string(group.n_max);
  if (group.m_min != INT_MIN) flags += " m_min=" + std::to_string(group.m_min);
  if (group.m_max != INT_MAX) flags += " m_max=" + std::to_string(group.m_max);
  return flags;
}

std::vector<package_file> package_files_of(const manifest& header) {
  std::vector<package_file> written;
  switch (header.layout) {
    case set_layout::kattis:
      written.push_back({"problem.yaml", problem_yaml(header), false, true});
      if (header.time_limit_seconds > 0) {
        written.push_back({".timelimit", time_limit_text(header.time_limit_seconds) + "\n", false});
      }
      if (is_scoring(header)) {
        written.push_back({"data/testdata.yaml", scoring_yaml(header, false), false});
        written.push_back({"data/secret/testdata.yaml", scoring_yaml(header, true), false});
      }
      for (const case_group& group : header.groups) {
        written.push_back({group.directory + "/testdata.yaml", testdata_yaml(header, group), false});
      }
      written.push_back({"input_validators/cubecases/validator.cpp", input_validator_source(), false});
      written.push_back({"problem_statement/problem.en.tex", statement_tex(header), true});
      break;
    case set_layout::cms:
      written.push_back({"task.yaml", task_yaml(header), false, true,
                         header.time_limit_seconds > 0 ? std::vector<std::string>()
                                                       : std::vector<std::string>{"time_limit"}});
      if (is_scoring(header)) written.push_back({"gen/GEN", cms_gen(header), false});
      break;
    case set_layout::dot:
    case set_layout::polygon: break;
  }
  return written;
}

void write_package_files(file_system& files, const manifest& header) {
  for (const package_file& file : package_files_of(header)) {
    const std::size_t slash = file.name.rfind('/');
    if (slash != std::string::npos) {
      const std::string directory = file.name.substr(0, slash);
      if (file.only_when_missing && files.kind_of(directory) != file_kind::missing) {
        // A statement in any language is the setter's: none is added.
        std::vector<std::string> names;
        if (files.list_directory(directory, names).ok()) {
          bool has_statement = false;
          for (const std::string& name : names) has_statement |= name.rfind("problem.", 0) == 0;
          if (has_statement) continue;
        }
      }
      const os_result made = files.make_directories(directory);
      if (!made.ok()) throw failure("cannot create the directory " + directory + ": " + made.reason());
    }
    if (file.only_when_missing && files.kind_of(file.name) != file_kind::missing) continue;
    std::string text = file.text;
    if (file.keeps_other_keys && files.kind_of(file.name) == file_kind::regular) {
      std::string reason;
      const std::string on_disk = read_file_start(files, file.name, kMaxPlanBytes, reason);
      if (!reason.empty()) throw failure(file.name + ": " + reason);
      text = merged_yaml(file.text, on_disk, file.keys_kept_from_disk);
    }
    write_file_staged(files, file.name, text);
  }
}

}  // namespace cubecases
