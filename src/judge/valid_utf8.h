// Text that may go into the JSON report and the page whatever bytes it
// came from (a program's path, a case's file name).
#pragma once

#include <string>

namespace cubecases {

// `text` with every byte that is not part of valid UTF-8 replaced by
// U+FFFD, so that any program path can go into the JSON report.
// Complexity: O(text size).
std::string valid_utf8(const std::string& text);

}  // namespace cubecases
