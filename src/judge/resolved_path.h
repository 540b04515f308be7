// Where a file a judging run names lies, for the checks that keep the
// report and the page out of the set, and for the page's links.
#pragma once

#include <filesystem>
#include <string>

namespace cubecases {

// `name` (UTF-8, relative to the current directory) as an absolute path,
// with "." and "..", and the symbolic links of the part that exists,
// resolved.
std::filesystem::path resolved_path(const std::string& name);

}  // namespace cubecases
