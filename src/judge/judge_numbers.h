// The numbers of judging's messages, reports and pages: seconds and
// megabytes as the lines print them.
#pragma once

#include <cstdint>
#include <string>

namespace cubecases {

// A number of seconds or megabytes for a message: "2", "0.5", "1.25".
std::string short_number(double value);

// A time to the hundredth of a second: "0.25 s".
std::string seconds_text(double seconds);

// `bytes` in megabytes (2^20 bytes), not rounded.
double megabytes(std::int64_t bytes);

// `bytes` in whole megabytes, rounded up: "3 MB".
std::string megabytes_text(std::int64_t bytes);

}  // namespace cubecases
