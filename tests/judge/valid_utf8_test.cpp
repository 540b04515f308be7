// Any text made fit for the JSON report and the page.

#include "valid_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace cubecases {
namespace {

TEST(ValidUtf8, ReplacesEachByteThatIsNotPartOfASequence) {
  const std::pair<std::string, std::string> rows[] = {
      {"sub/sol", "sub/sol"},
      {"caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80", "caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80"},
      {"a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},
      {"\xc3", "\xef\xbf\xbd"},                                                  // cut short
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                                  // overlong '/'
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                  // a surrogate
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // past U+10FFFF
  };
  for (const auto& [given, expected] : rows) EXPECT_EQ(valid_utf8(given), expected) << given;
}

}  // namespace
}  // namespace cubecases
