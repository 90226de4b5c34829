/*
 * Implements an indexed family of parameters in which element k is named name[k], each element
 * owned through a unique_ptr and handed out only as a copy. Resize grows or shrinks the owned list
 * and sets length_ only once the list has its new size. At and Index check positions against
 * length_. Text rebuilds every element name from the prefix rather than reading the elements.
 */
#include "circuit/parameter_vector.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr const char* kInvalidIndex = "Invalid index passed.";
constexpr const char* kInvalidParameter = "Invalid Parameter passed to the function.";

void RefuseNegativeLength(int64_t length) {
  if (length < 0) throw std::out_of_range("Invalid length passed to the parameter vector: " + std::to_string(length));
}

// The decimal integer at the start of text, as the standard string-to-integer
// conversion reads it; false when there are no digits or it leaves 32 bits.
bool ReadLeadingInt32(const std::string& text, int32_t& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol sets errno only on overflow and never clears it, so a stale ERANGE left by an earlier
  // call would otherwise reject a valid number.
  errno = 0;
  const long number = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE) return false;
  // long can be 64 bits, so the 32-bit range is checked separately: "3000000000" fits a 64-bit
  // long but is refused here.
  if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(number);
  return true;
}

}  // namespace

ParameterVector::ParameterVector(std::string name, int64_t length) : name_(std::move(name)) {
  RefuseNegativeLength(length);
  Resize(length);
}

std::string ParameterVector::ElementName(int64_t index) const { return name_ + "[" + std::to_string(index) + "]"; }

std::vector<Parameter> ParameterVector::Elements() const {
  std::vector<Parameter> copies;
  copies.reserve(elements_.size());
  for (const auto& element : elements_) copies.push_back(*element);
  return copies;
}

Parameter ParameterVector::At(int32_t index) const {
  // An empty vector fails here for every index, negative ones included, so std::out_of_range is
  // reached only on a non-empty vector.
  if (length_ <= 0 || index >= length_) throw RunTimeError(kInvalidIndex);
  if (index < 0) throw std::out_of_range("Parameter vector index out of range: " + std::to_string(index));
  return *elements_[static_cast<size_t>(index)];
}

int32_t ParameterVector::Index(const Parameter& parameter) const {
  const std::string& text = parameter.name;
  const size_t open = text.find('[');
  // compare(0, open, name_) is zero only when everything before the first '[' equals name_
  // exactly: for a vector named v, "vv[1]" and "[1]" are both refused.
  if (open == std::string::npos || text.compare(0, open, name_) != 0) throw RunTimeError(kInvalidParameter);
  const size_t close = text.find(']', open + 1);
  if (close == std::string::npos) throw RunTimeError(kInvalidParameter);
  int32_t position = 0;
  // The digits are read from the text strictly between the brackets; "v[]" yields an empty string,
  // strtol reads no digits, and the name is refused.
  if (!ReadLeadingInt32(text.substr(open + 1, close - open - 1), position) || position < 0 || position >= length_)
    throw RunTimeError(kInvalidParameter);
  return position;
}

void ParameterVector::Resize(int64_t length) {
  RefuseNegativeLength(length);
  const auto wanted = static_cast<uint64_t>(length);
  if (wanted < elements_.size()) {
    // Shrinking destroys the dropped elements; copies handed out earlier are independent and
    // unaffected.
    elements_.resize(static_cast<size_t>(wanted));
  } else if (wanted > elements_.size()) {
    // Reserving first makes an impossible length fail before any element is made.
    const size_t before = elements_.size();
    try {
      elements_.reserve(static_cast<size_t>(wanted));
      for (uint64_t k = before; k < wanted; ++k)
        elements_.push_back(std::make_unique<Parameter>(ElementName(static_cast<int64_t>(k))));
    } catch (...) {
      // Rolls back to the old element count, so a failed growth leaves elements_ as it was, and
      // length_, assigned only below, keeps its old value.
      elements_.resize(before);
      throw;
    }
  }
  length_ = length;
}

std::string ParameterVector::Text() const {
  std::string text = name_ + ", [";
  for (int64_t i = 0; i < length_; ++i) {
    if (i > 0) text += ", ";
    text += ElementName(i);
  }
  return text + "]";
}

std::string ParameterVector::Repr() const {
  return "ParameterVector(name = " + name_ + ", length = " + std::to_string(length_) + ")";
}

}  // namespace zentrix
