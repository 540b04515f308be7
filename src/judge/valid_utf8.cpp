#include "valid_utf8.h"

#include <cstddef>

namespace cubecases {

std::string valid_utf8(const std::string& text) {
  static const char kReplacement[] = "\xef\xbf\xbd";  // U+FFFD
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // The length of the sequence `byte` starts, and the range its second
    // byte must lie in (which rules out overlong forms and surrogates).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (byte < 0x80) length = 1;
    else if (byte >= 0xc2 && byte <= 0xdf) length = 2;
    else if (byte >= 0xe0 && byte <= 0xef) {
      length = 3;
      if (byte == 0xe0) low = 0xa0;
      if (byte == 0xed) high = 0x9f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      length = 4;
      if (byte == 0xf0) low = 0x90;
      if (byte == 0xf4) high = 0x8f;
    }
    bool valid = length > 0 && at + length <= text.size();
    for (std::size_t next = 1; valid && next < length; ++next) {
      const auto follower = static_cast<unsigned char>(text[at + next]);
      valid =
          next == 1 ? follower >= low && follower <= high : follower >= 0x80 && follower <= 0xbf;
    }
    if (valid) {
      result.append(text, at, length);
      at += length;
    } else {
      result += kReplacement;
      ++at;
    }
  }
  return result;
}

}  // namespace cubecases
