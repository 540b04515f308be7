#include "judged_set.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "case_file_reader.h"
#include "case_set.h"
#include "exact_token_checker.h"
#include "failure.h"
#include "package_layout.h"
#include "problem_rules.h"

namespace cubecases {
namespace {

// Enough to hold any answer line, with room to see more after it.
constexpr std::size_t kAnswerFileBytes = 256;

// Whether `token` is a number as cubecases writes answers: decimal digits,
// with no leading zero.
bool is_plain_decimal(std::string_view token) {
  return !token.empty() &&
         std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         (token.size() == 1 || token[0] != '0');
}

// The answer an answer file holds: its one token, the white space around it
// dropped.  Throws `failure` ("case 3: 03.ans: holds no answer") when it
// holds no token, more than one, or one that is not a decimal number
// without leading zeros, or when it is longer than any answer line.
std::string answer_in_file(file_system& files, int number, const std::string& name) {
  const std::string where = "case " + std::to_string(number) + ": " + name + ": ";
  std::string reason;
  const std::string bytes = read_file_start(files, name, kAnswerFileBytes, reason);
  if (!reason.empty()) throw failure(where + reason);
  const first_token found = split_first_token(bytes);
  if (!is_plain_decimal(found.token) || !found.rest.empty() || bytes.size() == kAnswerFileBytes) {
    throw failure(where + "holds no answer (one decimal number)");
  }
  return std::string(found.token);
}

// The message of a case of the manifest that is not on disk.
failure listed_case_missing(const case_set& set, int number) {
  return failure("case " + std::to_string(number) + ": " + set.naming.names_of(number).input +
                 " is missing, listed in " + kManifestName);
}

// The folder of `path` ("data/secret/full" of "data/secret/full/hand.in").
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// `set` with the hand-added case `input` (and its answer `answer`, read
// through answer_in_file) at the end of the group whose folder holds it,
// numbered after every case before; a folder of no group is added as a
// group of its own.
void add_hand_case(file_system& files, judged_set& set, const std::string& input,
                   const std::string& answer) {
  const std::string folder = folder_of(input);
  int number = 0;
  for (const judge_case& held : set.cases) number = std::max(number, held.number);
  ++number;
  std::size_t end = 0;
  for (case_group& group : set.groups) {
    end += static_cast<std::size_t>(group.case_count);
    if (group.directory != folder) continue;
    set.cases.insert(set.cases.begin() + static_cast<std::ptrdiff_t>(end),
                     {number, input, answer_in_file(files, number, answer)});
    ++group.case_count;
    return;
  }
  case_group added;
  added.name = folder.substr(folder.rfind('/') + 1);
  added.case_count = 1;
  added.directory = folder;
  set.groups.push_back(added);
  set.cases.push_back({number, input, answer_in_file(files, number, answer)});
}

// `set`, a kattis or cms problem, with its package as it lies on disk:
// its testdata.yaml files, its fixed time limit, its memory limit, and, where the judge reads
// data/ whole, every .in under it that `set` does not hold yet, each with
// its .ans.
void read_package_on_disk(file_system& files, judged_set& set) {
  const package_model model = read_package(files, set.naming.layout());
  set.package_read = true;
  set.testdata = model.groups;
  set.package_time_limit = model.time_limit_seconds.value_or(0);
  if (const std::optional<long long> memory = model.memory_limit_mb) {
    // As --memory-limit takes it.
    if (*memory < 1 || *memory > kMaxMemoryLimitMb) {
      throw failure("the package's memory limit: " + std::to_string(*memory) +
                    " MB is not from 1 to " + std::to_string(kMaxMemoryLimitMb));
    }
    set.package_memory_limit = static_cast<int>(*memory);
  }
  if (!package_row_of(set.naming.layout()).data_folder_read_whole) return;
  std::vector<std::string> held;
  for (const judge_case& listed : set.cases) held.push_back(listed.input);
  std::sort(held.begin(), held.end());
  for (const std::string& file : model.case_files) {
    const std::size_t dot = file.size() < 3 ? std::string::npos : file.size() - 3;
    if (dot == std::string::npos || file.compare(dot, 3, ".in") != 0) continue;
    if (std::binary_search(held.begin(), held.end(), file)) continue;
    const std::string answer = file.substr(0, dot) + ".ans";
    if (!std::binary_search(model.case_files.begin(), model.case_files.end(), answer)) {
      throw failure(file + ": " + answer + " is missing");
    }
    add_hand_case(files, set, file, answer);
  }
}

}  // namespace

judged_set set_to_judge(file_system& files, std::optional<set_layout> layout) {
  const std::optional<manifest_listing> described = read_set_manifest(files, layout);
  const case_set set = find_case_set(files, layout.value_or(kDefaultLayout),
                                     described ? &described->header : nullptr);
  // A manifest's set is the cases it lists, no other: a run that failed or
  // was interrupted lists fewer than it was asked for, and files an earlier
  // run left at the numbers after them are not of this set.
  const int listed = described ? static_cast<int>(described->cases.size()) : 0;
  judged_set judged{set.naming,
                    {},
                    set.groups,
                    described ? described->header.time_limit_seconds : 0,
                    described ? described->header.memory_limit_mb : 0,
                    described ? described->header.problem : "",
                    described ? described->header.title : "",
                    false,
                    {},
                    0};
  int next = 1;
  for (const case_presence& found : set.cases) {
    if (described && found.number > listed) break;
    const case_file_names names = set.naming.names_of(found.number);
    if (described && found.number > next) throw listed_case_missing(set, next);
    if (!found.input) {
      throw failure("case " + std::to_string(found.number) + ": " + names.input + " is missing");
    }
    if (!found.answer) {
      throw failure("case " + std::to_string(found.number) + ": " + names.answer + " is missing");
    }
    judged.cases.push_back(
        {found.number, names.input, answer_in_file(files, found.number, names.answer)});
    next = found.number + 1;
  }
  if (described && next <= listed) throw listed_case_missing(set, next);
  if (judged.cases.empty()) {
    throw failure("no cases to run: " + set.naming.names_of(1).input + " is missing");
  }
  const set_layout layout_read = set.naming.layout();
  if (!judged.groups.empty() &&
      (layout_read == set_layout::kattis || layout_read == set_layout::cms)) {
    read_package_on_disk(files, judged);
  }
  return judged;
}

judged_set in_judging_order(judged_set set) {
  if (set.groups.empty() || set.naming.layout() != set_layout::kattis) return set;
  struct held_group {
    case_group group;
    std::vector<judge_case> cases;
  };
  std::vector<held_group> groups;
  std::size_t at = 0;
  for (const case_group& group : set.groups) {
    held_group held{group, {}};
    for (int count = 0; count < group.case_count && at < set.cases.size(); ++count) {
      held.cases.push_back(set.cases[at++]);
    }
    std::stable_sort(held.cases.begin(), held.cases.end(),
                     [](const judge_case& a, const judge_case& b) { return a.input < b.input; });
    groups.push_back(std::move(held));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const held_group& a, const held_group& b) {
    return a.group.directory < b.group.directory;
  });
  set.groups.clear();
  set.cases.clear();
  for (held_group& held : groups) {
    set.groups.push_back(held.group);
    set.cases.insert(set.cases.end(), held.cases.begin(), held.cases.end());
  }
  return set;
}

std::string case_label(const judged_set& set, std::size_t at) {
  if (set.groups.empty()) return "case " + std::to_string(set.cases[at].number);
  return set.cases[at].input;
}

std::vector<std::size_t> group_of_cases(const judged_set& set) {
  std::vector<std::size_t> group_of;
  for (std::size_t group = 0; group < set.groups.size(); ++group) {
    group_of.insert(group_of.end(), static_cast<std::size_t>(set.groups[group].case_count), group);
  }
  return group_of;
}

}  // namespace cubecases
