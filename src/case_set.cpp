// Provisional: the unit that says which cases a set holds, built from the
// helpers --verify uses in case_check.cpp, so that --judge can be built and
// tested against case_set.h.  The unit taken out of verify_current_directory
// replaces this file.
#include "case_set.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "cubecases_types.h"

namespace cubecases {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The number part of `name` when it has the shape of a case file's name in
// layout `kind`, whatever its padding or value: the digits between the
// layout's prefix and suffix.  Empty when it has not.
std::string_view case_name_digits(layout kind, std::string_view name) {
  struct shape {
    std::string_view prefix;
    std::string_view suffix;
  };
  static constexpr shape kDot[] = {{".", ".in"}, {".", ".out"}};
  static constexpr shape kKattis[] = {{"", ".in"}, {"", ".ans"}};
  static constexpr shape kPolygon[] = {{"", ""}, {"", ".a"}};
  static constexpr shape kCms[] = {{"input/input", ".txt"}, {"output/output", ".txt"}};
  const shape* shapes = kind == layout::kattis    ? kKattis
                        : kind == layout::polygon ? kPolygon
                        : kind == layout::cms     ? kCms
                                                  : kDot;
  for (int at = 0; at < 2; ++at) {
    const shape& s = shapes[at];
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

// The widest padding case_naming reads: numbers of up to nine digits.
constexpr int kMaxPaddedWidth = 9;

// A case count whose names are padded to `width` digits (2 to 9).
int case_count_of_width(int width) {
  int count = 1;
  for (int digit = 1; digit < width; ++digit) count *= 10;
  return count;
}

// The naming of a kattis or polygon set without a manifest: the padding
// under which most of `names` are case names, the wider one on a tie (so
// that a set of 100 keeps its width when case 100 is lost, and a stray
// "0007.in" does not change the width of a set of 12).
case_naming naming_from_names(layout kind, const std::vector<std::string>& names) {
  if (kind != layout::kattis && kind != layout::polygon) return case_naming(kind, 1);
  std::set<int> widths = {2};
  for (const std::string& name : names) {
    const std::size_t digits = case_name_digits(kind, name).size();
    if (digits > 2 && digits <= kMaxPaddedWidth) widths.insert(static_cast<int>(digits));
  }
  int best_width = 2;
  long long best_count = -1;
  for (const int width : widths) {
    const case_naming naming(kind, case_count_of_width(width));
    const auto recognised = std::count_if(names.begin(), names.end(), [&](const std::string& name) {
      return naming.recognise(name).has_value();
    });
    if (recognised >= best_count) {
      best_width = width;
      best_count = recognised;
    }
  }
  return case_naming(kind, case_count_of_width(best_width));
}

// How the cases of a set are numbered, for a message on a name that only
// looks like a case's.
std::string numbering_of(const case_naming& naming) {
  switch (naming.kind()) {
    case layout::kattis:
    case layout::polygon: {
      const std::string first = naming.names_of(1).input;
      const std::string second = naming.names_of(2).input;
      const std::size_t digits = first.find_first_not_of("0123456789");
      return "cases are numbered " + first.substr(0, digits) + ", " + second.substr(0, digits) +
             ", ... in this set";
    }
    case layout::cms: return "cases are numbered 0, 1, ... without leading zeros";
    case layout::dot: break;
  }
  return "cases are numbered 1, 2, ... without leading zeros";
}

// What a name in a test set's directory is to --verify.
struct listed_name {
  enum class kind { input, answer, temporary, misnumbered, other };
  kind found = kind::other;
  int number = 0;
};

listed_name classify(const case_naming& naming, const std::string& name) {
  listed_name result;
  if (name == kManifestName) return result;
  if (const auto recognised = naming.recognise(name)) {
    result.found = recognised->is_input ? listed_name::kind::input : listed_name::kind::answer;
    result.number = recognised->case_number;
    return result;
  }
  const std::size_t temporary = name.find(".tmp.");
  if (temporary != std::string::npos) {
    const std::string_view base = std::string_view(name).substr(0, temporary);
    if (base == kManifestName || !case_name_digits(naming.kind(), base).empty()) {
      result.found = listed_name::kind::temporary;
    }
    return result;
  }
  if (!case_name_digits(naming.kind(), name).empty()) result.found = listed_name::kind::misnumbered;
  return result;
}

// The names of the set in the current directory in layout `kind`, with
// those in the layout's subdirectories as "input/input0.txt"; sorted.
// `top` is the listing of the current directory.
std::vector<std::string> names_of_set(file_system& files, layout kind,
                                      std::vector<std::string> top) {
  std::vector<std::string> names = std::move(top);
  for (const std::string& directory : case_naming(kind, 1).directories()) {
    if (std::find(names.begin(), names.end(), directory) == names.end()) continue;
    std::vector<std::string> inside;
    const os_result listed = files.list_directory(directory, inside);
    if (!listed.ok()) throw failure("cannot list " + directory + ": " + listed.reason());
    for (const std::string& name : inside) names.push_back(directory + "/" + name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

case_set find_case_set(file_system& files, layout kind, const manifest* described) {
  std::vector<std::string> top;
  const os_result listed = files.list_directory(".", top);
  if (!listed.ok()) throw failure("cannot list the current directory: " + listed.reason());
  if (described) kind = described->kind;
  const std::vector<std::string> names = names_of_set(files, kind, std::move(top));
  case_set result;
  result.has_manifest = described != nullptr;
  result.naming =
      described ? case_naming(kind, std::max(described->case_count, 1)) : naming_from_names(kind, names);
  std::map<int, case_presence> cases;
  for (const std::string& name : names) {
    const listed_name what = classify(result.naming, name);
    switch (what.found) {
      case listed_name::kind::input:
      case listed_name::kind::answer: {
        case_presence& present = cases[what.number];
        present.number = what.number;
        (what.found == listed_name::kind::input ? present.input : present.answer) = true;
        break;
      }
      case listed_name::kind::temporary:
        result.name_faults.push_back(name + ": a temporary file left by an interrupted run");
        break;
      case listed_name::kind::misnumbered:
        result.name_faults.push_back(name + ": not a case name (" + numbering_of(result.naming) + ")");
        break;
      case listed_name::kind::other: break;
    }
  }
  for (const auto& entry : cases) result.found.push_back(entry.second);
  return result;
}

}  // namespace cubecases
