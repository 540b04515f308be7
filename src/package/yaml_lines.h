// Block-style YAML read line by line, as far as the files of a package
// need it: keys and their values in block mappings, comments and line ends
// kept, so that a file can be written back with a line changed or added.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cubecases {

// One line of a YAML file as far as block mappings go.
struct yaml_line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\n", "\r\n", or "" for a last line without one
  int indent = 0;         // the spaces before its content
  bool content = false;   // neither blank nor only a comment
  std::string_view key;   // "limits" for "limits: ...", empty when it has none
  std::size_t colon = 0;  // where the ':' after the key is
  // Its value after the key, without the spaces around it and a comment
  // after it: text[value_begin, value_end).
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
  std::string_view value() const { return text.substr(value_begin, value_end - value_begin); }
};

// The lines of `text`, which must outlive them.  Complexity: O(size).
std::vector<yaml_line> yaml_lines(std::string_view text);

// The value at `path` of nested block mappings in `lines`, its quotes
// dropped; nothing when it is not there or is itself a mapping.
std::optional<std::string> yaml_value(const std::vector<yaml_line>& lines,
                                      std::initializer_list<std::string_view> path);

}  // namespace cubecases
