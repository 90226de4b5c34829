/*
 * Implements the ClassicalValue constructors and readers that bring each payload into its type's
 * normal form: float[32] numbers and complex parts rounded through single precision, integers and
 * angles wrapped to their width, register bits made 0 or 1. Bit registers and arrays live in a
 * shared Stored block; SetElement copies it before writing when another value shares it, and
 * equality compares it by content.
 */
#include "qasm/values/classical_value.hpp"

#include "qasm/values/angle_pattern.hpp"
#include "qasm/values/integer_bits.hpp"

namespace zentrix::qasm {

namespace {

// Only width 32 rounds; widths 0 and 64 keep the double as given.
double RoundToWidth(double x, uint32_t width) { return width == 32 ? static_cast<double>(static_cast<float>(x)) : x; }

// Both parts under one test of the width. GCC 12's SLP vectoriser drops the
// float round trip when each part is rounded under a test of its own (at -O2
// too, once the two are inlined side by side), which lost float[32] rounding.
std::complex<double> RoundToWidth(std::complex<double> z, uint32_t width) {
  if (width != 32) return z;
  return {static_cast<double>(static_cast<float>(z.real())), static_cast<double>(static_cast<float>(z.imag()))};
}

}  // namespace

ClassicalValue ClassicalValue::OfStored(const ClassicalType& type, Held held, Stored stored) {
  ClassicalValue value(type, held);
  // The new block is unshared; copies of the value then share this pointer.
  value.stored_ = std::make_shared<Stored>(std::move(stored));
  return value;
}

ClassicalValue ClassicalValue::BitRegister(BitArray bits) {
  // Any nonzero byte becomes 1, so {2, 0} is stored as {1, 0}; the register's width is the count
  // of bits given.
  for (uint8_t& b : bits.bits) b = b != 0 ? 1 : 0;
  const auto n = static_cast<uint32_t>(bits.bits.size());
  return OfStored(ClassicalType::BitRegister(n), Held::Bits, Stored{std::move(bits), {}});
}

ClassicalValue ClassicalValue::Float(double value, uint32_t width) {
  ClassicalValue v(ClassicalType::Float(width), Held::Float);
  v.number_ = RoundToWidth(value, width);
  return v;
}

ClassicalValue ClassicalValue::AnglePattern(uint64_t pattern, uint32_t width) {
  ClassicalValue v(ClassicalType::Angle(width), Held::Pattern);
  // An unsized angle wraps to the 64-bit machine width.
  v.pattern_ = WrapToWidth(pattern, width == 0 ? kMachineWidth : width);
  return v;
}

ClassicalValue ClassicalValue::Complex(std::complex<double> value, uint32_t width) {
  ClassicalValue v(ClassicalType::Complex(width), Held::Complex);
  v.number_ = RoundToWidth(value, width);
  return v;
}

ClassicalValue ClassicalValue::OfPattern(const ClassicalType& type, uint64_t pattern) {
  switch (type.Category()) {
    // The Bool category covers bool and the scalar bit; Element() keeps which of the two the
    // result is.
    case TypeCategory::Bool: return OfBool(type.Element(), (pattern & 1) != 0);
    case TypeCategory::BitRegister: return BitRegister(BitArray::FromInteger(pattern, type.width));
    case TypeCategory::Int: return Int(static_cast<int64_t>(pattern), type.width);
    case TypeCategory::UInt: return UInt(pattern, type.width);
    case TypeCategory::Angle: return AnglePattern(pattern, type.width);
    // The pattern is read as an unsigned number: 5 becomes 5.0, then rounded if the width is 32.
    case TypeCategory::Float: return Float(static_cast<double>(pattern), type.width);
    case TypeCategory::Complex: return Complex(static_cast<double>(pattern), type.width);
  }
  return Bool(false);
}

ClassicalValue ClassicalValue::Array(const ClassicalType& type, std::vector<ClassicalValue> elements) {
  return OfStored(type, Held::Elements, Stored{{}, std::move(elements)});
}

void ClassicalValue::SetElement(uint64_t index, ClassicalValue element) {
  Holding(Held::Elements);
  // A use count above one means another value shares the block, so it is copied first and those
  // copies keep the old element.
  if (stored_.use_count() > 1) stored_ = std::make_shared<Stored>(*stored_);
  // at() throws std::out_of_range for an index past the elements.
  stored_->elements.at(index) = std::move(element);
}

bool ClassicalValue::operator==(const ClassicalValue& other) const {
  // Because number_ is compared with !=, a float holding NaN is unequal even to itself.
  if (!(type_ == other.type_) || held_ != other.held_ || pattern_ != other.pattern_ || number_ != other.number_)
    return false;
  // When either side has no block, they match only if both lack one, as scalars do.
  if (!stored_ || !other.stored_) return stored_ == other.stored_;
  // Blocks compare by content, so two registers built apart with the same bits are equal.
  return stored_ && stored_->bits == other.stored_->bits &&
         stored_->elements == other.stored_->elements;
}

int64_t ClassicalValue::AsInt() const {
  // Int sign-extends from its width: int[8] pattern 0xFF gives -1. Uint returns the pattern as is.
  // Pattern() throws for a value holding no pattern.
  return type_.kind == ScalarKind::Int ? SignExtend(Pattern(), type_.Bits()) : static_cast<int64_t>(Pattern());
}

// An unsized angle is read with Bits() = 64.
double ClassicalValue::Radians() const { return AngleRadians(Pattern(), type_.Bits()); }

}  // namespace zentrix::qasm
