#include "case_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "case_files.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "token_reader.h"

namespace cubecases {
namespace {

std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t begin = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > begin) fields.push_back(line.substr(begin, at - begin));
  }
  return fields;
}

class case_file_reader {
 public:
  explicit case_file_reader(const std::string& path) : path_(path), stream_(path) {
    if (!stream_) throw failure(path_ + ": " + std::strerror(errno));
  }

  // Reads the next line without its line end; false at the end of the file.
  bool next_line(std::string& line) {
    if (!std::getline(stream_, line)) {
      if (stream_.bad()) throw failure(path_ + ": " + std::strerror(errno));
      return false;
    }
    ++line_number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  // Fails naming the line just read, or the given line.
  [[noreturn]] void fail(const std::string& why) const { fail_at(line_number_, why); }
  [[noreturn]] void fail_at(int line, const std::string& why) const {
    throw failure(path_ + ":" + std::to_string(line) + ": " + why);
  }

  int line_number() const { return line_number_; }

 private:
  std::string path_;
  std::ifstream stream_;
  int line_number_ = 0;
};

// Parses a line of `count` integer fields, or fails naming `what` it expected.
std::vector<int> parse_int_fields(case_file_reader& reader, const std::string& line,
                                  std::size_t count, const char* what) {
  const std::vector<std::string> fields = split_fields(line);
  if (fields.size() != count) {
    reader.fail(std::string("expected ") + what + ", found " + std::to_string(fields.size()) +
                (fields.size() == 1 ? " field" : " fields"));
  }
  std::vector<int> values;
  for (const std::string& field : fields) {
    const int_token token = parse_int_token(field);
    if (token.found != int_token::kind::value) {
      reader.fail(std::string("expected ") + what + ", found " + describe_found(token));
    }
    values.push_back(token.value);
  }
  return values;
}

bool file_exists(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0;
}

}  // namespace

cube_case read_case_file(const std::string& path) {
  case_file_reader reader(path);
  std::string line;
  cube_case result;
  if (!reader.next_line(line)) reader.fail_at(1, "expected n and m, found end of file");
  const std::vector<int> parameters = parse_int_fields(reader, line, 2, "n and m");
  result.n = parameters[0];
  result.m = parameters[1];
  if (!is_supported_cube_count(result.n)) reader.fail(unsupported_cube_count(result.n));
  for (int cube = 0; cube < result.n; ++cube) {
    if (!reader.next_line(line)) {
      reader.fail_at(reader.line_number() + 1, "expected cube " + std::to_string(cube + 1) +
                                                   " of " + std::to_string(result.n) +
                                                   ", found end of file");
    }
    const std::vector<int> labels = parse_int_fields(reader, line, kFaceCount, "six labels");
    cube_line drawn{};
    std::copy(labels.begin(), labels.end(), drawn.begin());
    if (!is_arrangement(drawn)) reader.fail("the labels are not an arrangement of 1 to 6");
    result.partners[cube] = partners_of(drawn);
  }
  if (reader.next_line(line)) reader.fail("extra line after the last cube");
  return result;
}

directory_check check_current_directory() {
  directory_check report;
  for (int case_number = 1;; ++case_number) {
    const std::string input_name = input_file_name(case_number);
    if (!file_exists(input_name)) break;
    ++report.cases_checked;
    const std::string prefix = "case " + std::to_string(case_number) + ": ";
    int answer = 0;
    try {
      const cube_case read = read_case_file(input_name);
      answer = count_closed_flip_sets(read.partners.data(), read.n, read.m);
    } catch (const failure& error) {
      report.faults.push_back(prefix + error.what());
      continue;
    }
    const std::string answer_name = answer_file_name(case_number);
    std::ifstream answer_stream(answer_name, std::ios::binary);
    if (!answer_stream) {
      report.faults.push_back(prefix + answer_name + ": " + std::strerror(errno));
      continue;
    }
    // A correct answer file is at most 11 bytes; read a little more to see
    // whether there is anything beyond it.
    char buffer[64];
    answer_stream.read(buffer, sizeof buffer);
    const std::string found(buffer, static_cast<std::size_t>(answer_stream.gcount()));
    const std::string expected = answer_file_text(answer);
    if (found != expected) {
      report.faults.push_back(prefix + answer_name + ": holds " + quote_for_message(found) +
                              ", expected " + quote_for_message(expected));
    }
  }
  return report;
}

void solve_case_files(const std::vector<std::string>& paths, int, file_system&, std::FILE* out) {
  for (const std::string& path : paths) {
    const cube_case read = read_case_file(path);
    std::fprintf(out, "%d\n", count_closed_flip_sets(read.partners.data(), read.n, read.m));
  }
}

bool verify_current_directory(int, file_system&, std::FILE* out) {
  const directory_check report = check_current_directory();
  for (const std::string& fault : report.faults) std::fprintf(out, "%s\n", fault.c_str());
  if (report.cases_checked == 0) {
    std::fprintf(out, "no cases to check: .1.in is missing\n");
  } else if (report.faults.empty()) {
    std::fprintf(out, "%d cases checked, all sound\n", report.cases_checked);
  } else {
    std::fprintf(out, "%d cases checked, %zu faulty\n", report.cases_checked, report.faults.size());
  }
  return report.cases_checked > 0 && report.faults.empty();
}

}  // namespace cubecases
