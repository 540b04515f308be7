/*
 * Turns a judged set into a tree of grading folders with their scores, ranges and flags worked
 * out. Both ways in, one from the testdata.yaml values of a package that was read and one from
 * settings made up from the groups' points, first yield a flat list of folders with optional text
 * values. A common step then sorts that list by path, fills the gaps from each parent, parses the
 * text and links folders and cases by index. Case indexes count through the set's cases in group
 * order, so the groups' case counts must agree with that list.
 */
#include "grading_tree.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "manifest.h"

namespace cubecases {
namespace {

// The values of a folder's keys once its parent's are taken where it
// leaves them out.
struct resolved_grading {
  // These values apply to a folder without a parent in the list. They stay text until inheritance
  // is done, and only then are numbers and flags read from them.
  std::string on_reject = "break";
  std::string accept_score = "1";
  std::string reject_score = "0";
  std::string range = "-inf +inf";
  std::string grader_flags;
};

resolved_grading inherited(const resolved_grading& parent, const testdata_grading& own) {
  resolved_grading result = parent;
  // Each key is taken over on its own, and a given value replaces the parent's as a whole. Flags
  // are not merged: "first_error" below a parent with "ignore_sample" leaves only first_error.
  if (own.on_reject) result.on_reject = *own.on_reject;
  if (own.accept_score) result.accept_score = *own.accept_score;
  if (own.reject_score) result.reject_score = *own.reject_score;
  if (own.range) result.range = *own.range;
  if (own.grader_flags) result.grader_flags = *own.grader_flags;
  return result;
}

// The number at the start of `text` after white space, and where it ends.
std::optional<double> number_in(const std::string& text, std::size_t& at) {
  const char* begin = text.c_str() + at;
  char* end = nullptr;
  // strtod skips leading white space and also reads "inf" with a sign. In "-inf +inf" the first
  // call moves `at` to 4 and the second reads on from there; when no number is found, `at` stays
  // put.
  const double value = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  at += static_cast<std::size_t>(end - begin);
  return value;
}

grading_folder folder_of(const std::string& path, const resolved_grading& values) {
  grading_folder folder;
  folder.path = path;
  // Any text other than "continue" means stop.
  folder.on_reject = values.on_reject == "continue" ? reject_rule::go_on : reject_rule::stop;
  std::size_t at = 0;
  if (const auto value = number_in(values.accept_score, at)) folder.accept_score = *value;
  at = 0;
  if (const auto value = number_in(values.reject_score, at)) folder.reject_score = *value;
  at = 0;
  const std::optional<double> low = number_in(values.range, at);
  const std::optional<double> high = low ? number_in(values.range, at) : std::nullopt;
  // The range is taken only when both ends can be read; otherwise both keep the defaults of
  // grading_folder, as does a score that is not a number.
  if (low && high) {
    folder.range_min = *low;
    folder.range_max = *high;
  }
  folder.flags = grader_flags_of(values.grader_flags);
  return folder;
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The path "data" has no slash and gives "", which is how the root comes to have no parent.
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A testdata.yaml's value, nothing when it leaves the key out.
std::optional<std::string> given(const std::string& value) {
  // An empty value counts as a key left out, so the folder inherits it.
  if (value.empty()) return std::nullopt;
  return value;
}

// The folders of the problem `set` as its package lies on disk: data/,
// every folder its groups lie in and those between, each with what its
// testdata.yaml says, and the cases of each group.
std::vector<test_data_folder> folders_on_disk(const judged_set& set) {
  std::vector<test_data_folder> folders;
  // Finds the folder or appends it. The pointer returned goes into the vector, and a later append
  // may move the elements, so it is good only until the next call.
  const auto add = [&folders, &set](const std::string& path) {
    for (test_data_folder& folder : folders) {
      if (folder.path == path) return &folder;
    }
    testdata_grading grading;
    for (const package_group& file : set.testdata) {
      if (file.folder != path) continue;
      grading = {given(file.on_reject), given(file.accept_score), given(file.reject_score),
                 given(file.range), given(file.grader_flags)};
    }
    folders.push_back({path, std::move(grading), {}});
    return &folders.back();
  };
  add("data");
  std::size_t at = 0;
  for (const case_group& group : set.groups) {
    // Walks up from the group to just below "data", whose length is 4 and which is already there.
    // For "data/secret/g1" it adds that folder and "data/secret". All of this comes before the
    // pointer below is taken.
    for (std::string path = group.directory; path.size() > 4; path = parent_of(path)) add(path);
    test_data_folder* folder = add(group.directory);
    for (int held = 0; held < group.case_count; ++held, ++at) {
      folder->cases.push_back({base_name_of(set.cases[at].input), at});
    }
  }
  return folders;
}

}  // namespace

grader_flags grader_flags_of(std::string_view text) {
  static const std::pair<std::string_view, verdict_rule> kVerdictRules[] = {
      {"worst_error", verdict_rule::worst_error},
      {"no_errors", verdict_rule::worst_error},
      {"first_error", verdict_rule::first_error},
      {"always_accept", verdict_rule::always_accept},
  };
  static const std::pair<std::string_view, score_rule> kScoreRules[] = {
      {"sum", score_rule::sum},
      {"avg", score_rule::avg},
      {"max", score_rule::max},
      {"min", score_rule::min},
  };
  grader_flags flags;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t begin = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    const std::string_view word = text.substr(begin, at - begin);
    // Of several words of one kind the last wins, and unknown words are passed over. Verdict and
    // score rules are set independently, so "first_error min" sets both.
    for (const auto& [name, rule] : kVerdictRules) {
      if (word == name) flags.verdicts = rule;
    }
    for (const auto& [name, rule] : kScoreRules) {
      if (word == name) flags.scores = rule;
    }
    if (word == "ignore_sample") flags.ignore_sample = true;
    if (word == "accept_if_any_accepted") flags.accept_if_any_accepted = true;
  }
  return flags;
}

grading_tree grading_tree_from(const std::vector<test_data_folder>& folders, bool scoring) {
  // Parents before their folders: by path, a folder's parent is a prefix.
  std::vector<const test_data_folder*> ordered;
  for (const test_data_folder& folder : folders) ordered.push_back(&folder);
  // Inheritance needs this order, because a parent's values must be worked out before its folders
  // look them up. A path sorts after any proper prefix of itself, so "data" comes before
  // "data/secret".
  std::sort(ordered.begin(), ordered.end(),
            [](const test_data_folder* a, const test_data_folder* b) { return a->path < b->path; });
  grading_tree tree;
  tree.scoring = scoring;
  std::map<std::string, std::size_t> index_of;
  std::vector<resolved_grading> values;
  // A folder's items by name: cases by file name, subfolders by folder name.
  std::vector<std::vector<std::pair<std::string, grading_item>>> named;
  for (const test_data_folder* folder : ordered) {
    const auto parent = index_of.find(parent_of(folder->path));
    const bool has_parent = parent != index_of.end();
    // `values`, `named` and tree.folders grow together, one entry per folder, so one index serves
    // all three.
    values.push_back(
        inherited(has_parent ? values[parent->second] : resolved_grading(), folder->grading));
    const std::size_t index = tree.folders.size();
    tree.folders.push_back(folder_of(folder->path, values.back()));
    index_of[folder->path] = index;
    named.emplace_back();
    // In an item, true marks an index into tree.folders and false an index of a case. A folder
    // whose parent is not in the list still gets an entry, but no folder's items lead to it.
    if (has_parent) named[parent->second].push_back({base_name_of(folder->path), {true, index}});
    for (const test_data_folder::held_case& held : folder->cases) {
      named[index].push_back({held.name, {false, held.index}});
    }
  }
  for (std::size_t at = 0; at < tree.folders.size(); ++at) {
    // Cases and subfolders are mixed in byte order of their names, so "10" comes before "2". On
    // equal names the case stays first, since a folder's cases are entered before its subfolders
    // are reached.
    std::stable_sort(named[at].begin(), named[at].end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& item : named[at]) tree.folders[at].items.push_back(item.second);
  }
  return tree;
}

grading_tree grading_tree_of(const judged_set& set) {
  const bool scoring = points_of(set.groups) > 0;
  if (set.package_read) return grading_tree_from(folders_on_disk(set), scoring);
  const std::string total = "0 " + std::to_string(points_of(set.groups));
  std::vector<test_data_folder> folders;
  const auto add = [&folders](const std::string& path, testdata_grading grading) {
    for (test_data_folder& folder : folders) {
      if (folder.path == path) return &folder;
    }
    folders.push_back({path, std::move(grading), {}});
    return &folders.back();
  };
  testdata_grading root;
  testdata_grading sample;
  testdata_grading secret;
  // Without points all three stay empty, so the folders fall back on the inherited defaults:
  // break, 1 and 0. With groups of 30 and 70 points `total` is "0 100", while the sample's accept
  // score 0 and range "0 0" keep it from adding points.
  if (scoring) {
    root = {"continue", std::nullopt, std::nullopt, total, "ignore_sample"};
    sample = {"continue", "0", std::nullopt, "0 0", "first_error"};
    secret = {"continue", std::nullopt, std::nullopt, total, "first_error accept_if_any_accepted"};
  }
  add("data", root);
  std::size_t at = 0;
  for (const case_group& group : set.groups) {
    testdata_grading own;
    if (group.directory == "data/sample") {
      own = sample;
    } else if (group.directory == "data/secret") {
      own = secret;
    } else if (scoring) {
      const std::string points = std::to_string(group.points);
      // For a group of 30 points each accepted case scores 30 and the range is "0 30". Taking the
      // minimum gives the group 30 however many cases it has, where a sum would grow with their
      // number.
      own = {"break", points, std::nullopt, "0 " + points, "min"};
    }
    // No group need lie directly in data/secret, yet its subgroups need it as their parent;
    // without it they would miss its values and hang from no folder. If it is already there,
    // nothing changes.
    if (parent_of(group.directory) == "data/secret") add("data/secret", secret);
    test_data_folder* folder = add(group.directory, own);
    // `at` runs on across groups and is not reset, which gives each case its index in the whole
    // set.
    for (int held = 0; held < group.case_count; ++held, ++at) {
      folder->cases.push_back({base_name_of(set.cases[at].input), at});
    }
  }
  return grading_tree_from(folders, scoring);
}

}  // namespace cubecases
