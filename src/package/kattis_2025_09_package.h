// The files of a problem's package in the kattis-2025-09 layout, in the
// Kattis package format's version 2025-09, which BAPCtools reads:
// problem.yaml (with problem_format_version, a uuid, and limits.time_limit
// for a fixed time limit), each data folder's test_group.yaml (the
// validator's arguments as a list in input_validator_args; in a scoring
// problem data/secret's max_score and each group's), the inputs the
// validator must refuse in data/invalid_input (invalid_inputs.h: <name>.in,
// with <name>.yaml for the bounds of those refused for a group's), the
// validator input_validators/cubecases/validator.cpp and the statement
// statement/problem.en.tex to start from.  The plan states no
// expectations of programs, so there is no submissions/submissions.yaml.
#pragma once

#include <string>
#include <vector>

#include "manifest.h"
#include "package_file.h"

namespace cubecases {

std::vector<package_file> kattis_2025_09_package_files(const manifest& header);

// The name the uuid of a problem is derived from: "cubecases:<problem>:<seed>",
// so that the same plan writes the same uuid (name_based_uuid.h).
std::string uuid_name_of(const manifest& header);

}  // namespace cubecases
