#include "case_file_reader.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "cube_draw.h"
#include "token_reader.h"

namespace cubecases {
namespace {

// Big enough for a whole generated file of the largest case (about 12 KB)
// in one read, and at least two of the longest lines.
constexpr std::size_t kReadChunk = 16384;
static_assert(kReadChunk >= 2 * (kMaxCaseLineLength + 2));

// One case input file, read line by line in chunks through file_system, in
// memory bounded by the chunk whatever the file holds.
class case_file_reader {
 public:
  case_file_reader(file_system& files, const std::string& path, bool regular_only)
      : files_(files), path_(path) {
    const os_result opened = files_.open_for_reading(path, regular_only, file_);
    if (!opened.ok()) throw failure(path_ + ": " + opened.reason());
  }
  ~case_file_reader() {
    // Nothing was written: a failing close loses nothing.
    (void)files_.close(file_);
  }
  case_file_reader(const case_file_reader&) = delete;
  case_file_reader& operator=(const case_file_reader&) = delete;

  // Reads the next line: `line` is its bytes without the line feed (a
  // carriage return before it stays in), `ended_by_line_feed` whether a
  // line feed ended it rather than the end of the file.  False at the end.
  bool next_line(std::string_view& line, bool& ended_by_line_feed) {
    for (;;) {
      const char* begin = buffer_ + begin_;
      const std::size_t held = end_ - begin_;
      const void* feed = std::memchr(begin, '\n', held);
      if (feed != nullptr || at_end_) {
        if (feed == nullptr && held == 0) return false;
        const std::size_t length =
            feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin)
                            : held;
        ++line_number_;
        line = std::string_view(begin, length);
        ended_by_line_feed = feed != nullptr;
        begin_ += feed != nullptr ? length + 1 : length;
        const bool carriage_return = length > 0 && line.back() == '\r';
        if (length - (carriage_return ? 1 : 0) > kMaxCaseLineLength) fail("line too long");
        return true;
      }
      // No line end yet: more than a longest line and its CR means too long.
      if (held > kMaxCaseLineLength + 1) fail_at(line_number_ + 1, "line too long");
      std::memmove(buffer_, begin, held);
      begin_ = 0;
      end_ = held;
      std::size_t got = 0;
      const os_result read = files_.read(file_, buffer_ + end_, sizeof buffer_ - end_, got);
      if (!read.ok()) throw failure(path_ + ": " + read.reason());
      if (got == 0) at_end_ = true;
      end_ += got;
    }
  }

  // Fails naming the line just read, or the given line.
  [[noreturn]] void fail(const std::string& why) const { fail_at(line_number_, why); }
  [[noreturn]] void fail_at(int line, const std::string& why) const {
    throw failure(path_ + ":" + std::to_string(line) + ": " + why);
  }

  int line_number() const { return line_number_; }

 private:
  file_system& files_;
  const std::string& path_;
  os_file file_ = 0;
  char buffer_[kReadChunk];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  int line_number_ = 0;
};

bool is_field_gap(char byte) { return byte == ' ' || byte == '\t'; }

const char* spelling_fault(number_spelling spelling) {
  switch (spelling) {
    case number_spelling::plus_sign: return "'+' sign in ";
    case number_spelling::leading_zero: return "leading zero in ";
    case number_spelling::minus_zero: return "minus sign on zero in ";
    case number_spelling::plain: break;
  }
  return "";
}

// Reads one line of `count` int fields into `values`, or fails naming
// `what` it expected.  In the generated layout every departure from it
// fails too, the first in the line's byte order.
void read_fields(case_file_reader& reader, std::string_view line, bool ended_by_line_feed,
                 case_file_format format, int* values, int count, const char* what) {
  const bool strict = format == case_file_format::generated;
  const bool carriage_return = !line.empty() && line.back() == '\r';
  if (carriage_return) line.remove_suffix(1);
  int found = 0;
  number_scanner first_bad;
  bool any_bad = false;
  for (std::size_t at = 0;;) {
    const std::size_t gap = at;
    bool tab = false;
    for (; at < line.size() && is_field_gap(line[at]); ++at) {
      if (line[at] == '\t') tab = true;
    }
    if (strict && at > gap) {
      if (tab) reader.fail("tab");
      if (gap == 0) reader.fail("space at the start of the line");
      if (at == line.size()) reader.fail("space at the end of the line");
      if (at - gap > 1) reader.fail("more than one space between fields");
    }
    if (at == line.size()) break;
    const std::size_t field = at;
    while (at < line.size() && !is_field_gap(line[at])) ++at;
    number_scanner judge;
    judge.take(line.substr(field, at - field));
    if (found < count) {
      const whole_number number = judge.value_within(INT_MIN, INT_MAX);
      if (number.found == whole_number::kind::value) {
        values[found] = static_cast<int>(number.value);
        if (strict && judge.spelling() != number_spelling::plain) {
          reader.fail(spelling_fault(judge.spelling()) + quote_for_message(judge.kept()));
        }
      } else if (!any_bad) {
        first_bad = judge;
        any_bad = true;
      }
    }
    ++found;
  }
  if (found != count) {
    reader.fail(std::string("expected ") + what + ", found " + std::to_string(found) +
                (found == 1 ? " field" : " fields"));
  }
  if (any_bad) {
    reader.fail(std::string("expected ") + what + ", found " + describe_found(first_bad.as_int()));
  }
  if (strict && carriage_return) reader.fail("CR LF line end");
  if (strict && !ended_by_line_feed) reader.fail("no final line feed");
}

}  // namespace

cube_case read_case_file(file_system& files, const std::string& path, const case_reading& how) {
  case_file_reader reader(files, path, how.regular_only);
  std::string_view line;
  bool ended_by_line_feed = false;
  cube_case result;
  if (!reader.next_line(line, ended_by_line_feed)) {
    reader.fail_at(1, "expected n and m, found end of file");
  }
  int parameters[2] = {};
  read_fields(reader, line, ended_by_line_feed, how.format, parameters, 2, "n and m");
  result.n = parameters[0];
  result.m = parameters[1];
  if (!is_supported_cube_count(result.n)) reader.fail(unsupported_cube_count(result.n));
  for (int cube = 0; cube < result.n; ++cube) {
    if (!reader.next_line(line, ended_by_line_feed)) {
      reader.fail_at(reader.line_number() + 1, "expected cube " + std::to_string(cube + 1) +
                                                   " of " + std::to_string(result.n) +
                                                   ", found end of file");
    }
    cube_line labels{};
    read_fields(reader, line, ended_by_line_feed, how.format, labels.data(), kFaceCount,
                "six labels");
    if (!is_arrangement(labels)) reader.fail("the labels are not an arrangement of 1 to 6");
    result.partners[cube] = partners_of(labels);
  }
  if (reader.next_line(line, ended_by_line_feed)) reader.fail("extra line after the last cube");
  return result;
}

cube_case read_case_file(const std::string& path) {
  return read_case_file(system_file_system(), path, {});
}

std::string read_file_start(file_system& files, const std::string& name, std::size_t capacity,
                            std::string& reason) {
  os_file file = 0;
  const os_result opened = files.open_for_reading(name, /*regular_only=*/true, file);
  if (!opened.ok()) {
    reason = opened.reason();
    return "";
  }
  std::string bytes(capacity, '\0');
  std::size_t held = 0;
  while (held < capacity) {
    std::size_t got = 0;
    const os_result read = files.read(file, &bytes[held], capacity - held, got);
    if (!read.ok()) {
      reason = read.reason();
      break;
    }
    if (got == 0) break;
    held += got;
  }
  (void)files.close(file);
  bytes.resize(held);
  return bytes;
}

}  // namespace cubecases
