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

// The rules of a case input file, line by line: a line "n m", then n cube
// lines, each an arrangement of 1 to 6, then nothing; and, for the
// generated layout, the exact bytes cubecases writes.  This is the one
// reading of a case file: cubecases reads case files through it
// (case_file_reader), and the input validator a problem package carries
// is the validator's main with this header pasted in (src/validator/), so
// a file --verify accepts is one the validator accepts, and their reasons
// read the same.  Standard library only, and no exceptions: a fault is
// returned as text.

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace cubecases::case_input {

// The supported number of cubes in one case, and the labels of a cube.
inline constexpr int kMinCubes = 1;
inline constexpr int kMaxCubes = 1009;
inline constexpr int kFaceCount = 6;

// The longest line a case file may hold, not counting its line end.  A
// line of the generated layout has at most 16 bytes; the bound leaves room
// for hand-written spacing and keeps the memory and the bytes read for any
// file small: reading stops at the first longer line, and reads no more
// than kMaxCubes + 2 lines of this length plus one chunk of read-ahead.
inline constexpr std::size_t kMaxLineLength = 256;

// What a line_reader reads at a time: a whole generated file of the
// largest case (about 12 KB) in one read, and at least two of the longest
// lines.
inline constexpr std::size_t kReadChunk = 16384;
static_assert(kReadChunk >= 2 * (kMaxLineLength + 2));

// Cuts a file, read a chunk at a time, into lines, in memory bounded by
// the chunk whatever the file holds.  Read is a callable
// `std::size_t read(char* into, std::size_t capacity)` that returns the
// number of bytes it read, 0 at the end of the file, and deals with its
// own errors.
template <class Read>
class line_reader {
 public:
  explicit line_reader(Read read) : read_(std::move(read)) {}
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  enum class outcome {
    line,      // a line was read
    end,       // the file has no more lines
    too_long,  // the next line has more than kMaxLineLength bytes, its CR not counted
  };

  // Reads the next line: `line` is its bytes without the line feed (a
  // carriage return before it stays in), `ended_by_line_feed` whether a
  // line feed ended it rather than the end of the file.  `line` stays
  // valid until the next call.  Constraint: not called again after
  // too_long.
  outcome next(std::string_view& line, bool& ended_by_line_feed) {
    for (;;) {
      const char* begin = buffer_ + begin_;
      const std::size_t held = end_ - begin_;
      const void* feed = std::memchr(begin, '\n', held);
      if (feed != nullptr || at_end_) {
        if (feed == nullptr && held == 0) return outcome::end;
        const std::size_t length =
            feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin)
                            : held;
        ++line_number_;
        line = std::string_view(begin, length);
        ended_by_line_feed = feed != nullptr;
        begin_ += feed != nullptr ? length + 1 : length;
        const bool carriage_return = length > 0 && line.back() == '\r';
        if (length - (carriage_return ? 1 : 0) > kMaxLineLength) return outcome::too_long;
        return outcome::line;
      }
      // No line end yet: more than a longest line and its CR means too long.
      if (held > kMaxLineLength + 1) {
        ++line_number_;
        return outcome::too_long;
      }
      std::memmove(buffer_, begin, held);
      begin_ = 0;
      end_ = held;
      const std::size_t got = read_(buffer_ + end_, sizeof buffer_ - end_);
      if (got == 0) at_end_ = true;
      end_ += got;
    }
  }

  // The number of the line read last, or found too long, counting from 1;
  // 0 before the first.
  int line_number() const { return line_number_; }

 private:
  Read read_;
  char buffer_[kReadChunk];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  int line_number_ = 0;
};
template <class Read>
line_reader(Read) -> line_reader<Read>;

// `bytes` in double quotes for a message: bytes that are not printable
// ASCII (control bytes, DEL and bytes above 0x7f; and the quote and the
// backslash) written as \xNN, and anything past the first kShownLength
// bytes cut off with "...".  cubecases' quote_for_message is this.
inline constexpr std::size_t kShownLength = 40;
inline std::string quoted(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  const std::size_t length = bytes.size() < kShownLength ? bytes.size() : kShownLength;
  for (std::size_t at = 0; at < length; ++at) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xf];
    }
  }
  if (bytes.size() > length) shown += "...";
  shown += "\"";
  return shown;
}

// One field of a line judged as a number, as cubecases judges every
// number it reads: an optional '+' or '-' and one or more decimal digits
// (leading zeros allowed, however many), within the range of int.
class number_field {
 public:
  enum class kind { value, malformed, out_of_range };

  explicit number_field(std::string_view bytes) : bytes_(bytes) {
    std::size_t at = 0;
    if (at < bytes.size() && (bytes[at] == '+' || bytes[at] == '-')) ++at;
    const std::size_t digits = at;
    // Beyond this the exact magnitude no longer matters.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 40;
    std::int64_t magnitude = 0;
    for (; at < bytes.size(); ++at) {
      const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) - '0';
      if (digit > 9) return;  // malformed
      magnitude = magnitude >= kBeyond ? kBeyond : magnitude * 10 + digit;
    }
    if (at == digits) return;  // no digit: malformed
    const std::int64_t value = bytes[0] == '-' ? -magnitude : magnitude;
    if (value < INT_MIN || value > INT_MAX) {
      found_ = kind::out_of_range;
      return;
    }
    found_ = kind::value;
    value_ = static_cast<int>(value);
    leading_zero_ = bytes[digits] == '0' && bytes.size() - digits > 1;
  }

  kind found() const { return found_; }
  int value() const { return value_; }

  // For a value, how it departs from plain decimal as std::to_string writes
  // it, for a message ("leading zero in \"01\""); "" when it does not.
  std::string spelling_fault() const {
    if (bytes_[0] == '+') return "'+' sign in " + quoted(bytes_);
    if (leading_zero_) return "leading zero in " + quoted(bytes_);
    if (bytes_[0] == '-' && value_ == 0) return "minus sign on zero in " + quoted(bytes_);
    return "";
  }

  // For a field that is no value, what it is, for a message.
  std::string described() const {
    return quoted(bytes_) + (found_ == kind::out_of_range ? ", beyond the range of int" : "");
  }

 private:
  std::string_view bytes_;
  kind found_ = kind::malformed;
  int value_ = 0;
  bool leading_zero_ = false;
};

// The fault of a line with `found` fields where it must have another
// number, naming `what` it must hold.
inline std::string wrong_field_count(const char* what, int found) {
  return std::string("expected ") + what + ", found " + std::to_string(found) +
         (found == 1 ? " field" : " fields");
}

// Reads one line of the generated layout, `count` int fields, into
// `values`: "" when it is in that layout, else its first departure,
// naming `what` it must hold.  A space or tab out of place, or a value
// spelt otherwise than in plain decimal, is named as soon as it is met;
// then a wrong number of fields, a field that is no int, a CR LF line end
// and a missing final line feed, in that order.
inline std::string generated_fields(std::string_view line, bool ended_by_line_feed, int* values,
                                    int count, const char* what) {
  const bool carriage_return = !line.empty() && line.back() == '\r';
  if (carriage_return) line.remove_suffix(1);
  const auto is_gap = [](char byte) { return byte == ' ' || byte == '\t'; };
  int found = 0;
  std::string first_bad;
  for (std::size_t at = 0;;) {
    const std::size_t gap = at;
    bool tab = false;
    for (; at < line.size() && is_gap(line[at]); ++at) tab = tab || line[at] == '\t';
    if (at > gap) {
      if (tab) return "tab";
      if (gap == 0) return "space at the start of the line";
      if (at == line.size()) return "space at the end of the line";
      if (at - gap > 1) return "more than one space between fields";
    }
    if (at == line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !is_gap(line[at])) ++at;
    if (found < count) {
      const number_field field(line.substr(start, at - start));
      if (field.found() == number_field::kind::value) {
        values[found] = field.value();
        const std::string spelling = field.spelling_fault();
        if (!spelling.empty()) return spelling;
      } else if (first_bad.empty()) {
        first_bad = field.described();
      }
    }
    ++found;
  }
  if (found != count) return wrong_field_count(what, found);
  if (!first_bad.empty()) return std::string("expected ") + what + ", found " + first_bad;
  if (carriage_return) return "CR LF line end";
  if (!ended_by_line_feed) return "no final line feed";
  return "";
}

// The fault of a case file: the line it is on and why; none when `why` is
// empty.
struct case_fault {
  int line = 0;
  std::string why;

  bool found() const { return !why.empty(); }
};

// The labels of one cube line, in its order.
using cube_labels = std::array<int, kFaceCount>;

// True when `labels` holds each of 1 to 6 exactly once.
inline bool is_arrangement(const cube_labels& labels) {
  bool seen[kFaceCount + 1] = {};
  for (const int label : labels) {
    if (label < 1 || label > kFaceCount || seen[label]) return false;
    seen[label] = true;
  }
  return true;
}

// Reads one case input file from `lines`: the line "n m" with n from
// kMinCubes to kMaxCubes, then n cube lines, each an arrangement of 1 to
// 6, then the end of the file.  The fields of each line are read by
// `read_fields`, a callable with the signature of generated_fields (which
// reads the generated layout).  `n` and `m` are set once the first line
// is read; `take_cube(index, labels)` is called for each cube, from 0.
// Returns the first fault, or none.  Complexity: O(bytes read).
template <class Read, class ReadFields, class TakeCube>
case_fault read_case(line_reader<Read>& lines, ReadFields&& read_fields, int& n, int& m,
                     TakeCube&& take_cube) {
  using outcome = typename line_reader<Read>::outcome;
  std::string_view line;
  bool ended_by_line_feed = false;
  outcome got = lines.next(line, ended_by_line_feed);
  if (got == outcome::too_long) return {lines.line_number(), "line too long"};
  if (got == outcome::end) return {1, "expected n and m, found end of file"};
  int parameters[2] = {};
  std::string why = read_fields(line, ended_by_line_feed, parameters, 2, "n and m");
  if (!why.empty()) return {1, why};
  n = parameters[0];
  m = parameters[1];
  if (n < kMinCubes || n > kMaxCubes) {
    return {1, "n must be between " + std::to_string(kMinCubes) + " and " +
                   std::to_string(kMaxCubes) + ", got " + std::to_string(n)};
  }
  for (int cube = 0; cube < n; ++cube) {
    got = lines.next(line, ended_by_line_feed);
    if (got == outcome::too_long) return {lines.line_number(), "line too long"};
    if (got == outcome::end) {
      return {lines.line_number() + 1, "expected cube " + std::to_string(cube + 1) + " of " +
                                           std::to_string(n) + ", found end of file"};
    }
    cube_labels labels{};
    why = read_fields(line, ended_by_line_feed, labels.data(), kFaceCount, "six labels");
    if (!why.empty()) return {lines.line_number(), why};
    if (!is_arrangement(labels)) {
      return {lines.line_number(), "the labels are not an arrangement of 1 to 6"};
    }
    take_cube(cube, labels);
  }
  got = lines.next(line, ended_by_line_feed);
  if (got == outcome::too_long) return {lines.line_number(), "line too long"};
  if (got == outcome::line) return {lines.line_number(), "extra line after the last cube"};
  return {};
}

}  // namespace cubecases::case_input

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
