#include "report_line.h"

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace cubecases {
namespace {

// Throws the failure of a write to standard output that did not go through.
[[noreturn]] void output_failed() {
  throw failure(std::string("standard output: ") + std::strerror(errno));
}

}  // namespace

void print_line(std::FILE* out, const std::string& line) {
  if (std::fprintf(out, "%s\n", line.c_str()) < 0 || std::ferror(out)) output_failed();
}

void print_line_flushed(std::FILE* out, const std::string& line) {
  print_line(out, line);
  if (std::fflush(out) != 0) output_failed();
}

void print_text(std::FILE* out, const std::string& text) {
  if (std::fputs(text.c_str(), out) < 0 || std::ferror(out)) output_failed();
}

std::string plural(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace cubecases
