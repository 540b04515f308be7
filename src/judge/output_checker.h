// Whether what a program wrote is the answer of its case: the one seam
// between a finished run and its verdict (judge_outcome) where a judge's
// way of reading an output goes.  The default is exact_token_checker.
#pragma once

#include <string>
#include <string_view>

namespace cubecases {

class output_checker {
 public:
  virtual ~output_checker() = default;

  // Why `output`, all a program wrote on a case that ended well, is not
  // the answer `expected` (its decimal text), for a WA's detail ("expected
  // 12, got \"13\""); empty when it is the answer.
  virtual std::string mismatch(std::string_view output, const std::string& expected) const = 0;
};

}  // namespace cubecases
