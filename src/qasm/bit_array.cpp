#include "qasm/bit_array.hpp"

#include <algorithm>
#include <bit>

#include "foundation/integer_conversion.hpp"
#include "qasm/classical_array.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/qasm_variable.hpp"

namespace zentrix {

BitArray BitArray::FromLiteralText(std::string_view text) {
  BitArray result;
  for (const char c : text) {
    if (c == '1' || c == '0') result.bits.push_back(c == '1' ? 1 : 0);
  }
  std::reverse(result.bits.begin(), result.bits.end());
  return result;
}

BitArray BitArray::FromInteger(uint64_t value, uint64_t width) {
  BitArray result;
  const uint64_t length = value == 0 ? 1 : static_cast<uint64_t>(std::bit_width(value));
  const uint64_t count = width == 0 ? length : width;
  result.bits.resize(count, 0);
  for (uint64_t i = 0; i < std::min<uint64_t>(count, 64); ++i) result.bits[i] = (value >> i) & 1u;
  return result;
}

BitArray BitArray::FromDouble(uint64_t width, double x) { return FromInteger(DoubleToUInt64Bits(x), width); }

BitArray BitArray::FromBoolVariable(const QASMVariable& variable, bool single, uint64_t index, bool multi,
                                    const std::vector<int64_t>& positions) {
  const ClassicalArray& storage = variable.Storage();
  BitArray result;
  if (single) {
    result.bits.push_back(storage.GetBool(index));
  } else if (multi) {
    for (const int64_t p : positions) result.bits.push_back(storage.GetBool(static_cast<uint64_t>(p)));
  } else {
    for (uint64_t e = 0; e < variable.elementCount; ++e) result.bits.push_back(storage.GetBool(e));
  }
  return result;
}

BitArray BitArray::FromBitVariable(OpenQASM& reader, const QASMVariable& variable, bool single, uint64_t index,
                                   bool multi, const std::vector<int64_t>& positions) {
  BitArray result;
  if (single) {
    result.bits.push_back(reader.GetVariableBit(&variable, index));
  } else if (multi) {
    for (const int64_t p : positions) result.bits.push_back(reader.GetVariableBit(&variable, static_cast<uint64_t>(p)));
  } else {
    for (uint64_t e = 0; e < variable.elementCount; ++e) result.bits.push_back(reader.GetVariableBit(&variable, e));
  }
  return result;
}

uint64_t BitArray::ToInteger() const {
  uint64_t value = 0;
  for (size_t i = 0; i < std::min<size_t>(bits.size(), 64); ++i) {
    if (bits[i] != 0) value |= uint64_t{1} << i;
  }
  return value;
}

double BitArray::ToDouble() const {
  double value = 0.0;
  for (auto it = bits.rbegin(); it != bits.rend(); ++it) value = 2.0 * value + (*it != 0 ? 1.0 : 0.0);
  return value;
}

}  // namespace zentrix
