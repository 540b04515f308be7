#include "case_set.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "case_publisher.h"
#include "cube.h"
#include "failure.h"

namespace cubecases {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The number part of `name` when it has the shape of a case file's name in
// `layout`, whatever its padding or value: the digits between the
// layout's prefix and suffix.  Empty when it has not.
std::string_view case_name_digits(set_layout layout, std::string_view name) {
  const layout_row& row = row_of(layout);
  for (const case_file_shape* shape : {&row.input, &row.answer}) {
    const case_file_shape& s = *shape;
    if (name.size() <= s.prefix.size() + s.suffix.size() || !starts_with(name, s.prefix) ||
        !ends_with(name, s.suffix)) {
      continue;
    }
    const std::string_view digits =
        name.substr(s.prefix.size(), name.size() - s.prefix.size() - s.suffix.size());
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return digits;
    }
  }
  return {};
}

// The widest padding a set can have: the ten digits of the largest int.
constexpr int kMaxPaddedWidth = 10;

// A case count whose names are padded to `width` digits (2 to 10).
int case_count_of_width(int width) {
  int count = 1;
  for (int digit = 1; digit < width; ++digit) count *= 10;
  return count;
}

// Hands each name of the set in the current directory in `layout` to
// `visit`, with those in the layout's subdirectories as "input/input0.txt",
// as the directories are read.
void visit_set(file_system& files, const case_naming& naming,
               const std::function<void(const std::string&)>& visit) {
  const os_result listed = files.visit_directory(".", visit);
  if (!listed.ok()) throw failure("cannot list the current directory: " + listed.reason());
  for (const std::string& directory : naming.case_directories()) {
    if (files.kind_of(directory) == file_kind::missing) continue;
    std::string name = directory + "/";
    const std::size_t prefix = name.size();
    const os_result listed_inside =
        files.visit_directory(directory, [&](const std::string& inside) {
          name.resize(prefix);
          name += inside;
          visit(name);
        });
    if (!listed_inside.ok()) {
      throw failure("cannot list " + directory + ": " + listed_inside.reason());
    }
  }
}

// The naming of a set of padded names (kattis, polygon) without a
// manifest: the padding under which most of its names are case names, the
// wider one on a tie (so
// that a set of 100 keeps its width when case 100 is lost, and a stray
// "0007.in" does not change the width of a set of 12).  The widths tried
// are 2 and those of the numbers in the names.
case_naming naming_from_names(file_system& files, set_layout layout) {
  if (!row_of(layout).padded) return case_naming(layout, 1);
  std::vector<case_naming> namings;
  for (int width = 0; width <= kMaxPaddedWidth; ++width) {
    namings.emplace_back(layout, case_count_of_width(std::max(width, 2)));
  }
  std::vector<bool> seen(kMaxPaddedWidth + 1, false);
  seen[2] = true;
  std::vector<long long> recognised(kMaxPaddedWidth + 1, 0);
  visit_set(files, case_naming(layout, 1), [&](const std::string& name) {
    const std::size_t digits = case_name_digits(layout, name).size();
    if (digits > 2 && digits <= kMaxPaddedWidth) seen[digits] = true;
    if (digits == 0) return;  // a case name under no width
    for (int width = 2; width <= kMaxPaddedWidth; ++width) {
      if (namings[width].recognise(name)) ++recognised[width];
    }
  });
  int best_width = 2;
  for (int width = 2; width <= kMaxPaddedWidth; ++width) {
    if (seen[width] && recognised[width] >= recognised[best_width]) best_width = width;
  }
  return namings[best_width];
}

// How the cases of a set are numbered, for a message on a name that only
// looks like a case's.
std::string numbering_of(const case_naming& naming) {
  const layout_row& row = naming.row();
  if (!naming.folders().empty()) {
    return !row.padded
               ? "cases are numbered 1, 2, ... in each group's folder, without leading zeros"
               : "cases are numbered 01, 02, ... in each group's folder, padded to the width of "
                 "its number of cases";
  }
  if (row.padded) {
    const std::string first = naming.names_of(1).input;
    const std::string second = naming.names_of(2).input;
    const std::size_t prefix = row.input.prefix.size();
    const std::size_t digits = first.find_first_not_of("0123456789", prefix);
    return "cases are numbered " + first.substr(prefix, digits - prefix) + ", " +
           second.substr(prefix, digits - prefix) + ", ... in this set";
  }
  return "cases are numbered " + std::to_string(row.first_number) + ", " +
         std::to_string(row.first_number + 1) + ", ... without leading zeros";
}

// What a name in a test set's directory is.
struct listed_name {
  enum class kind { input, answer, temporary, staging, misnumbered, other };
  kind found = kind::other;
  int number = 0;
};

// The part of `name` that has a case name's shape: in a problem's folders,
// the name within its folder.
std::string_view shaped_part(const case_naming& naming, std::string_view name) {
  if (naming.folders().empty()) return name;
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

listed_name classify(const case_naming& naming, const std::string& full_name) {
  listed_name result;
  if (full_name == kManifestName) return result;
  // A group's folder ("1" in the polygon layout) is no case file.
  const std::vector<std::string> folders = naming.directories();
  if (std::find(folders.begin(), folders.end(), full_name) != folders.end()) return result;
  if (full_name.rfind(kStagingPrefix, 0) == 0) {
    result.found = listed_name::kind::staging;
    return result;
  }
  const std::string_view name = shaped_part(naming, full_name);
  if (const auto recognised = naming.recognise(full_name)) {
    result.found = recognised->is_input ? listed_name::kind::input : listed_name::kind::answer;
    result.number = recognised->case_number;
    return result;
  }
  const std::size_t temporary = name.find(".tmp.");
  if (temporary != std::string::npos) {
    const std::string_view base = name.substr(0, temporary);
    if (base == kManifestName || !case_name_digits(naming.layout(), base).empty()) {
      result.found = listed_name::kind::temporary;
    }
    return result;
  }
  if (!case_name_digits(naming.layout(), name).empty())
    result.found = listed_name::kind::misnumbered;
  return result;
}

// A problem's folders that hold its groups' folders (kattis' data and
// data/secret) hold no other folder: one there is a group the plan no
// longer has (renamed or removed since the package was written) and would
// be judged as one.  Each is added to `faults`.
void find_stray_folders(file_system& files, const case_naming& naming,
                        std::vector<std::pair<std::string, std::string>>& faults) {
  if (naming.folders().empty()) return;
  const std::vector<std::string> known = naming.directories();
  const std::vector<std::string> case_folders = naming.case_directories();
  for (const std::string& parent : known) {
    if (std::find(case_folders.begin(), case_folders.end(), parent) != case_folders.end()) continue;
    std::vector<std::string> names;
    if (!files.list_directory(parent, names).ok()) continue;
    for (const std::string& name : names) {
      const std::string path = parent + "/" + name;
      if (files.kind_of(path) != file_kind::directory) continue;
      if (std::find(known.begin(), known.end(), path) != known.end()) continue;
      if (naming.layout() == set_layout::kattis_2025_09 && path == kInvalidInputFolder) continue;
      faults.emplace_back(path, ": a folder of no group of this problem (one left from an "
                                "earlier plan is judged as a group)");
    }
  }
}

}  // namespace

case_set find_case_set(file_system& files, set_layout layout, const manifest* described) {
  const set_layout layout_in_use = described ? described->layout : layout;
  case_set set;
  set.has_manifest = described != nullptr;
  set.naming = described ? naming_of(*described) : naming_from_names(files, layout_in_use);
  if (described) set.groups = described->groups;
  // One entry per case file, merged by number once sorted: eight bytes a
  // file, and no name is kept but those of the faults.
  std::vector<std::pair<std::string, std::string>> faults;  // by name
  visit_set(files, set.naming, [&](const std::string& name) {
    const listed_name what = classify(set.naming, name);
    switch (what.found) {
      case listed_name::kind::input: set.cases.push_back({what.number, true, false}); break;
      case listed_name::kind::answer: set.cases.push_back({what.number, false, true}); break;
      case listed_name::kind::temporary:
        faults.emplace_back(name, ": a temporary file left by an interrupted run");
        break;
      case listed_name::kind::staging:
        faults.emplace_back(name, ": a staging folder left by an interrupted run (the next run "
                                  "in this directory removes it)");
        break;
      case listed_name::kind::misnumbered:
        faults.emplace_back(name, ": not a case name (" + numbering_of(set.naming) + ")");
        break;
      case listed_name::kind::other: break;
    }
  });
  std::vector<case_presence>& cases = set.cases;
  std::sort(cases.begin(), cases.end(),
            [](const case_presence& a, const case_presence& b) { return a.number < b.number; });
  std::size_t kept = 0;
  for (std::size_t at = 0; at < cases.size(); ++at) {
    if (kept > 0 && cases[kept - 1].number == cases[at].number) {
      cases[kept - 1].input |= cases[at].input;
      cases[kept - 1].answer |= cases[at].answer;
    } else {
      cases[kept++] = cases[at];
    }
  }
  cases.resize(kept);
  find_stray_folders(files, set.naming, faults);
  // In the order of their names.
  std::sort(faults.begin(), faults.end());
  for (auto& [name, why] : faults) set.name_faults.push_back(name + why);
  return set;
}

std::optional<manifest_listing> read_set_manifest(file_system& files,
                                                  std::optional<set_layout> layout) {
  if (files.kind_of(kManifestName) == file_kind::missing) return std::nullopt;
  manifest_listing described = read_manifest_listing(files, kManifestName);
  const set_layout listed_layout = described.header.layout;
  if (layout && *layout != listed_layout) {
    throw failure(std::string("--layout ") + layout_name(*layout) + ": " + kManifestName +
                  " describes a set in the " + layout_name(listed_layout) + " layout");
  }
  return described;
}

}  // namespace cubecases
