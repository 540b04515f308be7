// The error that ends a run, shared by every layer.
#pragma once

#include <stdexcept>
#include <string>

namespace cubecases {

// An error that ends the run.  what() reads "what: why", without the
// program name, ready to be printed after "cubecases: ".
class failure : public std::runtime_error {
 public:
  explicit failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace cubecases
