// libFuzzer target: the strict integer reader on arbitrary standard input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "token_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::FILE* stream = fmemopen(input.empty() ? nullptr : input.data(), input.size(), "r");
  if (stream == nullptr) return 0;
  cubecases::token_reader reader(stream);
  for (;;) {
    const cubecases::int_token token = reader.next_int();
    const std::string shown = cubecases::describe_found(token);
    // A value reads back as itself; anything else is quoted within bounds.
    if (token.found == cubecases::int_token::kind::value) {
      const cubecases::int_token again = cubecases::parse_int_token(std::to_string(token.value));
      if (again.found != token.found || again.value != token.value) std::abort();
    } else if (shown.size() > 4 * cubecases::int_token::kShownLength + 40) {
      std::abort();
    }
    if (token.found == cubecases::int_token::kind::end_of_input) break;
    if (token.found != cubecases::int_token::kind::value && std::feof(stream)) break;
  }
  std::fclose(stream);
  return 0;
}
