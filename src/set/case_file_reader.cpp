#include "case_file_reader.h"

#include <climits>
#include <string_view>
#include <type_traits>

#include "case_input_rules.h"
#include "cube_draw.h"
#include "token_reader.h"

namespace cubecases {
namespace {

// case_input_rules.h states the problem's constants again, without
// cubecases' headers, for the validator: they must agree.
static_assert(case_input::kMinCubes == kMinCubes && case_input::kMaxCubes == kMaxCubes);
static_assert(case_input::kFaceCount == kFaceCount);
static_assert(std::is_same_v<case_input::cube_labels, cube_line>);

// One case input file open for reading through file_system, closed when
// this goes.
class open_case_file {
 public:
  open_case_file(file_system& files, const std::string& path, bool regular_only)
      : files_(files), path_(path) {
    const os_result opened = files_.open_for_reading(path, regular_only, file_);
    if (!opened.ok()) throw failure(path_ + ": " + opened.reason());
  }
  ~open_case_file() {
    // Nothing was written: a failing close loses nothing.
    (void)files_.close(file_);
  }
  open_case_file(const open_case_file&) = delete;
  open_case_file& operator=(const open_case_file&) = delete;

  // Reads up to `capacity` bytes into `into`: how many were read, 0 at the
  // end of the file.  Throws failure ("<path>: <why>") when it cannot.
  std::size_t read(char* into, std::size_t capacity) {
    std::size_t got = 0;
    const os_result read = files_.read(file_, into, capacity, got);
    if (!read.ok()) throw failure(path_ + ": " + read.reason());
    return got;
  }

 private:
  file_system& files_;
  const std::string& path_;
  os_file file_ = 0;
};

bool is_field_gap(char byte) { return byte == ' ' || byte == '\t'; }

// Reads one line of `count` int fields, as people write them by hand (see
// case_file_format::hand_written), into `values`: "" when it can, else
// the fault, naming `what` it expected.  The same signature as
// case_input::generated_fields.
std::string hand_written_fields(std::string_view line, bool /*ended_by_line_feed*/, int* values,
                                int count, const char* what) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  int found = 0;
  number_scanner first_bad;
  bool any_bad = false;
  for (std::size_t at = 0;;) {
    while (at < line.size() && is_field_gap(line[at])) ++at;
    if (at == line.size()) break;
    const std::size_t field = at;
    while (at < line.size() && !is_field_gap(line[at])) ++at;
    if (found < count) {
      number_scanner judge;
      judge.take(line.substr(field, at - field));
      const whole_number number = judge.value_within(INT_MIN, INT_MAX);
      if (number.found == whole_number::kind::value) {
        values[found] = static_cast<int>(number.value);
      } else if (!any_bad) {
        first_bad = judge;
        any_bad = true;
      }
    }
    ++found;
  }
  if (found != count) return case_input::wrong_field_count(what, found);
  if (any_bad) {
    return std::string("expected ") + what + ", found " + describe_found(first_bad.as_int());
  }
  return "";
}

}  // namespace

cube_case read_case_file(file_system& files, const std::string& path, const case_reading& how) {
  open_case_file file(files, path, how.regular_only);
  case_input::line_reader lines(
      [&file](char* into, std::size_t capacity) { return file.read(into, capacity); });
  cube_case result;
  const auto take_cube = [&result, &how](int cube, const cube_line& labels) {
    result.partners[cube] = partners_of(labels);
    if (how.lines != nullptr) how.lines[cube] = labels;
  };
  const case_input::case_fault fault =
      how.format == case_file_format::generated
          ? case_input::read_case(lines, case_input::generated_fields, result.n, result.m,
                                  take_cube)
          : case_input::read_case(lines, hand_written_fields, result.n, result.m, take_cube);
  if (fault.found()) throw failure(path + ":" + std::to_string(fault.line) + ": " + fault.why);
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
