#pragma once
#include <stdexcept>
#include <string>

namespace zentrix {

// The general failure; what() is exactly the thrower's text.
class RunTimeError : public std::runtime_error {
 public:
  explicit RunTimeError(const std::string& message) : std::runtime_error(message) {}
};

// Raised by operations the Python interface declares but the library does not provide.
class NotImplemented : public std::logic_error {
 public:
  explicit NotImplemented(const std::string& function_name)
      : std::logic_error("Function '" + function_name + "' is not implemented.") {}
};

}  // namespace zentrix
