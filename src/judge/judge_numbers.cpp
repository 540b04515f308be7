/*
 * Formats judging's numbers with snprintf, which cuts a text at 31 characters rather than overrun
 * its buffer.
 */
#include "judge_numbers.h"

#include <cmath>
#include <cstdio>

namespace cubecases {

std::string short_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

std::string megabytes_text(std::int64_t bytes) {
  char text[32];
  // ceil runs first, so 2.1 MB prints as 3 MB, not 2.
  std::snprintf(text, sizeof text, "%.0f MB", std::ceil(megabytes(bytes)));
  return text;
}

}  // namespace cubecases
