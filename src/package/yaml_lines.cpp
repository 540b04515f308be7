/*
 * Splits text into lines with their indent, key and value, and looks up a nested key from the
 * indents alone, without a YAML parser. yaml_lines comes first and read_key fills in its lines
 * that have content; yaml_value then walks the result, keeping a stack of the mappings still open.
 * The lines hold views into the caller's text, while yaml_value returns a string of its own.
 */
#include "yaml_lines.h"

namespace cubecases {
namespace {

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }


// Where the value that starts at `begin` of `text` ends: at a comment
// ('#' after a blank) or the end of the line, trailing blanks dropped; a
// quoted value at its closing quote.
std::size_t value_end_of(std::string_view text, std::size_t begin) {
  std::size_t end = text.size();
  // A quoted value ends at its closing quote, so a '#' inside it is no comment. Without a closing
  // quote it is scanned like a plain one.
  if (begin < text.size() && (text[begin] == '"' || text[begin] == '\'')) {
    const std::size_t closing = text.find(text[begin], begin + 1);
    if (closing != std::string_view::npos) return closing + 1;
  }
  for (std::size_t at = begin; at < text.size(); ++at) {
    // A '#' right at `begin` leaves the value empty: "limits:  # none" has begin and end both at
    // 9, which lets yaml_value treat limits as a mapping.
    if (text[at] == '#' && (at == begin || is_blank(text[at - 1]))) {
      end = at;
      break;
    }
  }
  while (end > begin && is_blank(text[end - 1])) --end;
  return end;
}

// Fills in the key and value of `line`, whose text and indent are set.
void read_key(yaml_line& line) {
  const std::string_view text = line.text;
  const std::size_t start = static_cast<std::size_t>(line.indent);
  // Needs a line with content, or text[start] would be out of range. A list item gets no key; "-1:
  // x" is not one, as no blank follows the dash.
  if (text[start] == '-' && (start + 1 == text.size() || is_blank(text[start + 1]))) return;
  for (std::size_t at = start; at < text.size(); ++at) {
    // A colon inside a word is part of the key, so "a:b: 1" has the key "a:b". A line with no
    // fitting colon keeps its empty key.
    if (text[at] != ':' || (at + 1 < text.size() && !is_blank(text[at + 1]))) continue;
    std::string_view key = text.substr(start, at - start);
    while (!key.empty() && is_blank(key.back())) key.remove_suffix(1);
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') &&
        key.back() == key.front()) {
      key = key.substr(1, key.size() - 2);
    }
    line.key = key;
    line.colon = at;
    std::size_t begin = at + 1;
    while (begin < text.size() && is_blank(text[begin])) ++begin;
    line.value_begin = begin;
    line.value_end = value_end_of(text, begin);
    return;
  }
}

}  // namespace

std::vector<yaml_line> yaml_lines(std::string_view text) {
  std::vector<yaml_line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t feed = text.find('\n', begin);
    const std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
    yaml_line line;
    std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    // The test keeps an empty line from looking at the byte before it, which is outside the text
    // on the first line.
    if (end > begin && text[end - 1] == '\r') --end;
    line.text = text.substr(begin, end - begin);
    line.end = text.substr(end, next - end);
    while (static_cast<std::size_t>(line.indent) < line.text.size() &&
           line.text[static_cast<std::size_t>(line.indent)] == ' ') {
      ++line.indent;
    }
    const std::string_view rest = line.text.substr(static_cast<std::size_t>(line.indent));
    // Document markers count as no content, so they neither close a mapping nor hold a key.
    line.content = !rest.empty() && rest[0] != '#' && rest != "---" && rest != "...";
    if (line.content) read_key(line);
    lines.push_back(line);
    begin = next;
  }
  return lines;
}

std::optional<std::string> yaml_value(const std::vector<yaml_line>& lines,
                                      std::initializer_list<std::string_view> path) {
  const std::vector<std::string_view> keys(path);
  std::vector<std::pair<int, std::string_view>> open;  // the mappings the line is in
  for (const yaml_line& line : lines) {
    if (!line.content) continue;
    while (!open.empty() && open.back().first >= line.indent) open.pop_back();
    // A line without a key is skipped only after it has closed the mappings indented as far as it
    // or further.
    if (line.key.empty()) continue;
    // The open mappings must be exactly the path without its last key. For limits, time_limit, the
    // line "  time_limit: 2" matches while only limits is open. An empty path never matches, so
    // keys.back() is not reached.
    bool within = open.size() + 1 == keys.size();
    for (std::size_t at = 0; within && at < open.size(); ++at) within = open[at].second == keys[at];
    std::string_view value = line.value();
    if (within && line.key == keys.back() && !value.empty()) {
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
    // Only a key with nothing after it can hold the deeper lines below, so only such a key goes on
    // the stack.
    if (value.empty()) open.emplace_back(line.indent, line.key);
  }
  return std::nullopt;
}

}  // namespace cubecases
