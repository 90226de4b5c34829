#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/parameter.hpp"

namespace zentrix {

// An indexed family of parameters: element i is named name + "[" + i + "]".
// The vector owns its elements; callers receive independent copies, so nothing
// outside can keep referring to an element that resize or destruction deletes.
class ParameterVector {
 public:
  // A negative length is refused with std::out_of_range before anything is made.
  ParameterVector(std::string name, int64_t length);

  const std::string& name() const { return name_; }
  int64_t length() const { return length_; }

  // Copies of the elements, in position order.
  std::vector<Parameter> Elements() const;
  // A copy of element `index`. An empty vector or an index at or past the end is
  // RunTimeError "Invalid index passed."; a negative index (on a non-empty
  // vector) is std::out_of_range: there is no counting from the end.
  Parameter At(int32_t index) const;
  // The position that the parameter's name denotes in this vector, read from
  // the name alone ("v[2]" gives 2 for a vector named v of length 3, whether or
  // not it came from this vector). The number between the first "[" and the
  // next "]" is read as a decimal integer (leading blanks and a sign accepted,
  // trailing characters ignored). RunTimeError "Invalid Parameter passed to the
  // function." for any other name or a position outside 0 .. length-1.
  int32_t Index(const Parameter& parameter) const;
  // Drops the elements from `length` on, or appends newly named ones; surviving
  // elements stay. A negative length is refused with std::out_of_range and
  // changes nothing.
  void Resize(int64_t length);

  // Python's str: "v, [v[0], v[1]]"; an empty vector gives "v, []".
  std::string Text() const;
  // Python's repr: "ParameterVector(name = v, length = 2)".
  std::string Repr() const;

 private:
  std::string ElementName(int64_t index) const;

  std::string name_;
  int64_t length_ = 0;
  std::vector<std::unique_ptr<Parameter>> elements_;
};

}  // namespace zentrix
