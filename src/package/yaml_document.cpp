/*
 * Builds its own tree from what yaml-cpp parses and keeps, for the keys and values, the offsets
 * where they begin in the text. The constructor parses once and fills the tree. find and scalar
 * then walk it by key, while end_of_value, written, colon_of and entry_start go back to the stored
 * text, since the marks give beginnings but no ends. The offsets fit only the text the document
 * was made from, so a string returned by with_lines_at has to be read into a new document before
 * it is searched.
 */
#include "yaml_document.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <utility>

#include "failure.h"

namespace cubecases {
namespace {

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }
bool is_line_end(char byte) { return byte == '\n' || byte == '\r'; }

// `node`, read by yaml-cpp from `text`, as a yaml_node.
yaml_node node_of(const YAML::Node& node, std::string_view text) {
  yaml_node made;
  const YAML::Mark mark = node.Mark();
  // yaml-cpp gives a node without a place the position -1, which must not be cast to a huge
  // offset.
  made.begin = mark.pos >= 0 ? static_cast<std::size_t>(mark.pos) : std::string::npos;
  made.line = mark.line >= 0 ? static_cast<std::size_t>(mark.line) : 0;
  made.flow = node.Style() == YAML::EmitterStyle::Flow;
  switch (node.Type()) {
    case YAML::NodeType::Scalar:
      made.type = yaml_node::kind::scalar;
      made.scalar = node.Scalar();
      break;
    case YAML::NodeType::Map:
      made.type = yaml_node::kind::mapping;
      for (auto it = node.begin(); it != node.end(); ++it) {
        yaml_entry entry;
        const YAML::Mark key_mark = it->first.Mark();
        // A key that is itself a collection stays in the list under an empty name, so the entries
        // keep the file's order.
        entry.key = it->first.IsScalar() ? it->first.Scalar() : std::string();
        entry.key_begin = static_cast<std::size_t>(std::max(key_mark.pos, 0));
        entry.key_line = static_cast<std::size_t>(std::max(key_mark.line, 0));
        entry.value = node_of(it->second, text);
        // An empty value's mark is that of the token after it.
        if (entry.value.type == yaml_node::kind::null && entry.value.line != entry.key_line) {
          // The next token can itself start like a null: with "a:" above "nullable: 1", the call
          // for a's value sees "null" and keeps the place. The value's line (1) differs from the
          // key's (0), so the place is dropped here.
          entry.value.begin = std::string::npos;
        }
        made.entries.push_back(std::move(entry));
      }
      break;
    case YAML::NodeType::Sequence:
      made.type = yaml_node::kind::sequence;
      for (const YAML::Node& item : node) made.items.push_back(node_of(item, text));
      break;
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined: {
      // A null written as "~" or "null" has a place; an empty value has
      // none (yaml-cpp marks it where the next token is).
      made.type = yaml_node::kind::null;
      // npos fails this comparison too, so substr is never given a position past the end, where it
      // would throw.
      const std::string_view rest = made.begin < text.size() ? text.substr(made.begin) : "";
      const bool written_out = rest.substr(0, 1) == "~" || rest.substr(0, 4) == "null" ||
                               rest.substr(0, 4) == "Null" || rest.substr(0, 4) == "NULL";
      if (!written_out) made.begin = std::string::npos;
      break;
    }
  }
  return made;
}

// Where the quoted scalar that begins at `begin` of `text` ends.
std::size_t end_of_quoted(std::string_view text, std::size_t begin) {
  // `begin` must be on the opening quote. In double quotes a backslash hides the byte after it; in
  // single quotes a doubled quote stands for one. So 'it''s' at 0 passes over the pair at 3 and 4
  // and ends at 7. A quote that never closes ends at the text's size.
  const char quote = text[begin];
  for (std::size_t at = begin + 1; at < text.size(); ++at) {
    if (quote == '"' && text[at] == '\\') {
      ++at;
    } else if (text[at] == quote) {
      if (quote == '\'' && at + 1 < text.size() && text[at + 1] == '\'') {
        ++at;
      } else {
        return at + 1;
      }
    }
  }
  return text.size();
}

// Where the flow collection that begins at `begin` of `text` ends.
std::size_t end_of_collection(std::string_view text, std::size_t begin) {
  // Both kinds of bracket share one count. In "{a: [1, 2]}" it goes 1, 2, back to 1 at the "]" and
  // to 0 at the "}", giving 11.
  int depth = 0;
  for (std::size_t at = begin; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"' || c == '\'') {
      // Brackets inside quotes must not count, so the whole quoted scalar is skipped; the -1 makes
      // up for the loop's own ++at.
      at = end_of_quoted(text, at) - 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return at + 1;
    }
  }
  return text.size();
}

}  // namespace

// The first of several equal keys wins. The pointer leads into `entries` and holds only while that
// vector is unchanged.
const yaml_entry* yaml_node::entry(std::string_view key) const {
  for (const yaml_entry& each : entries) {
    if (each.key == key) return &each;
  }
  return nullptr;
}

yaml_document::yaml_document(std::string text, std::string source)
    : text_(std::move(text)), source_(std::move(source)) {
  try {
    // Reads the member text_, because the parameter has already been moved from.
    root_ = node_of(YAML::Load(text_), text_);
  } catch (const YAML::Exception& error) {
    // yaml-cpp counts lines and columns from 0, the message from 1.
    throw failure(source_ + ": line " + std::to_string(error.mark.line + 1) + ", column " +
                  std::to_string(error.mark.column + 1) + ": " + error.msg);
  }
}

// An empty path gives the root itself. A missing key, or a step through something that is no
// mapping, gives nullptr. The result points into root_, so it must not outlive the document.
const yaml_node* yaml_document::find(std::initializer_list<std::string_view> path) const {
  const yaml_node* node = &root_;
  for (const std::string_view key : path) {
    const yaml_entry* found = node->is_mapping() ? node->entry(key) : nullptr;
    if (!found) return nullptr;
    node = &found->value;
  }
  return node;
}

std::optional<std::string> yaml_document::scalar(
    std::initializer_list<std::string_view> path) const {
  const yaml_node* node = find(path);
  if (!node || node->type != yaml_node::kind::scalar) return std::nullopt;
  return node->scalar;
}

std::size_t yaml_document::end_of_value(std::size_t begin, bool in_flow) const {
  const std::string_view text = text_;
  // npos, the place of a null without text, also ends here instead of indexing past the text.
  if (begin >= text.size()) return text.size();
  if (text[begin] == '"' || text[begin] == '\'') return end_of_quoted(text, begin);
  if (text[begin] == '{' || text[begin] == '[') return end_of_collection(text, begin);
  std::size_t end = begin;
  while (end < text.size() && !is_line_end(text[end])) {
    // A '#' starts a comment only after a blank, so "a#b" is one value. For "time_limit: 2  # s"
    // with `begin` 12, the scan stops at 15 and dropping the blanks gives 13.
    if (text[end] == '#' && end > begin && is_blank(text[end - 1])) break;
    if (in_flow && (text[end] == ',' || text[end] == '}' || text[end] == ']')) break;
    ++end;
  }
  while (end > begin && is_blank(text[end - 1])) --end;
  return end;
}

std::string_view yaml_document::written(const yaml_node& node, bool in_flow) const {
  const bool block = (node.is_mapping() || node.type == yaml_node::kind::sequence) && !node.flow;
  // A block collection has no closing mark to scan for, and substr would throw on npos. What is
  // returned otherwise is a view into text_, valid only as long as the document.
  if (node.begin == std::string::npos || block) return {};
  return std::string_view(text_).substr(node.begin, end_of_value(node.begin, in_flow) - node.begin);
}

std::size_t yaml_document::colon_of(const yaml_entry& entry, bool in_flow) const {
  const std::string_view text = text_;
  std::size_t at = entry.key_begin;
  if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
    at = end_of_quoted(text, at);
  } else {
    while (at < text.size() && !is_line_end(text[at])) {
      const char next = at + 1 < text.size() ? text[at + 1] : '\n';
      // In block style a colon ends the key only before a blank or a line end: "a:b: 1" gives 3,
      // not 1. The '\n' assumed past the last byte lets a key that ends the file count as well.
      if (text[at] == ':' && (is_blank(next) || is_line_end(next) || in_flow)) return at;
      ++at;
    }
  }
  while (at < text.size() && is_blank(text[at])) ++at;
  // npos means that no colon was found, so the caller has to check before using the result as an
  // offset.
  return at < text.size() && text[at] == ':' ? at : std::string::npos;
}

std::size_t yaml_document::line_start(std::size_t line) const {
  std::size_t at = 0;
  for (std::size_t each = 0; each < line; ++each) {
    const std::size_t feed = text_.find('\n', at);
    if (feed == std::string::npos) return text_.size();
    at = feed + 1;
  }
  return at;
}

std::size_t yaml_document::entry_start(const yaml_node& mapping, std::size_t at) const {
  const yaml_entry& entry = mapping.entries[at];
  if (mapping.flow) return entry.key_begin;
  std::size_t start = line_start(entry.key_line);
  // This compares addresses, so `mapping` must be the document's own root, not a copy; with a
  // copy, the file's opening comments would count as the first entry's.
  if (at == 0 && &mapping == &root_) return start;
  // The comment lines right above the key, up to a blank line or content.
  while (start > 0) {
    const std::size_t feed = start - 1;  // the end of the line above
    // With feed at 0, feed - 1 would wrap round to npos and rfind would search the whole text
    // instead of stopping.
    const std::size_t previous = feed == 0 ? std::string::npos : text_.rfind('\n', feed - 1);
    const std::size_t begin = previous == std::string::npos ? 0 : previous + 1;
    std::size_t first = begin;
    while (first < feed && is_blank(text_[first])) ++first;
    // A blank line or content ends the climb. In "a: 1\n# note\nb: 2\n" the entry b starts at 12,
    // takes in the comment at 5 and stops at "a: 1", giving 5.
    if (first >= feed || text_[first] != '#') break;
    start = begin;
  }
  return start;
}

std::string yaml_document::line_end() const {
  const std::size_t feed = text_.find('\n');
  return feed != std::string::npos && feed > 0 && text_[feed - 1] == '\r' ? "\r\n" : "\n";
}

std::string with_lines_at(std::string_view text, std::size_t at, const std::string& added,
                          const std::string& end) {
  std::string joined(text.substr(0, at));
  // Without this the added lines would run on from an unfinished last line. An empty text needs no
  // line end first.
  if (at == text.size() && !joined.empty() && joined.back() != '\n') joined += end;
  joined += added;
  joined += text.substr(at);
  return joined;
}

}  // namespace cubecases
