// The files of a problem's package in the kattis layout, in the Kattis
// package format's first version (no problem_format_version), which
// DOMjudge imports too: problem.yaml, .timelimit for a fixed time limit,
// each data folder's testdata.yaml (data/ and data/secret too in a scoring
// problem), the validator input_validators/cubecases/validator.cpp and the
// statement problem_statement/problem.en.tex to start from.
#pragma once

#include <vector>

#include "manifest.h"
#include "package_file.h"

namespace cubecases {

std::vector<package_file> kattis_package_files(const manifest& header);

// The LaTeX statement to start from, problem.en.tex, which the 2025-09
// format keeps too (in statement/).
std::string kattis_statement_tex(const manifest& header);

}  // namespace cubecases
