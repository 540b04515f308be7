#include "cms_package.h"

#include "time_limit_rule.h"

namespace cubecases {
namespace {

// cms' task.yaml, as its Italian YAML loader reads it: every string
// quoted (a name 007 would read back as the number 7, no as false), the
// public cases numbered from 0 between commas, infile and outfile empty
// for standard input and output; the groups and their points are in
// gen/GEN.
std::string task_yaml(const manifest& header) {
  std::string text = "# Written by cubecases from the problem's plan.\n";
  text += "name: " + yaml_quoted(header.problem) + "\n";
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
  text += "token_mode: \"disabled\"\n";
  text += "primary_language: \"en\"\n";
  return text;
}

// gen/GEN: each group's cases, "n m" a line, after a "# ST: points" line.
// A pass-fail problem is one group of 100 points after its samples at 0:
// accepted or not as a whole, as the other judges grade it.
std::string cms_gen(const manifest& header) {
  std::string text = "# Written by cubecases: the cases of each group, \"n m\" a line.\n";
  const bool scoring = is_scoring(header);
  int number = 0;
  bool secret_opened = false;
  for (const case_group& group : header.groups) {
    const bool sample = group.name == kSampleGroup;
    if (scoring || sample) {
      text += "# ST: " + std::to_string(group.points) + "\n";
    } else if (!secret_opened) {
      text += "# ST: 100\n";
      secret_opened = true;
    }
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

std::vector<package_file> cms_package_files(const manifest& header) {
  std::vector<package_file> written;
  written.push_back({"task.yaml", task_yaml(header), false, true,
                     header.time_limit_seconds > 0 ? std::vector<std::string>()
                                                   : std::vector<std::string>{"time_limit"}});
  written.push_back({"gen/GEN", cms_gen(header), false});
  return written;
}

}  // namespace cubecases
