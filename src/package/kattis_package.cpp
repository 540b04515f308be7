#include "kattis_package.h"

#include "time_limit_rule.h"
#include "validator_source.h"

namespace cubecases {
namespace {

// `text` with the characters TeX treats specially written as themselves.
std::string tex_escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\textbackslash{}"; break;
      case '~': escaped += "\\textasciitilde{}"; break;
      case '^': escaped += "\\textasciicircum{}"; break;
      case '{':
      case '}':
      case '$':
      case '&':
      case '#':
      case '_':
      case '%':
        escaped += '\\';
        escaped += c;
        break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The Kattis package format's first version (no problem_format_version),
// which DOMjudge imports too: its time limit is found by the judge from
// the accepted programs; one that is fixed goes to .timelimit.
std::string problem_yaml(const manifest& header) {
  std::string text = "# Written by cubecases from the problem's plan.  Add the license\n"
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
         std::to_string(points_of(header.groups)) +
         "\ngrader_flags: " + (secret ? "first_error accept_if_any_accepted" : "ignore_sample") +
         "\n";
}

}  // namespace

std::string kattis_statement_tex(const manifest& header) {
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

std::vector<package_file> kattis_package_files(const manifest& header) {
  std::vector<package_file> written;
  written.push_back({"problem.yaml", problem_yaml(header), false, true});
  if (header.time_limit_seconds > 0) {
    written.push_back({kTimeLimitFile, time_limit_text(header.time_limit_seconds) + "\n", false});
  }
  if (is_scoring(header)) {
    written.push_back({"data/testdata.yaml", scoring_yaml(header, false), false});
    written.push_back({"data/secret/testdata.yaml", scoring_yaml(header, true), false});
  }
  for (const case_group& group : header.groups) {
    written.push_back({group.directory + "/testdata.yaml", testdata_yaml(header, group), false});
  }
  written.push_back({"input_validators/cubecases/validator.cpp", input_validator_source(), false});
  written.push_back({"problem_statement/problem.en.tex", kattis_statement_tex(header), true});
  return written;
}

}  // namespace cubecases
