// The files of a cms task around its cases: task.yaml, and gen/GEN with
// its groups and their points (a pass-fail problem's: the samples at 0 and
// one group of 100).
#pragma once

#include <vector>

#include "manifest.h"
#include "package_file.h"

namespace cubecases {

std::vector<package_file> cms_package_files(const manifest& header);

}  // namespace cubecases
