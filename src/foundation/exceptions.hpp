#pragma once
#include <stdexcept>
#include <string>

namespace zentrix {

// The general failure; what() is exactly the thrower's text.
class RunTimeError : public std::runtime_error {
 public:
  explicit RunTimeError(const std::string& message) : std::runtime_error(message) {}
};

// A state no probability can be read from: amplitudes that are not finite (a
// gate with a NaN or infinite angle) or that are all zero (a zero matrix). The
// run drivers pass it on as it is, so the run fails with this text.
class InvalidStateError : public RunTimeError {
 public:
  using RunTimeError::RunTimeError;
};

// Raised by operations the Python interface declares but the library does not provide.
class NotImplemented : public std::logic_error {
 public:
  explicit NotImplemented(const std::string& function_name)
      : std::logic_error("Function '" + function_name + "' is not implemented.") {}
};

}  // namespace zentrix
