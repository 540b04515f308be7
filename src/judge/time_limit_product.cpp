#include "time_limit_product.h"

#include <cmath>

#include "judge_numbers.h"

namespace cubecases {
namespace {

// A decimal number: `units` of 10^-places.
struct decimal {
  long long units = 0;
  int places = 0;
};

double power_of_ten(int places) { return std::pow(10.0, places); }

// `value` rounded to `places` decimals.
decimal rounded(double value, int places) {
  return {std::llround(value * power_of_ten(places)), places};
}

// `value` as the decimal of the fewest places, up to 6, that it is within
// a billionth of (5 -> 5, 1.5 -> 15 of 10^-1).
decimal exact_decimal_of(double value) {
  for (int places = 0; places < 6; ++places) {
    const double scaled = value * power_of_ten(places);
    if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::fmax(1.0, scaled)) {
      return rounded(value, places);
    }
  }
  return rounded(value, 6);
}

double value_of(const decimal& number) {
  return static_cast<double>(number.units) / power_of_ten(number.places);
}

// `number` with its decimals, trailing zeros dropped down to 2 decimals,
// and " s": "0.25 s", "1.002 s".
std::string seconds_of(const decimal& number) {
  std::string digits = std::to_string(number.units < 0 ? -number.units : number.units);
  if (digits.size() <= static_cast<std::size_t>(number.places)) {
    digits.insert(0, static_cast<std::size_t>(number.places) + 1 - digits.size(), '0');
  }
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(number.places));
  std::string fraction = digits.substr(whole.size());
  while (fraction.size() < 2) fraction += '0';
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  return std::string(number.units < 0 ? "-" : "") + whole + "." + fraction + " s";
}

}  // namespace

shown_product shown_product_of(double slowest_seconds, const time_limit_rule& rule) {
  const decimal factor = exact_decimal_of(rule.ac_to_time_limit);
  const double limit = time_limit_for(slowest_seconds, rule);
  time_limit_rule rounding_only = rule;
  rounding_only.ac_to_time_limit = 1;
  decimal time;
  decimal product;
  for (int places = 2; places <= 6; ++places) {
    time = rounded(slowest_seconds, places);
    product = {time.units * factor.units, places + factor.places};
    if (time_limit_for(value_of(product), rounding_only) == limit) break;
  }
  return {seconds_of(time), short_number(rule.ac_to_time_limit), seconds_of(product)};
}

}  // namespace cubecases
