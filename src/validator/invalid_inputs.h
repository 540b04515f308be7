// Small case inputs the input validator must refuse, one or more for each
// rule it checks, each with the reason it gives: a problem package's
// invalid inputs, which show that the validator refuses what it should.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cubecases {

struct invalid_input {
  const char* name;  // a file name without its extension: lower case, digits, '_'
  const char* rule;  // the rule it breaks, in a few words
  std::string_view bytes;
  std::vector<std::string> arguments;  // the group's bounds it is judged with
  const char* reason;  // what the validator writes on standard error, without the line end
};

// The list, in the order of the rules of a case file: the line "n m", its
// numbers in plain decimal, n from 1 to 1009, a group's bounds, the cube
// lines, the single spaces, the line ends and lengths, the number of cube
// lines and what follows the last.
const std::vector<invalid_input>& invalid_inputs();

}  // namespace cubecases
