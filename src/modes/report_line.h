// Lines a mode prints on standard output (--solve, --verify, --judge,
// --stress), each checked as it is written.
#pragma once

#include <cstdio>
#include <string>

namespace cubecases {

// Writes `line` and a line feed to `out`, or throws failure
// ("standard output: why") when it cannot take them.
void print_line(std::FILE* out, const std::string& line);

// Writes `line` as print_line does and flushes `out`, so that the line is
// out at once, whatever becomes of the run after it (an interruption, a
// crash), or throws as print_line does.
void print_line_flushed(std::FILE* out, const std::string& line);

// Writes `text` to `out` as it is, or throws as print_line does.
void print_text(std::FILE* out, const std::string& text);

// "1 case", "3 cases".
std::string plural(long long count, const char* one, const char* many);

}  // namespace cubecases
