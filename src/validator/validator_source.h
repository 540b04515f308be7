// The input validator cubecases writes into problem packages.
#pragma once

namespace cubecases {

// The bytes of the validator's C++17 source file, as judges compile it.
const char* input_validator_source();

}  // namespace cubecases
