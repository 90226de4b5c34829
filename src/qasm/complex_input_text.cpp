#include "qasm/complex_input_text.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zentrix {

namespace {

// A real number by strtod's rules: a leading part that reads as a number.
std::optional<double> ReadReal(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (end == begin || (errno == ERANGE && std::isinf(value))) return std::nullopt;
  return value;
}

}  // namespace

// The text of a complex program input: "3+4im", "(3+4j)", "1.5-2im", "5".
// A sign right after "e" or "E" is the exponent's, and a text that lost an
// "im" or "j" suffix without a second sign is purely imaginary ("2im", "-3j").
std::optional<std::complex<double>> ParseComplexInputText(const std::string& input) {
  std::string text;
  for (const char c : input) {
    if (std::isspace(static_cast<unsigned char>(c)) == 0) text.push_back(c);
  }
  bool imaginarySuffix = false;
  if (!text.empty()) {
    if (text.front() == '(') text.erase(0, 1);
    if (!text.empty() && text.back() == ')') text.pop_back();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "im") == 0) {
      text.resize(text.size() - 2);
      imaginarySuffix = true;
    }
    if (!text.empty() && text.back() == 'j') {
      text.pop_back();
      imaginarySuffix = true;
    }
  }
  size_t separator = 0;
  if (text.size() >= 2) {
    for (size_t p = text.size() - 1; p >= 1; --p) {
      const bool sign = text[p] == '+' || text[p] == '-';
      const bool exponentSign = text[p - 1] == 'e' || text[p - 1] == 'E';
      if (sign && !exponentSign) {
        separator = p;
        break;
      }
    }
  }
  if (separator == 0) {
    const std::optional<double> value = ReadReal(text);
    if (!value) return std::nullopt;
    return imaginarySuffix ? std::complex<double>(0.0, *value) : std::complex<double>(*value, 0.0);
  }
  const std::optional<double> real = ReadReal(text.substr(0, separator));
  const std::optional<double> imag = ReadReal(text.substr(separator));
  if (!real || !imag) return std::nullopt;
  return std::complex<double>(*real, *imag);
}

}  // namespace zentrix
