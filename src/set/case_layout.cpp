/*
 * Turns case numbers into file names and file names back into case numbers, both from one table of
 * layouts. Going forward, names_of finds the folder that holds the case, subtracts the cases
 * before it, and flat_names_of puts prefix and suffix around the number. Going back, recognise
 * picks the folder, and recognise_flat parses the number and accepts it only if flat_names_of
 * spells the same name again. A change to how names are written therefore changes what is
 * recognised too.
 */
#include "case_layout.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace cubecases {
namespace {

// A number already wider than `width` is left whole, never cut: 7 at width 2 gives "07", 100 stays
// "100".
std::string padded(int number, int width) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return digits;
}

// The number spelled by all of `digits`, or -1 when they are not digits or
// name no int (an int has at most ten digits; more are refused unread).
long long number_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 10) return -1;
  long long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  // Ten digits can exceed an int but not a long long, so the range is checked once, after the
  // loop.
  return number <= INT_MAX ? number : -1;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

const std::vector<layout_row>& layout_rows() {
  // Built on the first call and never changed: each case_naming keeps a pointer to its row, so the
  // rows must not move. The values follow the field order of layout_row.
  static const std::vector<layout_row> rows = {
      {set_layout::dot, "dot", {".", ".in"}, {".", ".out"}, 1, false, true},
      {set_layout::kattis, "kattis", {"", ".in"}, {"", ".ans"}, 1, true, true},
      {set_layout::kattis_2025_09, "kattis-2025-09", {"", ".in"}, {"", ".ans"}, 1, true, true},
      {set_layout::polygon, "polygon", {"", ""}, {"", ".a"}, 1, true, true},
      {set_layout::cms,
       "cms",
       {"input/input", ".txt"},
       {"output/output", ".txt"},
       0,
       false,
       false,
       {"input", "output"}},
  };
  return rows;
}

const layout_row& row_of(set_layout layout) {
  for (const layout_row& row : layout_rows()) {
    if (row.layout == layout) return row;
  }
  // A value without a row gets the first one, dot.
  return layout_rows().front();
}

std::optional<set_layout> layout_named(std::string_view name) {
  for (const layout_row& row : layout_rows()) {
    if (name == row.name) return row.layout;
  }
  return std::nullopt;
}

const char* layout_name(set_layout layout) { return row_of(layout).name; }

const std::string& known_layout_names() {
  static const std::string names = [] {
    std::string listed;
    for (const layout_row& row : layout_rows()) {
      listed += (listed.empty() ? "" : ", ") + std::string(row.name);
    }
    return listed;
  }();
  return names;
}

int padded_width(int case_count) {
  // 99 cases give width 2, 100 give 3; a count below 1 is taken as 1.
  return std::max(2, static_cast<int>(std::to_string(std::max(case_count, 1)).size()));
}

case_naming::case_naming(set_layout layout, int case_count)
    : row_(&row_of(layout)), width_(padded_width(case_count)) {}

case_naming::case_naming(set_layout layout, std::vector<case_folder> folders)
    : row_(&row_of(layout)), width_(2), folders_(std::move(folders)) {
  int total = 0;
  for (const case_folder& folder : folders_) total += folder.case_count;
  // The total has to be summed before the folders may be cleared below, as it sets the width for
  // the whole set.
  width_ = padded_width(total);
  // With no folders left, names_of and recognise take their flat path and number across the whole
  // set.
  if (!row_->in_folders) folders_.clear();
}

// Needs at least one folder. With folders of 3 and 22 cases, case 5 gives {1, 3}: the second
// folder, number 2 within it. The last folder is not tested, so a number past the total lands
// there.
std::pair<std::size_t, int> case_naming::folder_of(int case_number) const {
  int before = 0;
  for (std::size_t at = 0; at + 1 < folders_.size(); ++at) {
    if (case_number <= before + folders_[at].case_count) return {at, before};
    before += folders_[at].case_count;
  }
  return {folders_.size() - 1, before};
}

case_file_names case_naming::names_of(int case_number) const {
  if (folders_.empty()) return flat_names_of(case_number, width_);
  const auto [at, before] = folder_of(case_number);
  const case_folder& folder = folders_[at];
  case_file_names names = flat_names_of(case_number - before, padded_width(folder.case_count));
  names.input.insert(0, folder.directory + "/");
  names.answer.insert(0, folder.directory + "/");
  return names;
}

case_file_names case_naming::flat_names_of(int case_number, int width) const {
  const layout_row& row = *row_;
  const long long number = static_cast<long long>(case_number) - 1 + row.first_number;
  const std::string digits =
      row.padded ? padded(static_cast<int>(number), width) : std::to_string(number);
  const auto named = [&](const case_file_shape& shape) {
    return std::string(shape.prefix) + digits + std::string(shape.suffix);
  };
  return {named(row.input), named(row.answer)};
}

std::vector<std::string> case_naming::directories() const {
  if (!row_->folders.empty()) return row_->folders;
  std::vector<std::string> made;
  for (const case_folder& folder : folders_) {
    std::size_t slash = 0;
    do {
      // For "data/secret/small" the rounds yield "data", "data/secret", then the whole path, since
      // substr up to npos takes everything. Parents so come before their children.
      slash = folder.directory.find('/', slash + 1);
      std::string parent = folder.directory.substr(0, slash);
      if (std::find(made.begin(), made.end(), parent) == made.end()) made.push_back(parent);
    } while (slash != std::string::npos);
  }
  return made;
}

std::vector<std::string> case_naming::case_directories() const {
  if (!row_->folders.empty()) return row_->folders;
  std::vector<std::string> listed;
  for (const case_folder& folder : folders_) listed.push_back(folder.directory);
  return listed;
}

std::optional<case_naming::recognised> case_naming::recognise(std::string_view name) const {
  if (folders_.empty()) return recognise_flat(name, width_);
  int before = 0;
  for (const case_folder& folder : folders_) {
    const std::string_view directory = folder.directory;
    const std::string_view inside = name.size() > directory.size() + 1 &&
                                            starts_with(name, directory) &&
                                            name[directory.size()] == '/'
                                        ? name.substr(directory.size() + 1)
                                        : std::string_view();
    // A name deeper inside this folder is passed on, as a later folder may be nested in this one.
    if (!inside.empty() && inside.find('/') == std::string_view::npos) {
      std::optional<recognised> found = recognise_flat(inside, padded_width(folder.case_count));
      // A number above this folder's count would otherwise be taken for a case of the next folder
      // once `before` is added.
      if (!found || found->case_number > folder.case_count) return std::nullopt;
      found->case_number += before;
      return found;
    }
    before += folder.case_count;
  }
  return std::nullopt;
}

std::optional<case_naming::recognised> case_naming::recognise_flat(std::string_view name,
                                                                   int width) const {
  // Splits `name` into prefix, number and suffix, and accepts it when the
  // number written back the way names_of writes it gives the name again.
  const auto match = [&](const case_file_shape& shape, bool is_input) -> std::optional<recognised> {
    const std::string_view prefix = shape.prefix;
    const std::string_view suffix = shape.suffix;
    // Requires at least one character between prefix and suffix, which also keeps the length
    // computed below from wrapping.
    if (name.size() <= prefix.size() + suffix.size() || !starts_with(name, prefix) ||
        !ends_with(name, suffix)) {
      return std::nullopt;
    }
    const long long number =
        number_of(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    // The case number must be an int too (cms numbers from 0).
    const int first_number = row_->first_number;
    // The -1 of number_of is refused here too, being below either first number.
    if (number < first_number || number - first_number + 1 > INT_MAX) return std::nullopt;
    const int case_number = static_cast<int>(number - first_number + 1);
    const case_file_names names = flat_names_of(case_number, width);
    // With width 2, "1.in" parses as 1 but is written "01.in", so it is refused.
    if ((is_input ? names.input : names.answer) != name) return std::nullopt;
    return recognised{case_number, is_input};
  };
  // Polygon inputs have no suffix, so "01.a" is tried as an input first; "01.a" is not all digits,
  // and the answer shape then matches.
  std::optional<recognised> found = match(row_->input, true);
  if (!found) found = match(row_->answer, false);
  return found;
}

}  // namespace cubecases
