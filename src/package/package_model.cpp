/*
 * Reads a problem's package from the current directory into a package_model, and edits YAML text
 * while keeping what it need not change. read_package loads the top documents first, because the
 * time limit rule, and through it the file that holds the limit, depends on them; a whole reading
 * then adds the limit, gen/GEN and the case folders. merged_yaml and with_yaml_value cut and join
 * text at the byte positions of parsed documents and return the result without writing a file. A
 * missing file is no error, but one that cannot be read throws failure.
 */
#include "package_model.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "case_file_reader.h"
#include "failure.h"
#include "package_layout.h"

namespace cubecases {
namespace {

// The file `name` in the current directory, whole, or nothing when it is
// missing.
std::optional<std::string> read_package_text(file_system& files, const std::string& name) {
  const file_kind kind = files.kind_of(name);
  // Absence is an ordinary answer the callers test for; a directory or other special file of that
  // name is an error.
  if (kind == file_kind::missing) return std::nullopt;
  if (kind != file_kind::regular) throw failure(name + ": not a regular file");
  std::string reason;
  std::string text = read_file_start(files, name, kPackageFileBytes, reason);
  if (!reason.empty()) throw failure("cannot read " + name + ": " + reason);
  // A text that fills the limit may have been cut off there, so a file of exactly
  // kPackageFileBytes is refused as well.
  if (text.size() == kPackageFileBytes) throw failure(name + ": larger than 1 MB");
  return text;
}

// The number `text` spells whole, or nothing.
std::optional<double> number_in(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double read = std::strtod(text->c_str(), &end);
  // The number must reach the end of the text: "2.5" gives 2.5, but "2.5 s" gives nothing.
  if (end != text->c_str() + text->size()) return std::nullopt;
  return read;
}

// gen/GEN's groups: a "# ST: points" line opens one, each "n m" line is a
// case of the group open (of a group of 0 points before the first).
std::vector<gen_group> gen_groups_in(const std::string& text) {
  std::vector<gen_group> groups;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    begin = end + 1;
    // Tested before the comment lines are skipped, since this line starts with '#' too. "# ST: 40"
    // opens a group of 40 points; with no number after the colon atoi gives 0.
    if (line.rfind("# ST:", 0) == 0) {
      groups.push_back({std::atoi(line.c_str() + 5), {}});
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    char* after = nullptr;
    const long long n = std::strtoll(line.c_str(), &after, 10);
    // Reads on from where n stopped, so "5 3" gives 5 and 3; a line with n alone gets m = 0.
    const long long m = std::strtoll(after, nullptr, 10);
    if (groups.empty()) groups.push_back({0, {}});
    groups.back().cases.emplace_back(n, m);
  }
  return groups;
}

// Every folder under `folder` (itself first), depth first, sorted.
void visit_folders(file_system& files, const std::string& folder,
                   const std::function<void(const std::string&, const std::string&)>& visit) {
  std::vector<std::string> names;
  const os_result listed = files.list_directory(folder, names);
  if (!listed.ok()) throw failure("cannot list " + folder + ": " + listed.reason());
  std::sort(names.begin(), names.end());
  // A folder's own names all go to `visit` before any subfolder is entered. Files and directories
  // are passed alike, so `visit` has to tell them apart. The sort makes the order independent of
  // how the system lists them.
  for (const std::string& name : names) visit(folder, name);
  for (const std::string& name : names) {
    const std::string inside = folder + "/" + name;
    if (files.kind_of(inside) == file_kind::directory) visit_folders(files, inside, visit);
  }
}

// The words of the sequence of scalars `node` joined by spaces; empty when
// it is no sequence.
std::string joined_words(const yaml_node* node) {
  std::string words;
  if (!node || node->type != yaml_node::kind::sequence) return words;
  for (const yaml_node& item : node->items) words += (words.empty() ? "" : " ") + item.scalar;
  return words;
}

// The grading keys of the group file `document` of `folder`.
package_group group_of(const std::string& folder, const yaml_document& document) {
  // A missing key becomes an empty string, so a group does not tell an absent key from an empty
  // one.
  const auto key = [&](std::string_view name) { return document.scalar({name}).value_or(""); };
  std::string flags = key("input_validator_flags");
  // The 2025-09 list is brought to the form of the older flags: ["n_min=1", "n_max=10"] becomes
  // "n_min=1 n_max=10", and readers of the model need only one form.
  if (flags.empty()) flags = joined_words(document.find({"input_validator_args"}));
  return {
      folder, key("on_reject"),    key("range"),     key("accept_score"),     key("grader_flags"),
      flags,  key("reject_score"), key("max_score"), key("score_aggregation")};
}

// Reads the case files and the testdata.yaml of every folder of the
// package's cases into `model`.
void read_case_folders(file_system& files, const layout_row& row, package_model& model) {
  std::vector<std::string> roots = row.folders;
  const package_row& package = package_row_of(row.layout);
  // Starting at data itself also reaches the group files that lie directly in data and
  // data/secret.
  if (package.folders == group_folders::kattis_data) roots = {"data"};
  for (const std::string& root : roots) {
    if (files.kind_of(root) != file_kind::directory) continue;
    visit_folders(files, root, [&](const std::string& folder, const std::string& name) {
      const std::string path = folder + "/" + name;
      if (name == package.group_file) {
        if (std::optional<yaml_document> read = read_yaml_file(files, path)) {
          // Must come before the next line, which moves the document away.
          model.groups.push_back(group_of(folder, *read));
          model.documents.push_back(std::move(*read));
        }
      } else if (files.kind_of(path) == file_kind::regular) {
        model.case_files.push_back(path);
      }
    });
  }
  // The walk puts a folder's files before those of its subfolders, so the whole paths are sorted
  // once more at the end.
  std::sort(model.case_files.begin(), model.case_files.end());
}

// The text of a key as `document` writes it, up to its ':'.
std::string_view key_written(const yaml_document& document, const yaml_entry& entry, bool flow) {
  // Takes the key as it is spelled in the source, with any quotes, rather than the parsed key.
  // When no colon is found, the length of the parsed key is used.
  const std::size_t colon = document.colon_of(entry, flow);
  std::string_view key = std::string_view(document.text()).substr(entry.key_begin);
  key = key.substr(0, colon == std::string::npos ? entry.key.size() : colon - entry.key_begin);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return key;
}

// The text of entry `at` of `mapping` in `document`, whole lines up to
// `mapping_end`; an entry of a flow mapping written as a line of its own
// at `indent`.
std::string entry_text(const yaml_document& document, const yaml_node& mapping, std::size_t at,
                       std::size_t mapping_end, const std::string& indent) {
  const yaml_entry& entry = mapping.entries[at];
  // Entries of a flow mapping share lines, so each is rebuilt: from {a: 1, b: 2} the second
  // becomes the line "b: 2" at `indent`.
  if (mapping.flow) {
    return indent + std::string(key_written(document, entry, true)) + ": " +
           std::string(document.written(entry.value, true)) + document.line_end();
  }
  // A block entry runs to the start of the next one, so text between two entries is copied along
  // and not lost.
  const std::size_t begin = document.entry_start(mapping, at);
  const std::size_t end =
      at + 1 < mapping.entries.size() ? document.entry_start(mapping, at + 1) : mapping_end;
  std::string text = document.text().substr(begin, end - begin);
  // The last line of a file may lack its line break; without one the next entry appended would run
  // on in the same line.
  if (!text.empty() && text.back() != '\n') text += document.line_end();
  return text;
}

// The position of `key`, or the number of entries when it is absent, which callers must check
// before they index.
std::size_t index_of(const yaml_node& mapping, std::string_view key) {
  for (std::size_t at = 0; at < mapping.entries.size(); ++at) {
    if (mapping.entries[at].key == key) return at;
  }
  return mapping.entries.size();
}

// The column of the keys of the block mapping `mapping`.
std::string indent_of(const yaml_document& document, const yaml_node& mapping) {
  if (mapping.entries.empty() || mapping.flow) return "  ";
  const yaml_entry& first = mapping.entries.front();
  // Counts from the start of the key's line: a key four bytes into it gives four spaces.
  return std::string(first.key_begin - document.line_start(first.key_line), ' ');
}

// The lines that give `path` (from `from` on) the value `value`, the
// first at `indent`, each deeper one two spaces more.
std::string block_lines(const std::vector<std::string>& path, std::size_t from, std::string indent,
                        const std::string& value, const std::string& end) {
  std::string lines;
  // For {"limits", "time_limit"} from 0 with the value 2 and no indent this writes "limits:" and
  // then "  time_limit: 2"; only the last key gets the value.
  for (std::size_t at = from; at < path.size(); ++at, indent += "  ") {
    lines += indent + path[at] + ":" + (at + 1 == path.size() ? " " + value : "") + end;
  }
  return lines;
}

}  // namespace

// The pointer leads into `documents`, so do not hold it while documents are added.
const yaml_document* package_model::document(std::string_view file) const {
  for (const yaml_document& each : documents) {
    if (each.source() == file) return &each;
  }
  return nullptr;
}

std::optional<yaml_document> read_yaml_file(file_system& files, const std::string& name) {
  std::optional<std::string> text = read_package_text(files, name);
  if (!text) return std::nullopt;
  // The name becomes the document's source, by which package_model::document finds it again.
  return yaml_document(std::move(*text), name);
}

package_model read_package(file_system& files, set_layout layout, package_reading reading) {
  package_model model;
  model.layout = layout;
  const package_row& row = package_row_of(layout);
  model.rule = dated_format_rule();
  // The rule that stands when problem.yaml is missing; once it is read, its own rule replaces this
  // one.
  if (row.rule_from_problem_yaml) model.rule = legacy_format_rule();
  const bool whole = reading == package_reading::whole;
  for (const char* name : {"problem.yaml", "task.yaml"}) {
    // A reading that is not whole needs problem.yaml alone and returns before the limit and the
    // cases are read.
    if (!whole && std::string_view(name) != "problem.yaml") continue;
    if (std::optional<yaml_document> read = read_yaml_file(files, name)) {
      model.documents.push_back(std::move(*read));
    }
  }
  if (const yaml_document* problem = model.document("problem.yaml")) {
    model.type = problem->scalar({"type"}).value_or("pass-fail");
    model.name = problem->scalar({"name"}).value_or("");
    if (row.rule_from_problem_yaml) model.rule = time_limit_rule_in(*problem);
    if (const std::optional<double> memory = number_in(problem->scalar({"limits", "memory"}))) {
      model.memory_limit_mb = static_cast<long long>(*memory);
    }
  }
  if (const yaml_document* task = model.document("task.yaml")) {
    // A title in task.yaml takes precedence over a name already read from problem.yaml.
    model.name = task->scalar({"title"}).value_or(model.name);
    if (const std::optional<double> memory = number_in(task->scalar({"memory_limit"}))) {
      model.memory_limit_mb = static_cast<long long>(*memory);
    }
  }
  if (!whole) return model;
  // Needs the final rule, as the rule helps decide which file holds the limit.
  const std::string limit_file = time_limit_file(layout, model.rule);
  // A layout without a legacy file has an empty name here, which must not count as a match.
  if (limit_file == row.time_limit.legacy_file && !limit_file.empty()) {
    // number_in accepts no trailing characters, so the line ends come off first: "2" with a line
    // break reads as 2.
    if (std::optional<std::string> text = read_package_text(files, limit_file)) {
      while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
      model.time_limit_seconds = number_in(text);
    }
  } else if (const yaml_document* holder = model.document(limit_file)) {
    // A key has one part, as in task.yaml, or two, as in problem.yaml; a row with a longer key
    // would need more here.
    const std::vector<std::string>& key = row.time_limit.key;
    model.time_limit_seconds =
        number_in(key.size() == 1 ? holder->scalar({key[0]}) : holder->scalar({key[0], key[1]}));
  }
  if (std::optional<std::string> gen = read_package_text(files, "gen/GEN")) {
    model.gen = gen_groups_in(*gen);
  }
  read_case_folders(files, row_of(layout), model);
  return model;
}

// Our entries come first, in our order, each with our text unless its key is in `theirs_win` and
// on disk; the entries only the disk has follow. With our name: A and limits: {memory} in block
// form, and a disk file with name: B, a license: and a time_limit under limits:, the result has
// name: A, both limits and the license.
std::string merged_yaml(const yaml_document& ours, const yaml_document& theirs,
                        const std::vector<std::string>& theirs_win) {
  const yaml_node& mine = ours.root();
  const yaml_node& kept = theirs.root();
  // Without two mappings, or with ours in flow form, there are no entries to join line by line,
  // and our text is returned as it is.
  if (!mine.is_mapping() || mine.flow || !kept.is_mapping()) return ours.text();
  const std::size_t our_end = ours.text().size();
  const std::size_t their_end = theirs.text().size();
  // What stands above our first entry, such as the heading comment, comes from our text.
  std::string text = ours.text().substr(0, ours.entry_start(mine, 0));
  for (std::size_t at = 0; at < mine.entries.size(); ++at) {
    const yaml_entry& entry = mine.entries[at];
    const std::size_t on_disk = index_of(kept, entry.key);
    const bool disk_has = on_disk < kept.entries.size();
    const bool disk_wins =
        disk_has && std::find(theirs_win.begin(), theirs_win.end(), entry.key) != theirs_win.end();
    text += disk_wins ? entry_text(theirs, kept, on_disk, their_end, "")
                      : entry_text(ours, mine, at, our_end, "");
    // Only a block mapping of ours that the disk also has goes on to the inner merge. An entry
    // taken from disk is already whole, and merging goes just this one level deep.
    if (disk_wins || !disk_has || !entry.value.is_mapping() || entry.value.flow) continue;
    // A mapping both write: the entries in it only the file on disk has.
    const yaml_node& inner = kept.entries[on_disk].value;
    if (!inner.is_mapping()) continue;
    // The last inner entry ends where the disk's next outer entry starts, or at the end of its
    // text.
    const std::size_t inner_end =
        on_disk + 1 < kept.entries.size() ? theirs.entry_start(kept, on_disk + 1) : their_end;
    for (std::size_t each = 0; each < inner.entries.size(); ++each) {
      if (!entry.value.entry(inner.entries[each].key)) {
        text += entry_text(theirs, inner, each, inner_end, indent_of(ours, entry.value));
      }
    }
  }
  for (std::size_t at = 0; at < kept.entries.size(); ++at) {
    if (!mine.entry(kept.entries[at].key)) text += entry_text(theirs, kept, at, their_end, "");
  }
  return text;
}

// Follows `path` key by key. Where a key is missing, the rest of the path is inserted; at the last
// key only the value's bytes are replaced. Setting limits.time_limit to 2 in a file that has
// limits: with memory: 512 below it finds limits, misses time_limit and puts "  time_limit: 2"
// right under the limits: line.
std::string with_yaml_value(std::string_view text, const std::vector<std::string>& path,
                            const std::string& value, const std::string& source) {
  const yaml_document document{std::string(text), source};
  const std::string end = document.line_end();
  const yaml_node* mapping = &document.root();
  // A document with no content, such as an empty text, gets the whole path at its end.
  if (mapping->type == yaml_node::kind::null) {
    return with_lines_at(text, text.size(), block_lines(path, 0, "", value, end), end);
  }
  if (!mapping->is_mapping()) throw failure(source + ": not a mapping of keys");
  const yaml_entry* parent = nullptr;
  std::string name;
  for (std::size_t depth = 0; depth < path.size(); ++depth) {
    name += (name.empty() ? "" : ".") + path[depth];
    const yaml_entry* found = mapping->entry(path[depth]);
    const bool last = depth + 1 == path.size();
    if (!found) {
      // A flow mapping takes the new entry right after its '{', with a comma only if others
      // follow: {memory: 512} becomes {time_limit: 2, memory: 512}. Each deeper key opens a brace
      // of its own, closed after the value, as in limits: {time_limit: 2}.
      if (mapping->flow) {
        std::string added = path[depth] + ":";
        for (std::size_t deeper = depth + 1; deeper < path.size(); ++deeper) {
          added += " {" + path[deeper] + ":";
        }
        added += " " + value + std::string(path.size() - depth - 1, '}');
        if (!mapping->entries.empty()) added += ", ";
        std::string written(text);
        return written.insert(mapping->begin + 1, added);
      }
      // No parent means a top-level key is missing, and it goes at the end of the text.
      if (!parent) {
        return with_lines_at(text, text.size(), block_lines(path, depth, "", value, end), end);
      }
      // Directly below the parent's line the new key is sure to fall inside its mapping; it takes
      // the column of the keys already there.
      const std::size_t below = document.line_start(parent->key_line + 1);
      return with_lines_at(
          text, below, block_lines(path, depth, indent_of(document, *mapping), value, end), end);
    }
    const yaml_node& found_value = found->value;
    if (last && found_value.type != yaml_node::kind::mapping &&
        found_value.type != yaml_node::kind::sequence) {
      std::string written(text);
      // No position means the key has nothing after its colon, so there is nothing to replace and
      // the value is inserted: "time_limit:" becomes "time_limit: 2".
      if (found_value.begin == std::string::npos) {
        const std::size_t colon = document.colon_of(*found, mapping->flow);
        if (colon == std::string::npos) throw failure(source + ": " + name + ": cannot be set");
        return written.insert(colon + 1, " " + value);
      }
      const std::size_t value_end = document.end_of_value(found_value.begin, mapping->flow);
      return written.replace(found_value.begin, value_end - found_value.begin, value);
    }
    // A key on the way that is still empty becomes a mapping: the rest of the path goes below it,
    // two columns deeper than the key.
    if (!last && found_value.type == yaml_node::kind::null &&
        found_value.begin == std::string::npos) {
      const std::size_t below = document.line_start(found->key_line + 1);
      std::string indent(found->key_begin - document.line_start(found->key_line) + 2, ' ');
      return with_lines_at(text, below, block_lines(path, depth + 1, indent, value, end), end);
    }
    // What is left is a mapping or sequence where a value should go, or something other than a
    // mapping on the way. Replacing it would lose the setter's content, so it is refused.
    if (last || !found_value.is_mapping()) {
      throw failure(source + ": " + name + ": is not " + (last ? "a value" : "a mapping") + " (\"" +
                    std::string(document.written(found_value, mapping->flow)) + "\"); set its " +
                    path.back() + " by hand");
    }
    // Kept so that a key missing on the next level can be placed below this one's line.
    parent = found;
    mapping = &found_value;
  }
  // Reached only with an empty path, since the last key either returns or throws.
  return std::string(text);
}

}  // namespace cubecases
