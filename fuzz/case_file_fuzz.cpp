// libFuzzer target: the case-file reader against a plain reference.
//
// The first byte sets how many bytes each read hands out (1 to 256); the
// rest is the file.  The reader, in either layout, must accept exactly what
// the reference accepts, with the same n, m and cubes: in the hand-written
// layout whatever splits into valid lines and fields, in the generated
// layout only the very bytes the generator writes for that case.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "case_file_reader.h"
#include "cube_draw.h"
#include "fake_file_system.h"
#include "reference_number.h"
#include "token_reader.h"

namespace {

using namespace cubecases;
using fuzzing::read_reference;
using fuzzing::reference_number;

void check(bool holds) {
  if (!holds) std::abort();
}

struct reference_case {
  int n = 0;
  int m = 0;
  std::vector<cube_line> cubes;
};

// The fields of a line as int values, or nothing.
std::optional<std::vector<int>> fields_of(std::string_view line, std::size_t count) {
  std::vector<int> values;
  for (std::size_t at = 0; at < line.size();) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t begin = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at == begin) continue;
    const reference_number number =
        read_reference(line.substr(begin, at - begin), INT_MIN, INT_MAX);
    if (number.found != reference_number::kind::value) return std::nullopt;
    values.push_back(static_cast<int>(number.value));
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

// The hand-written layout, read plainly: lines split at line feeds, one CR
// before a line's end dropped, each at most kMaxCaseLineLength bytes.
std::optional<reference_case> read_hand_written(std::string_view file) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t feed = file.find('\n', at);
    const std::size_t end = feed == std::string_view::npos ? file.size() : feed;
    std::string_view line = file.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  if (lines.empty()) return std::nullopt;
  for (std::string_view line : lines) {
    if (line.size() > kMaxCaseLineLength) return std::nullopt;
  }
  const auto parameters = fields_of(lines[0], 2);
  if (!parameters) return std::nullopt;
  reference_case result;
  result.n = (*parameters)[0];
  result.m = (*parameters)[1];
  if (result.n < kMinCubes || result.n > kMaxCubes) return std::nullopt;
  if (lines.size() != static_cast<std::size_t>(result.n) + 1) return std::nullopt;
  for (int cube = 1; cube <= result.n; ++cube) {
    const auto labels = fields_of(lines[static_cast<std::size_t>(cube)], kFaceCount);
    if (!labels) return std::nullopt;
    cube_line line{};
    for (int at = 0; at < kFaceCount; ++at) line[at] = (*labels)[at];
    std::vector<bool> seen(kFaceCount + 1, false);
    for (label face : line) {
      if (face < 1 || face > kFaceCount || seen[face]) return std::nullopt;
      seen[face] = true;
    }
    result.cubes.push_back(line);
  }
  return result;
}

// What the generator writes for the case.
std::string generated_text(const reference_case& read) {
  std::string text = std::to_string(read.n) + " " + std::to_string(read.m) + "\n";
  for (const cube_line& line : read.cubes) {
    for (int at = 0; at < kFaceCount; ++at) {
      text += std::to_string(line[at]);
      text += at + 1 < kFaceCount ? ' ' : '\n';
    }
  }
  return text;
}

std::optional<cube_case> read_by_reader(std::string_view file, std::size_t chunk,
                                        case_file_format format) {
  // The file in memory, read in chunks of `chunk` bytes.
  testing::fake_file_system files(testing::fake_options::in_memory(chunk));
  files.memory["fuzz.in"] = {std::string(file), ""};
  std::optional<cube_case> read;
  try {
    read = read_case_file(files, "fuzz.in", {format, true});
  } catch (const failure&) {
  }
  // Opened once at a time, and closed.
  check(files.most_open_files() <= 1 && files.open_files() == 0);
  return read;
}

void check_same(const std::optional<cube_case>& read,
                const std::optional<reference_case>& expected) {
  check(read.has_value() == expected.has_value());
  if (!read) return;
  check(read->n == expected->n && read->m == expected->m);
  for (int cube = 0; cube < read->n; ++cube) {
    check(read->partners[cube] == partners_of(expected->cubes[static_cast<std::size_t>(cube)]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = std::size_t{data[0]} + 1;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::optional<reference_case> hand_written = read_hand_written(file);
  check_same(read_by_reader(file, chunk, case_file_format::hand_written), hand_written);

  std::optional<reference_case> generated = hand_written;
  if (generated && generated_text(*generated) != file) generated.reset();
  check_same(read_by_reader(file, chunk, case_file_format::generated), generated);
  return 0;
}
