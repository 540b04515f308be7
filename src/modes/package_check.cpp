#include "package_check.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "closed_flip_count.h"
#include "failure.h"
#include "package_layout.h"
#include "package_model.h"
#include "package_rewrite.h"
#include "problem_package.h"
#include "token_reader.h"
#include "validator_run.h"
#include "validator_source.h"
#include "words.h"
#include "yaml_document.h"

namespace cubecases {
namespace {

std::string joined(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& part : path) text += (text.empty() ? "" : ".") + part;
  return text;
}

// A scalar's value, or a sequence's items joined by spaces
// (input_validator_args: [n_min=1, n_max=10] reads "n_min=1 n_max=10").
std::string text_of(const yaml_node& node) {
  if (node.type != yaml_node::kind::sequence) return node.scalar;
  std::string text;
  for (const yaml_node& item : node.items) text += (text.empty() ? "" : " ") + text_of(item);
  return text;
}

// Compares the mapping `ours` (as cubecases writes the file) with `theirs`
// (the same mapping on disk), at `path`; adds a fault for each value that
// differs or is missing, and for each grading key on disk that `ours` lacks.
void compare_mappings(const std::string& file, const yaml_node& ours, const yaml_node* theirs,
                      std::vector<std::string>& path, const std::vector<std::string>& kept,
                      std::vector<std::string>& faults) {
  for (const yaml_entry& entry : ours.entries) {
    path.push_back(entry.key);
    const std::string key = joined(path);
    const yaml_entry* there = theirs && theirs->is_mapping() ? theirs->entry(entry.key) : nullptr;
    if (std::find(kept.begin(), kept.end(), key) != kept.end()) {
      // The setter's value is the one kept.
    } else if (entry.value.is_mapping()) {
      if (there == nullptr && !entry.value.entries.empty()) {
        faults.push_back(file + ": " + key + " is missing; the plan gives it");
      } else {
        compare_mappings(file, entry.value, there ? &there->value : nullptr, path, kept, faults);
      }
    } else if (there == nullptr || there->value.type != entry.value.type) {
      faults.push_back(file + ": " + key + " is missing; the plan gives " + text_of(entry.value));
    } else if (text_of(there->value) != text_of(entry.value)) {
      faults.push_back(file + ": " + key + " is " + text_of(there->value) +
                       ", but the plan gives " + text_of(entry.value));
    }
    path.pop_back();
  }
  if (theirs == nullptr || !theirs->is_mapping()) return;
  for (const yaml_entry& entry : theirs->entries) {
    if (!is_grading_key(entry.key) || ours.entry(entry.key) != nullptr) continue;
    // A pass-fail problem may say so.
    if (path.empty() && entry.key == "type" && entry.value.scalar == "pass-fail") continue;
    path.push_back(entry.key);
    faults.push_back(file + ": " + joined(path) +
                     " is not for this plan (left from an earlier one?)");
    path.pop_back();
  }
}

// Checks one file cubecases writes for the plan against the package on disk.
void check_written_file(file_system& files, const package_file& file, const package_model& model,
                        package_findings& found) {
  if (file.only_when_missing) return;  // the setter's from then on
  if (files.kind_of(file.name) == file_kind::missing) {
    found.faults.push_back(file.name + ": missing (cubecases writes it for this plan)");
    return;
  }
  if (file.text == input_validator_source()) {
    std::string reason;
    const std::string held = read_file_start(files, file.name, file.text.size() + 1, reason);
    if (!reason.empty()) {
      found.faults.push_back(file.name + ": " + reason);
    } else if (held != file.text) {
      found.notes.push_back("note: " + file.name +
                            " is not the validator cubecases writes (changed by hand?); the "
                            "judges run it as it is");
    }
    return;
  }
  const std::string_view name = file.name;
  if (name.size() < 5 || name.substr(name.size() - 5) != ".yaml") return;
  const yaml_document* on_disk = model.document(file.name);
  // A case's own .yaml (one of data/invalid_input) is read here.
  std::optional<yaml_document> case_yaml;
  if (on_disk == nullptr && (case_yaml = read_yaml_file(files, file.name))) on_disk = &*case_yaml;
  const yaml_document ours(file.text, file.name);
  std::vector<std::string> path;
  compare_mappings(file.name, ours.root(), on_disk ? &on_disk->root() : nullptr, path,
                   file.keys_kept_from_disk, found.faults);
}

// Whether `name` is one find_case_set already reports: named in a name
// fault, or in a stray folder.
bool reported_by_set(const case_set& set, const std::string& name) {
  for (const std::string& fault : set.name_faults) {
    const std::size_t colon = fault.find(": ");
    const std::string_view named = std::string_view(fault).substr(0, colon);
    if (named == name) return true;
    if (name.size() > named.size() && name.compare(0, named.size(), named) == 0 &&
        name[named.size()] == '/') {
      return true;
    }
  }
  return false;
}

std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash);
}

// Checks the input file `input` that a setter added, with its answer file
// `answer`, in the folder of `group` (nullptr for a folder of no group).
std::string check_added_case(file_system& files, const std::string& input,
                             const std::string& answer, const case_group* group) {
  if (group == nullptr) return input + ": in a folder of no group of this problem";
  cube_case read;
  try {
    read = read_case_file(files, input, {case_file_format::generated, /*regular_only=*/true});
  } catch (const failure& error) {
    return error.what();
  }
  if (read.n < group->n_min || read.n > group->n_max) {
    return input + ": n = " + std::to_string(read.n) + ", but the group " + group->name +
           " takes n from " + std::to_string(group->n_min) + " to " + std::to_string(group->n_max);
  }
  if (read.m < group->m_min || read.m > group->m_max) {
    return input + ": m = " + std::to_string(read.m) + ", but the group " + group->name +
           " takes m from " + std::to_string(group->m_min) + " to " + std::to_string(group->m_max);
  }
  if (files.kind_of(answer) == file_kind::missing) return input + ": " + answer + " is missing";
  const int expected = count_closed_flip_sets(read.partners.data(), read.n, read.m);
  const std::string expected_text = answer_file_text(expected);
  std::string reason;
  const std::string held = read_file_start(files, answer, number_scanner::kKeptLength, reason);
  if (!reason.empty()) return answer + ": " + reason;
  if (held == expected_text) return "";
  std::string shown = held;
  if (!shown.empty() && shown.back() == '\n') shown.pop_back();
  const bool plain = !shown.empty() && shown.find_first_not_of("0123456789-") == std::string::npos;
  return answer + ": expected " + std::to_string(expected) + ", holds " +
         (plain ? shown : quote_for_message(held));
}

// The suffix of `name` among `suffixes`, or "".
std::string suffix_of(const std::string& name, const std::vector<std::string>& suffixes) {
  for (const std::string& suffix : suffixes) {
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return suffix;
    }
  }
  return "";
}

// Checks every file of the case folders that is no case of the manifest.
void check_other_case_files(file_system& files, const manifest& header, const case_set& set,
                            const package_model& model, const std::vector<package_file>& written,
                            package_findings& found) {
  std::set<std::string> known;
  // The package's own files among them (data/invalid_input's).
  for (const package_file& file : written) known.insert(file.name);
  for (int number = 1; number <= header.case_count; ++number) {
    const case_file_names names = set.naming.names_of(number);
    known.insert(names.input);
    known.insert(names.answer);
  }
  const case_file_names first = set.naming.names_of(1);
  const std::string input_suffix = suffix_of(first.input, {".in"});
  const std::string answer_suffix = suffix_of(first.answer, {".ans"});
  const std::set<std::string> on_disk(model.case_files.begin(), model.case_files.end());
  for (const std::string& name : model.case_files) {
    if (known.count(name) != 0 || reported_by_set(set, name)) continue;
    if (!input_suffix.empty() && suffix_of(name, {input_suffix}) == input_suffix) {
      const std::string answer = name.substr(0, name.size() - input_suffix.size()) + answer_suffix;
      const std::string folder = folder_of(name);
      const case_group* group = nullptr;
      for (const case_group& each : header.groups) {
        if (each.directory == folder) group = &each;
      }
      std::string fault = check_added_case(files, name, answer, group);
      if (!fault.empty()) found.faults.push_back(std::move(fault));
      continue;
    }
    if (!answer_suffix.empty() && suffix_of(name, {answer_suffix}) == answer_suffix) {
      const std::string input = name.substr(0, name.size() - answer_suffix.size()) + input_suffix;
      if (on_disk.count(input) != 0) continue;
      found.faults.push_back(name + ": has no " + input + " beside it");
      continue;
    }
    found.faults.push_back(name + ": not a case file (the judges read every file here)");
  }
}

// The validator among `written` when the package carries one and has no
// invalid inputs of its own (the legacy Kattis format), else nullptr.
const package_file* validator_to_run(const std::vector<package_file>& written) {
  const std::string invalid_folder = std::string(kInvalidInputFolder) + "/";
  const package_file* validator = nullptr;
  for (const package_file& file : written) {
    if (file.name.rfind(invalid_folder, 0) == 0) return nullptr;
    if (file.text == input_validator_source()) validator = &file;
  }
  return validator;
}

// The validator's flags for a case in `folder`: those of the nearest
// testdata.yaml at or above it that gives them, as the judges inherit them.
std::vector<std::string> flags_for(const package_model& model, std::string folder) {
  for (;;) {
    for (const package_group& group : model.groups) {
      if (group.folder == folder && !group.input_validator_flags.empty()) {
        return words_of(group.input_validator_flags);
      }
    }
    if (folder.find('/') == std::string::npos) return {};
    folder = folder_of(folder);
  }
}

// In a package that carries the validator and no invalid inputs of its
// own (the legacy Kattis format), the validator is built and run on
// cubecases' invalid inputs and on every case input of the package that
// the set does not report already.
void run_validator(file_system& files, const case_set& set, const package_model& model,
                   const std::vector<package_file>& written,
                   const std::vector<std::string>& faulty_inputs, package_findings& found) {
  const package_file* validator = validator_to_run(written);
  if (validator == nullptr) return;
  const std::string input_suffix = suffix_of(set.naming.names_of(1).input, {".in"});
  if (input_suffix.empty()) return;
  // What a fault names already is not run again.
  std::set<std::string> named(faulty_inputs.begin(), faulty_inputs.end());
  for (const std::string& fault : found.faults) named.insert(fault.substr(0, fault.find(':')));
  std::vector<validated_case> cases;
  for (const std::string& name : model.case_files) {
    if (suffix_of(name, {input_suffix}).empty() || reported_by_set(set, name) ||
        named.count(name) != 0) {
      continue;
    }
    cases.push_back({name, flags_for(model, folder_of(name))});
  }
  validator_findings ran = run_package_validator(files, folder_of(validator->name), cases);
  found.faults.insert(found.faults.end(), ran.faults.begin(), ran.faults.end());
  found.notes.insert(found.notes.end(), ran.notes.begin(), ran.notes.end());
  found.summary = std::move(ran.summary);
}

}  // namespace

bool runs_package_validator(const manifest& header) {
  return !header.groups.empty() && validator_to_run(package_files_of(header)) != nullptr;
}

package_findings check_package(file_system& files, const manifest& header, const case_set& set,
                               const std::vector<std::string>& faulty_inputs) {
  package_findings found;
  const std::vector<package_file> written = package_files_of(header);
  if (header.groups.empty() || written.empty()) return found;
  const package_model model = read_package(files, header.layout);
  for (const package_file& file : written) check_written_file(files, file, model, found);
  for (const package_group& group : model.groups) {
    const std::string name = group.folder + "/" + package_row_of(header.layout).group_file;
    const bool ours = std::any_of(written.begin(), written.end(),
                                  [&](const package_file& file) { return file.name == name; });
    if (ours || reported_by_set(set, name)) continue;
    found.faults.push_back(name + ": not written for this plan (left from an earlier one?)");
  }
  check_other_case_files(files, header, set, model, written, found);
  run_validator(files, set, model, written, faulty_inputs, found);
  return found;
}

}  // namespace cubecases
