#include "generate.h"

#include <random>
#include <string>

#include "case_files.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "cubecases_types.h"
#include "token_reader.h"

namespace cubecases {
namespace {

int read_int(token_reader& reader, int case_number, const char* expected) {
  const int_token token = reader.next_int();
  if (token.found != int_token::kind::value) {
    const std::string where = case_number > 0 ? "case " + std::to_string(case_number) + ": " : "";
    throw failure(where + "expected " + expected + ", found " + describe_found(token));
  }
  return token.value;
}

// Moves a complete case into place under its names.  The old answer file
// goes first, so that a new input file never stands beside an old answer;
// each step reaches the disk before the next, so that this holds even after
// a crash.
void publish_case(int case_number, const std::string& input_text, const std::string& answer_text) {
  const std::string input_name = input_file_name(case_number);
  const std::string answer_name = answer_file_name(case_number);
  staged_file input(input_name, input_text);
  staged_file answer(answer_name, answer_text);
  if (remove_file_if_present(answer_name)) sync_current_directory();
  input.commit();
  sync_current_directory();
  try {
    answer.commit();
  } catch (const failure&) {
    try {
      remove_file_if_present(input_name);
    } catch (const failure&) {
      // The answer's failure is the one to report.
    }
    throw;
  }
}

}  // namespace

void generate_cases(std::FILE* parameters, const generate_settings& settings, file_system&) {
  token_reader reader(parameters);
  const int case_count = read_int(reader, 0, "the number of cases");
  std::mt19937 engine(settings.seed);
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  cube_case current;
  for (int case_number = 1; case_number <= case_count; ++case_number) {
    current.n = read_int(reader, case_number, "n and m");
    if (!is_supported_cube_count(current.n)) {
      throw failure("case " + std::to_string(case_number) + ": " + unsupported_cube_count(current.n));
    }
    current.m = read_int(reader, case_number, "m");
    std::string input_text = std::to_string(current.n) + " " + std::to_string(current.m) + "\n";
    for (int cube = 0; cube < current.n; ++cube) {
      const cube_line line = draw_cube_line(next_random);
      append_cube_line(input_text, line);
      current.partners[cube] = partners_of(line);
    }
    const int answer = count_closed_flip_sets(current.partners.data(), current.n, current.m);
    publish_case(case_number, input_text, answer_file_text(answer));
  }
  if (case_count > 0) sync_current_directory();
}

}  // namespace cubecases
