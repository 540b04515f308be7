// A YAML file of a package as yaml-cpp reads it, in any of YAML's forms
// (block and flow style, quoted keys, comments, CRLF line ends), with the
// place in the text where each of its entries begins, so that it can be
// written back with one value changed or one entry added and every other
// line kept word for word.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cubecases {

struct yaml_entry;

// A value of the file and where it is written.
struct yaml_node {
  enum class kind { null, scalar, mapping, sequence };
  kind type = kind::null;
  std::string scalar;  // a scalar's value, its quotes and escapes undone
  bool flow = false;   // a mapping or sequence in flow style: {a: 1}, [1, 2]
  // Where it begins in the text, and its line (0-based); a null value has
  // none of its own (begin is then npos).
  std::size_t begin = std::string::npos;
  std::size_t line = 0;
  std::vector<yaml_entry> entries;  // a mapping's, in the file's order
  std::vector<yaml_node> items;     // a sequence's

  bool is_mapping() const { return type == kind::mapping; }
  // The entry of a mapping with the key `key`, or nullptr.
  const yaml_entry* entry(std::string_view key) const;
};

struct yaml_entry {
  std::string key;
  std::size_t key_begin = 0;  // where the key (its quote, if quoted) begins
  std::size_t key_line = 0;
  yaml_node value;
};

class yaml_document {
 public:
  // Reads `text` (`source` names it in messages).  Throws `failure`
  // ("problem.yaml: line 2, column 9: end of map flow not found") when it
  // is not YAML.  An empty file, or one of comments only, has no root.
  yaml_document(std::string text, std::string source);

  const std::string& text() const { return text_; }
  const std::string& source() const { return source_; }
  // The file's root value: a null node for an empty file.
  const yaml_node& root() const { return root_; }

  // The value at `path` of nested mappings, or nullptr.
  const yaml_node* find(std::initializer_list<std::string_view> path) const;
  // The scalar at `path`, nothing when it is missing, null or no scalar.
  std::optional<std::string> scalar(std::initializer_list<std::string_view> path) const;

  // Where the text of the value that begins at `begin` ends (a scalar,
  // quoted or plain, or a whole flow collection), a comment and trailing
  // blanks left out; `in_flow` when it lies inside a flow collection.
  std::size_t end_of_value(std::size_t begin, bool in_flow) const;
  // The text of `node` as the file writes it ("3", "'x'", "{a: 1}"); empty
  // for a null value and a block collection.
  std::string_view written(const yaml_node& node, bool in_flow) const;
  // Where the ':' after the key of `entry` is.
  std::size_t colon_of(const yaml_entry& entry, bool in_flow) const;

  // The start of the line `line` (0-based), or the text's size past it.
  std::size_t line_start(std::size_t line) const;
  // Where entry `at` of `mapping` begins its lines: its key's line, or the
  // first of the comment lines right above it, which belong to it (for
  // any but a top-level mapping's first entry, whose comments above it are
  // the file's own); a flow entry where its key begins.
  std::size_t entry_start(const yaml_node& mapping, std::size_t at) const;
  // "\r\n" when the file's first line ends so, else "\n".
  std::string line_end() const;

 private:
  std::string text_;
  std::string source_;
  yaml_node root_;
};

// `text` with `added` (whole lines, each with its end) at `at`, a line end
// first put after a last line without one when `at` is the end.
std::string with_lines_at(std::string_view text, std::size_t at, const std::string& added,
                          const std::string& end);

}  // namespace cubecases
