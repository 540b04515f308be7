// What a problem's names and limits may be, wherever they are read: a
// plan, a manifest, the command line.
#pragma once

#include <algorithm>
#include <string_view>

namespace cubecases {

// The longest time limit, in seconds (above 0), and the largest memory
// limit, in MB (1 TB), that a problem or a judging run may have.
inline constexpr double kMaxTimeLimitSeconds = 3600;
inline constexpr int kMaxMemoryLimitMb = 1 << 20;

// A problem's short name: one or more lower-case letters and digits.
inline bool is_problem_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// A group's name, which names its folder too: a lower-case letter or
// digit, then those, '_' and '-'.
inline bool is_group_name(std::string_view name) {
  return !name.empty() && is_problem_name(name.substr(0, 1)) &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
         });
}

// Whether `text` is one line of text: no control character (nor DEL).
inline bool is_one_line(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace cubecases
