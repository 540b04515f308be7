// The files of a cms task around its cases: task.yaml, and in a scoring
// problem gen/GEN with its groups and their points.
#pragma once

#include <vector>

#include "manifest.h"
#include "package_file.h"

namespace cubecases {

std::vector<package_file> cms_package_files(const manifest& header);

}  // namespace cubecases
