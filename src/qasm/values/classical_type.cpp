/*
 * Builds array types, counts their elements, spells types as a program writes them, and checks
 * designators and declared types against what a value can hold. Array records the rank asked for
 * but stores at most kMaxArrayRank dimensions, and ElementCount and Name read only those, so
 * CheckDeclaredType is what refuses the extra rank.
 */
#include "qasm/values/classical_type.hpp"

#include <algorithm>

#include "qasm/openqasm_error_codes.hpp"

namespace zentrix::qasm {

ClassicalType ClassicalType::Array(ClassicalType element, std::initializer_list<uint64_t> dimensions) {
  // Element() drops any rank and dims of `element`, so an array element type yields an array of
  // its scalar, never a nested array.
  ClassicalType type = element.Element();
  // The rank counts every dimension given (capped at 255 to fit uint8_t), even when the loop below
  // stores fewer.
  type.rank = static_cast<uint8_t>(std::min<std::size_t>(dimensions.size(), 255));
  std::size_t d = 0;
  for (const uint64_t n : dimensions)
    if (d < kMaxArrayRank) type.dims[d++] = n;
  return type;
}

uint64_t ClassicalType::ElementCount() const {
  // A scalar (rank 0) counts one element; array[int, 2, 3] gives 2*3 = 6.
  uint64_t count = 1;
  for (uint8_t d = 0; d < std::min<std::size_t>(rank, kMaxArrayRank); ++d) count *= dims[d];
  return count;
}

namespace {

std::string ScalarName(ScalarKind kind, uint32_t width) {
  const auto sized = [width](const char* base) {
    return width == 0 ? std::string(base) : std::string(base) + "[" + std::to_string(width) + "]";
  };
  switch (kind) {
    case ScalarKind::Bool: return "bool";
    case ScalarKind::Bit: return sized("bit");
    case ScalarKind::Int: return sized("int");
    case ScalarKind::UInt: return sized("uint");
    case ScalarKind::Float: return sized("float");
    case ScalarKind::Angle: return sized("angle");
    // The width is that of each float part: 64 gives "complex[float[64]]".
    case ScalarKind::Complex: return width == 0 ? "complex" : "complex[" + sized("float") + "]";
  }
  return {};
}

}  // namespace

std::string ClassicalType::Name() const {
  std::string name = ScalarName(kind, width);
  if (rank == 0) return name;
  name = "array[" + name;
  for (uint8_t d = 0; d < std::min<std::size_t>(rank, kMaxArrayRank); ++d) name += ", " + std::to_string(dims[d]);
  return name + "]";
}

int32_t CheckDesignator(ScalarKind kind, int64_t n) {
  // Tested before the kind, so bool written with designator 0 reports kNonNegativeIntegerExpected,
  // not kInvalidDataType.
  if (n < 1) return qasm_code::kNonNegativeIntegerExpected;
  switch (kind) {
    case ScalarKind::Float:
    case ScalarKind::Complex:
      return n == 32 || n == 64 ? qasm_code::kNoError : qasm_code::kOnlyFloat32Or64Supported;
    case ScalarKind::Int:
    case ScalarKind::UInt:
    case ScalarKind::Angle:
      return n <= kMaxIntegerWidth ? qasm_code::kNoError : qasm_code::kFeatureNotSupported;
    case ScalarKind::Bit:
      return n <= UINT32_MAX ? qasm_code::kNoError : qasm_code::kNumberOutOfRange;
    case ScalarKind::Bool:
      return qasm_code::kInvalidDataType;  // bool takes no designator
  }
  return qasm_code::kNoError;
}

int32_t CheckDeclaredType(const ClassicalType& type) {
  if (type.rank > kMaxArrayRank) return qasm_code::kFeatureNotSupported;
  // Any Bit kind with a rank is refused, the scalar bit as well as bit[n].
  if (type.rank > 0 && type.kind == ScalarKind::Bit) return qasm_code::kInvalidDataType;
  return qasm_code::kNoError;
}

}  // namespace zentrix::qasm
