/*
 * Turns the fields of a manifest and its groups into the words the package writers put in their
 * files. The flags are the argument list joined, so both forms give the validator the same bounds.
 */
#include "package_file.h"

#include <climits>

namespace cubecases {

std::string yaml_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // The backslash is escaped too, as it would otherwise start an escape sequence in the quoted
    // string: a\b becomes "a\\b".
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

const std::string& display_name(const manifest& header) {
  return header.title.empty() ? header.problem : header.title;
}

bool is_scoring(const manifest& header) { return points_of(header.groups) > 0; }

std::vector<std::string> validator_args_of(const case_group& group) {
  std::vector<std::string> args = {"n_min=" + std::to_string(group.n_min),
                                   "n_max=" + std::to_string(group.n_max)};
  if (group.m_min != INT_MIN) args.push_back("m_min=" + std::to_string(group.m_min));
  if (group.m_max != INT_MAX) args.push_back("m_max=" + std::to_string(group.m_max));
  return args;
}

std::string validator_flags_of(const case_group& group) {
  std::string flags;
  for (const std::string& arg : validator_args_of(group)) flags += (flags.empty() ? "" : " ") + arg;
  return flags;
}

}  // namespace cubecases
