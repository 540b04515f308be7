/*
 * Finds and clears what an earlier plan left in a package. For a merged YAML file,
 * keys_no_longer_written names the stale keys and without_top_level_keys cuts them from the text
 * on disk; write_package_files runs both before it merges. For whole files,
 * remove_files_of_earlier_plan compares what two manifests own, while remove_testdata_not_written
 * needs no earlier manifest and goes by the marker at a file's start.
 */
#include "package_rewrite.h"

#include <algorithm>
#include <optional>
#include <set>

#include "failure.h"
#include "package_model.h"
#include "problem_package.h"

namespace cubecases {
namespace {

// Every case file name of the problem `header` describes.
std::set<std::string> case_file_names_of(const manifest& header) {
  std::set<std::string> names;
  const case_naming naming = naming_of(header);
  for (int number = 1; number <= header.case_count; ++number) {
    const case_file_names each = naming.names_of(number);
    names.insert(each.input);
    names.insert(each.answer);
  }
  return names;
}

// The files cubecases owns in the package of `header`: the case files and
// the package files it writes every time.
std::set<std::string> owned_files_of(const manifest& header) {
  std::set<std::string> names = case_file_names_of(header);
  for (const package_file& file : package_files_of(header)) {
    // A file written only when missing may hold the setter's edits by now, so it does not count as
    // owned and is not removed with the old plan.
    if (!file.only_when_missing) names.insert(file.name);
  }
  return names;
}

}  // namespace

bool is_grading_key(std::string_view key) {
  for (const char* each :
       {"type", "grading", "on_reject", "range", "accept_score", "grader_flags"}) {
    if (key == each) return true;
  }
  return false;
}

std::vector<std::string> keys_no_longer_written(const yaml_document* previous,
                                                const yaml_document& current,
                                                const yaml_document& on_disk) {
  std::vector<std::string> keys;
  // When the current root is no mapping, nothing counts as written now, so each earlier key is
  // reported.
  const auto written_now = [&](const std::string& key) {
    return current.root().is_mapping() && current.root().entry(key) != nullptr;
  };
  if (previous != nullptr && previous->root().is_mapping()) {
    for (const yaml_entry& entry : previous->root().entries) {
      if (!written_now(entry.key)) keys.push_back(entry.key);
    }
  }
  // Needs no earlier file, so grading keys are found even when `previous` is null. A key can be
  // listed twice, by both loops; without_top_level_keys just looks keys up, so that does no harm.
  if (on_disk.root().is_mapping()) {
    for (const yaml_entry& entry : on_disk.root().entries) {
      if (is_grading_key(entry.key) && !written_now(entry.key)) keys.push_back(entry.key);
    }
  }
  return keys;
}

std::string without_top_level_keys(const yaml_document& document,
                                   const std::vector<std::string>& keys) {
  const yaml_node& root = document.root();
  if (!root.is_mapping() || root.flow || keys.empty()) return document.text();
  const std::string& text = document.text();
  std::string kept;
  // Entries must come in text order. With entries starting at 0, 10 and 25, dropping the second
  // copies 0 to 10, moves `copied` to 25, and the return adds the rest.
  std::size_t copied = 0;  // text before it is kept or dropped
  for (std::size_t at = 0; at < root.entries.size(); ++at) {
    if (std::find(keys.begin(), keys.end(), root.entries[at].key) == keys.end()) continue;
    const std::size_t begin = document.entry_start(root, at);
    // The last entry reaches to the end of the text, so dropping it takes any trailing lines too.
    const std::size_t end =
        at + 1 < root.entries.size() ? document.entry_start(root, at + 1) : text.size();
    kept += text.substr(copied, begin - copied);
    copied = end;
  }
  return kept + text.substr(copied);
}

void remove_files_of_earlier_plan(file_system& files, const manifest& previous,
                                  const manifest& current) {
  const std::set<std::string> now = owned_files_of(current);
  for (const std::string& name : owned_files_of(previous)) {
    // A name both plans own is kept even if its content differs, as the new plan writes it itself.
    if (now.count(name) != 0 || files.kind_of(name) != file_kind::regular) continue;
    bool removed = false;
    const os_result done = files.remove(name, removed);
    if (!done.ok()) throw failure("cannot remove " + name + ": " + done.reason());
  }
  // Deepest first; a folder that still holds anything stays.
  const std::vector<std::string> kept = naming_of(current).directories();
  std::vector<std::string> old = naming_of(previous).directories();
  // A parent sorts before the folders in it, so the reverse walk meets data/secret/small before
  // data/secret, which can be empty by then.
  std::sort(old.begin(), old.end());
  for (auto folder = old.rbegin(); folder != old.rend(); ++folder) {
    if (std::find(kept.begin(), kept.end(), *folder) != kept.end()) continue;
    if (files.kind_of(*folder) == file_kind::directory) (void)files.remove_directory(*folder);
  }
}

void remove_testdata_not_written(file_system& files, const manifest& current) {
  const std::vector<package_file> written = package_files_of(current);
  if (written.empty()) return;
  // The groups come from the disk, not from the manifest, which is how leftovers of an unknown
  // plan turn up.
  for (const package_group& group : read_package(files, current.layout).groups) {
    const std::string name = group.folder + "/testdata.yaml";
    const bool ours = std::any_of(written.begin(), written.end(),
                                  [&](const package_file& file) { return file.name == name; });
    if (ours) continue;
    const std::optional<yaml_document> text = read_yaml_file(files, name);
    // The search is held to position 0, so the marker further down a setter's file does not count.
    if (!text || text->text().rfind("# Written by cubecases", 0) != 0) continue;
    bool removed = false;
    const os_result done = files.remove(name, removed);
    if (!done.ok()) throw failure("cannot remove " + name + ": " + done.reason());
  }
}

}  // namespace cubecases
