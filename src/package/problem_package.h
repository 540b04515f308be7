// A whole problem from its plan: the cases in groups, and the files a
// judge reads around them (the problem's description, each group's points
// and validator flags, the input validator, a statement to start from).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "case_layout.h"
#include "case_parameters.h"
#include "file_system.h"
#include "manifest.h"
#include "package_file.h"
#include "problem_plan.h"

namespace cubecases {

// A plan read for a run: the problem's header (its manifest without the
// cases: name, limits, groups in their folders) and its cases in order.
struct planned_problem {
  manifest header;
  std::vector<case_parameters> cases;
};

// The folder of each group of `plan` in `layout`:
//   kattis, kattis-2025-09
//            data/sample, then data/secret/<group> (data/secret itself
//            when the plan has no points and one group besides the samples)
//   cms      none: the cases are numbered across input/ and output/
//   dot, polygon  <group>
planned_problem planned_problem_of(const problem_plan& plan, set_layout layout);

// Reads the plan in the regular file `path` through `files` (at most
// kMaxPlanBytes) and makes the problem of it; the seed is the plan's, else
// `seed_if_absent`.  Throws `failure` ("problem.toml: No such file or
// directory", and those of parse_problem_plan).
planned_problem read_planned_problem(file_system& files, const std::string& path, set_layout layout,
                                     std::uint32_t seed_if_absent);

// The largest plan read: far more than 100,000 listed cases need.
inline constexpr std::size_t kMaxPlanBytes = std::size_t{4} << 20;

// The files around the cases of the problem `header` describes, as the
// package row of its layout writes them (kattis_package.h,
// kattis_2025_09_package.h, cms_package.h; none for dot and polygon).
std::vector<package_file> package_files_of(const manifest& header);

// Writes package_files_of(header) into the current directory, each by a
// staged write (write_file_staged); a statement is left alone when the
// package has one in any language.  Nothing else is touched: a setter's
// submissions, statement or other validators stay as they are.  With
// `previous`, the problem whose package was there before (its manifest),
// a YAML file merged with the one on disk drops the top-level keys that
// cubecases wrote for the earlier plan and no longer writes; with or
// without it, a grading key (type:, grading:) that the file no longer
// writes goes too, while a setter's own keys stay.
void write_package_files(file_system& files, const manifest& header,
                         const manifest* previous = nullptr);

}  // namespace cubecases
