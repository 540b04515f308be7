// A line of words, as a command's or a flag list's words are given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cubecases {

// The words of `text`, split at spaces and tabs; quotes are not read.
inline std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = text.find_first_not_of(" \t");
  while (at != std::string_view::npos) {
    const std::size_t end = text.find_first_of(" \t", at);
    words.emplace_back(text.substr(at, end - at));
    at = end == std::string_view::npos ? end : text.find_first_not_of(" \t", end);
  }
  return words;
}

}  // namespace cubecases
