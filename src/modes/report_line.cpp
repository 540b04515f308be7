#include "report_line.h"

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace cubecases {

void print_line(std::FILE* out, const std::string& line) {
  if (std::fprintf(out, "%s\n", line.c_str()) < 0 || std::ferror(out)) {
    throw failure(std::string("standard output: ") + std::strerror(errno));
  }
}

std::string plural(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace cubecases
