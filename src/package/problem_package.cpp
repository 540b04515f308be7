/*
 * Turns a plan into a manifest header with a flat list of cases, and writes the files a judge
 * reads around those cases. read_planned_problem loads and checks the plan, and planned_problem_of
 * lays its groups out in folders. write_package_files then takes each file the layout's row gives
 * for the header and decides whether to skip it, merge it with the one on disk or write it whole.
 * Layout differences come from the package row, apart from the folder rules in folder_of.
 */
#include "problem_package.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "failure.h"
#include "package_layout.h"
#include "package_model.h"
#include "package_rewrite.h"

namespace cubecases {
namespace {

// Whether the problem's secret cases lie in data/secret itself: no points
// and a single group besides the samples.
bool secret_is_one_folder(const problem_plan& plan) {
  int secret_groups = 0;
  // The comparison adds 1 for each group that is not the samples.
  for (const plan_group& group : plan.groups) secret_groups += group.name != kSampleGroup;
  return !plan.scoring && secret_groups == 1;
}

// For a kattis layout, a plan without points and with the groups sample and small puts small in
// data/secret; once the plan has points, it goes to data/secret/small.
std::string folder_of(const problem_plan& plan, const plan_group& group, set_layout layout) {
  switch (package_row_of(layout).folders) {
    case group_folders::kattis_data:
      if (group.name == kSampleGroup) return "data/sample";
      return secret_is_one_folder(plan) ? "data/secret" : "data/secret/" + group.name;
    case group_folders::none: return "";
    case group_folders::named: break;
  }
  return group.name;
}

}  // namespace

planned_problem planned_problem_of(const problem_plan& plan, set_layout layout) {
  planned_problem planned;
  manifest& header = planned.header;
  header.seed = plan.seed;
  header.layout = layout;
  header.problem = plan.name;
  header.title = plan.title;
  header.memory_limit_mb = plan.memory_limit_mb;
  // 0 stands for a plan that gives no time limit.
  header.time_limit_seconds = plan.time_limit_seconds.value_or(0);
  for (const plan_group& planned_group : plan.groups) {
    case_group group;
    group.name = planned_group.name;
    group.points = planned_group.points;
    group.case_count = static_cast<int>(planned_group.cases.size());
    group.directory = folder_of(plan, planned_group, layout);
    group.n_min = planned_group.n.low;
    group.n_max = planned_group.n.high;
    // A group without a range for m gets the widest int range, so these bounds exclude no value.
    group.m_min = planned_group.m ? planned_group.m->low : INT_MIN;
    group.m_max = planned_group.m ? planned_group.m->high : INT_MAX;
    for (const planned_case& listed : planned_group.cases) {
      // Cases of all groups go into one list in plan order; each group's case_count tells how many
      // of them in a row are its own.
      planned.cases.push_back({listed.n, listed.m, listed.cubes});
    }
    header.groups.push_back(std::move(group));
  }
  header.case_count = static_cast<int>(planned.cases.size());
  return planned;
}

planned_problem read_planned_problem(file_system& files, const std::string& path, set_layout layout,
                                     std::uint32_t seed_if_absent) {
  std::string reason;
  // One byte more than the limit is asked for, so that a plan that is too large shows by its size
  // instead of being parsed cut short.
  const std::string text = read_file_start(files, path, kMaxPlanBytes + 1, reason);
  if (!reason.empty()) throw failure(path + ": " + reason);
  if (text.size() > kMaxPlanBytes) {
    throw failure(path + ": larger than " + std::to_string(kMaxPlanBytes >> 20) + " MB");
  }
  planned_problem planned =
      planned_problem_of(parse_problem_plan(text, path, seed_if_absent), layout);
  const int points = points_of(planned.header.groups);
  const int required = package_row_of(layout).points_required;
  // A required sum of 0 or less means that the layout sets no rule. If it were 100, a scoring plan
  // with groups of 60 and 30 points would be refused with the sum 90.
  if (required > 0 && is_scoring(planned.header) && points != required) {
    throw failure(path + ": the groups' points sum to " + std::to_string(points) + "; " +
                  layout_name(layout) + " takes a problem only when they sum to " +
                  std::to_string(required));
  }
  return planned;
}

std::vector<package_file> package_files_of(const manifest& header) {
  const package_row& row = package_row_of(header.layout);
  return row.files_of ? row.files_of(header) : std::vector<package_file>();
}

void write_package_files(file_system& files, const manifest& header, const manifest* previous) {
  // Rendered from the earlier manifest, so these are the texts of the earlier plan in its own
  // layout, not what is on disk now.
  const std::vector<package_file> earlier =
      previous ? package_files_of(*previous) : std::vector<package_file>();
  for (const package_file& file : package_files_of(header)) {
    const std::size_t slash = file.name.rfind('/');
    if (slash != std::string::npos) {
      const std::string directory = file.name.substr(0, slash);
      if (file.only_when_missing && files.kind_of(directory) != file_kind::missing) {
        // A statement in any language is the setter's: none is added.
        std::vector<std::string> names;
        if (files.list_directory(directory, names).ok()) {
          bool has_statement = false;
          // Matches by prefix, so problem.en.tex and problem.pdf both count as a statement.
          for (const std::string& name : names) has_statement |= name.rfind("problem.", 0) == 0;
          if (has_statement) continue;
        }
      }
      const os_result made = files.make_directories(directory);
      if (!made.ok())
        throw failure("cannot create the directory " + directory + ": " + made.reason());
    }
    // Covers what the folder check does not: a file at the package's root, or one whose name does
    // not begin with "problem.".
    if (file.only_when_missing && files.kind_of(file.name) != file_kind::missing) continue;
    std::string text = file.text;
    if (file.keeps_other_keys) {
      if (const std::optional<yaml_document> on_disk = read_yaml_file(files, file.name)) {
        const yaml_document ours(file.text, file.name);
        std::optional<yaml_document> old_ours;
        for (const package_file& old : earlier) {
          if (old.name == file.name) old_ours.emplace(old.text, old.name);
        }
        // Stale keys must leave the disk text before the merge, which would otherwise keep them as
        // the setter's own. If the disk has type, grading and license and the new file writes none
        // of them, type and grading are dropped and license survives.
        const std::vector<std::string> dropped =
            keys_no_longer_written(old_ours ? &*old_ours : nullptr, ours, *on_disk);
        const yaml_document kept(without_top_level_keys(*on_disk, dropped), file.name);
        text = merged_yaml(ours, kept, file.keys_kept_from_disk);
      }
    }
    write_file_staged(files, file.name, text);
  }
}

}  // namespace cubecases
