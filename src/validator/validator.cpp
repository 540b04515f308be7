// The input validator of a problem package written by cubecases, run by
// judges (Kattis' problemtools, DOMjudge) on every input file: it reads one
// case on standard input and exits with 42 when it is valid, or with 43 and
// a one-line reason on standard error ("line 3: tab") when it is not.
//
// Valid means exactly the bytes cubecases writes for a case: a line "n m",
// n from 1 to 1009 and m any int, both in plain decimal and separated by
// one space; then n lines of one cube each, an arrangement of the labels 1
// to 6 separated by single spaces; every line ended by a line feed, and
// nothing after the last.  The group's bounds, from input_validator_flags,
// come as arguments, any of them in any order, each an int and inclusive;
// those not given are n from 1 to 1009 and m any int:
//
//   validator n_min=1 n_max=10 m_min=-1 m_max=11 < case.in
//
// A judge that checks whether its data reach the bounds (BAPCtools' `bt
// constraints`) adds "--constraints_file PATH", two arguments, anywhere
// among them.  Then a valid case writes to PATH, a line each for n and m,
// the value the case gives it against the bounds it was held to, in the
// form BAPCtools' own validators write and `bt constraints` merges over
// all its cases:
//
//   validator.cpp:n n 0 1 10 10 1 10
//   validator.cpp:m m 0 0 4 4 -2147483648 2147483647
//
// that is the place of the check, the name, whether the value is the lower
// bound and whether it is the upper (1 or 0), the smallest and the largest
// value seen (here both the case's), and the lower and the upper bound.
// An invalid case writes nothing.
//
// An unknown or malformed argument, a standard input that cannot be read
// or a constraints file that cannot be written, is a fault of the package
// or the judge, not of the input: it is reported on standard error with
// status 1, so that it is not taken for a verdict.
//
// One C++17 source file, standard library only.  The rules of a case file
// below are those cubecases itself reads generated files by (--verify),
// pasted into this file when cubecases is built.

#include "case_input_rules.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// Standard input in binary mode, so that every byte is judged as it is (a
// CR LF stays one).  Only Windows reads in text mode, and no standard call
// changes the mode of an open stream there: freopen with no file name
// fails and closes the stream.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using namespace cubecases::case_input;

constexpr int kValid = 42;
constexpr int kInvalid = 43;
constexpr int kValidatorFault = 1;

// The bounds of a group on n and m, inclusive.
struct bounds {
  int n_min = kMinCubes;
  int n_max = kMaxCubes;
  int m_min = INT_MIN;
  int m_max = INT_MAX;
};

// The flag before the path of the constraints file, and the place the
// checks of n and m are named by there.
constexpr std::string_view kConstraintsFlag = "--constraints_file";
constexpr const char* kCheckPlace = "validator.cpp";

// Reads the arguments, each "name=value" or the constraints flag and its
// path, into `limits` and `constraints_file` (left empty when not given):
// "" when they are valid, else why not.
std::string read_arguments(int argc, char** argv, bounds& limits, std::string& constraints_file) {
  struct bound {
    const char* name;
    int bounds::*value;
  };
  static const bound kBounds[] = {{"n_min", &bounds::n_min},
                                  {"n_max", &bounds::n_max},
                                  {"m_min", &bounds::m_min},
                                  {"m_max", &bounds::m_max}};
  bool given[4] = {};
  bool constraints_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == kConstraintsFlag) {
      if (constraints_given) return std::string(kConstraintsFlag) + " given twice";
      if (i + 1 == argc || *argv[i + 1] == '\0') {
        return std::string(kConstraintsFlag) + " is not followed by a file path";
      }
      constraints_file = argv[++i];
      constraints_given = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    int which = 0;
    while (which < 4 && (equals == std::string_view::npos || name != kBounds[which].name)) ++which;
    if (which == 4) {
      return "unknown argument " + quoted(argument) + "; the known ones are n_min=, n_max=, " +
             "m_min= and m_max=";
    }
    if (given[which]) return std::string(kBounds[which].name) + " given twice";
    const number_field value(argument.substr(equals + 1));
    if (value.found() != number_field::kind::value) {
      return "the value of " + quoted(argument) + " is not an int";
    }
    limits.*kBounds[which].value = value.value();
    given[which] = true;
  }
  if (limits.n_min > limits.n_max) return "n_min is above n_max";
  if (limits.m_min > limits.m_max) return "m_min is above m_max";
  return "";
}

// Why n and m of a case are out of `limits`, or "".
std::string outside(int n, int m, const bounds& limits) {
  const auto bound = [](const char* what, int value, const char* side, const char* name,
                        int limit) {
    return std::string(what) + " = " + std::to_string(value) + " is " + side + " " + name + " = " +
           std::to_string(limit);
  };
  if (n < limits.n_min) return bound("n", n, "below", "n_min", limits.n_min);
  if (n > limits.n_max) return bound("n", n, "above", "n_max", limits.n_max);
  if (m < limits.m_min) return bound("m", m, "below", "m_min", limits.m_min);
  if (m > limits.m_max) return bound("m", m, "above", "m_max", limits.m_max);
  return "";
}

// Writes the constraints file at `path` for the valid case n, m held to
// `limits`: "" when it is written, else why not.
std::string write_constraints(const std::string& path, int n, int m, const bounds& limits) {
  // Binary, so that lines end in LF on Windows too.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return "cannot write the constraints file " + quoted(path) + ": " + std::strerror(errno);
  }
  const auto line = [file](const char* name, int value, int low, int high) {
    return std::fprintf(file, "%s:%s %s %d %d %d %d %d %d\n", kCheckPlace, name, name,
                        value == low ? 1 : 0, value == high ? 1 : 0, value, value, low, high) > 0;
  };
  const bool written =
      line("n", n, limits.n_min, limits.n_max) && line("m", m, limits.m_min, limits.m_max);
  const int write_error = errno;
  if (std::fclose(file) != 0 || !written) {
    return "cannot write the constraints file " + quoted(path) + ": " +
           std::strerror(written ? errno : write_error);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  bounds limits;
  std::string constraints_file;
  const std::string usage_fault = read_arguments(argc, argv, limits, constraints_file);
  if (!usage_fault.empty()) {
    std::fprintf(stderr, "input validator: %s\n", usage_fault.c_str());
    return kValidatorFault;
  }
  int read_error = 0;
  line_reader lines([&read_error](char* into, std::size_t capacity) {
    const std::size_t got = std::fread(into, 1, capacity, stdin);
    if (got == 0 && std::ferror(stdin)) read_error = errno != 0 ? errno : EIO;
    return got;
  });
  int n = 0;
  int m = 0;
  case_fault fault = read_case(lines, generated_fields, n, m, [](int, const cube_labels&) {});
  if (read_error != 0) {
    std::fprintf(stderr, "input validator: cannot read standard input: %s\n",
                 std::strerror(read_error));
    return kValidatorFault;
  }
  if (!fault.found()) fault = {1, outside(n, m, limits)};
  if (fault.found()) {
    std::fprintf(stderr, "line %d: %s\n", fault.line, fault.why.c_str());
    return kInvalid;
  }
  if (!constraints_file.empty()) {
    const std::string write_fault = write_constraints(constraints_file, n, m, limits);
    if (!write_fault.empty()) {
      std::fprintf(stderr, "input validator: %s\n", write_fault.c_str());
      return kValidatorFault;
    }
  }
  return kValid;
}
