#include "kattis_2025_09_package.h"

#include <cmath>

#include "invalid_inputs.h"
#include "kattis_package.h"
#include "name_based_uuid.h"
#include "time_limit_rule.h"
#include "validator_source.h"

namespace cubecases {
namespace {

// The time_resolution a fixed limit is a whole multiple of, as the format
// requires: the largest of 1, 0.5, 0.1, 0.01 and 0.001 s that divides it
// exactly in floating point, else the limit itself.
double resolution_of(double limit) {
  for (const double step : {1.0, 0.5, 0.1, 0.01, 0.001}) {
    const double steps = limit / step;
    if (steps >= 1 && steps == std::floor(steps)) return step;
  }
  return limit;
}

// problem.yaml of the 2025-09 format: a fixed time limit is its
// limits.time_limit (with the time_resolution it is a multiple of, when
// that is not 1 s); without one the judge finds it from the accepted
// programs (x 2, a whole second, x 1.5).
std::string problem_yaml(const manifest& header) {
  std::string text = "# Written by cubecases from the problem's plan.  Add the license\n"
                     "# (license:, rights_owner:) before you publish it.\n"
                     "problem_format_version: 2025-09\n";
  if (is_scoring(header)) text += "type: scoring\n";
  text += "name: " + yaml_quoted(display_name(header)) + "\n";
  text += "uuid: " + name_based_uuid(uuid_name_of(header)) + "\n";
  text += "limits:\n";
  text += "  memory: " + std::to_string(header.memory_limit_mb) + "\n";
  if (header.time_limit_seconds > 0) {
    text += "  time_limit: " + time_limit_text(header.time_limit_seconds) + "\n";
    const double resolution = resolution_of(header.time_limit_seconds);
    if (resolution != 1) text += "  time_resolution: " + time_limit_text(resolution) + "\n";
  }
  return text;
}

// A flow sequence of double-quoted strings: ["n_min=1", "n_max=10"].
std::string yaml_list(const std::vector<std::string>& words) {
  std::string list = "[";
  for (const std::string& word : words) list += (list.size() > 1 ? ", " : "") + yaml_quoted(word);
  return list + "]";
}

// A data folder's test_group.yaml: the bounds its validator checks and,
// for a group of a scoring problem, its points, earned only when every
// case in it is accepted (pass-fail aggregation).  The samples score
// nothing and take no scoring keys.
std::string test_group_yaml(const manifest& header, const case_group& group) {
  std::string text = "# Written by cubecases from the problem's plan.\n";
  if (is_scoring(header) && group.name != kSampleGroup) {
    text += "score_aggregation: pass-fail\nmax_score: " + std::to_string(group.points) + "\n";
  }
  return text + "input_validator_args: " + yaml_list(validator_args_of(group)) + "\n";
}

// data/secret's test_group.yaml in a scoring problem: the sum of its
// groups, as much as their points.
std::string secret_yaml(const manifest& header) {
  return "# Written by cubecases from the problem's plan.\nscore_aggregation: sum\nmax_score: " +
         std::to_string(points_of(header.groups)) + "\n";
}

// data/invalid_input: each input the validator must refuse as <name>.in
// and, for one refused only for a group's bounds, <name>.yaml with the
// bounds in its input_validator_args.
void add_invalid_inputs(std::vector<package_file>& written) {
  const std::string folder = std::string(kInvalidInputFolder) + "/";
  for (const invalid_input& input : invalid_inputs()) {
    written.push_back({folder + input.name + ".in", std::string(input.bytes), false});
    if (input.arguments.empty()) continue;
    written.push_back({folder + input.name + ".yaml",
                       "# Written by cubecases: the bounds it is refused by.\n"
                       "input_validator_args: " +
                           yaml_list(input.arguments) + "\n",
                       false});
  }
}

}  // namespace

std::string uuid_name_of(const manifest& header) {
  return "cubecases:" + header.problem + ":" + std::to_string(header.seed);
}

std::vector<package_file> kattis_2025_09_package_files(const manifest& header) {
  std::vector<package_file> written;
  written.push_back({"problem.yaml", problem_yaml(header), false, true});
  if (is_scoring(header))
    written.push_back({"data/secret/test_group.yaml", secret_yaml(header), false});
  for (const case_group& group : header.groups) {
    written.push_back(
        {group.directory + "/test_group.yaml", test_group_yaml(header, group), false});
  }
  add_invalid_inputs(written);
  written.push_back({"input_validators/cubecases/validator.cpp", input_validator_source(), false});
  written.push_back({"statement/problem.en.tex", kattis_statement_tex(header), true});
  return written;
}

}  // namespace cubecases
