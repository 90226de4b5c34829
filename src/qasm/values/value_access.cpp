/*
 * Implements indexed reads and writes on classical values. Locate turns array indices into a
 * row-major offset plus the type found there, and ResolveIndex maps each possibly negative
 * position into range. The bit functions work on a BitArray obtained from BitsOfValue. Writes
 * change a copy of the element vector or bit array and rebuild a value of the original type, so
 * the given value is left as it was.
 */
#include "qasm/values/value_access.hpp"

#include <algorithm>
#include <vector>

#include "qasm/values/conversion_table.hpp"
#include "qasm/values/numeric_view.hpp"

namespace zentrix::qasm {

namespace {

using qasm_code::kBitSlicingNotSupported;

// The place that indices name in a row-major array: its first element and
// the type of what is there.
struct ArrayPlace {
  // The offset into the flat element vector, counted in scalar elements.
  uint64_t first = 0;
  ClassicalType type;
};

// Unindexed trailing dimensions contribute position 0, so the offset lands on the sub-array's
// first element. Example: dims {3,4} with indices {2} gives 0*3+2=2 at d=0 and 2*4+0=8 at d=1. The
// type is rank 1 with dims {4}, covering elements 8..11.
Outcome<ArrayPlace> Locate(const ClassicalType& array, std::span<const int64_t> indices) {
  if (!array.IsArray()) return Refuse(qasm_code::kArrayExpected);
  if (indices.size() > array.rank) return Refuse(qasm_code::kTooManySliceIndices);
  uint64_t offset = 0;
  for (std::size_t d = 0; d < array.rank; ++d) {
    uint64_t position = 0;
    if (d < indices.size()) {
      const Outcome<uint64_t> resolved = ResolveIndex(indices[d], array.dims[d]);
      if (!resolved) return resolved.error();
      position = *resolved;
    }
    offset = offset * array.dims[d] + position;
  }
  ClassicalType type = array.Element();
  // The remaining rank is what the indices leave; the indexed dimensions are dropped from the
  // front.
  type.rank = static_cast<uint8_t>(array.rank - indices.size());
  for (std::size_t d = 0; d < type.rank; ++d) type.dims[d] = array.dims[indices.size() + d];
  return ArrayPlace{offset, type};
}

// The bits that bit access reads; other types refuse bit slicing.
Outcome<BitArray> BitsOf(const ClassicalValue& value) {
  std::optional<BitArray> bits = BitsOfValue(value);
  if (!bits) return Refuse(kBitSlicingNotSupported);
  return std::move(*bits);
}

ClassicalValue FromBits(const ClassicalType& type, BitArray bits) {
  // A bit register keeps its bits, while any other type is rebuilt from the integer pattern they
  // form.
  if (type.Category() == TypeCategory::BitRegister) return ClassicalValue::BitRegister(std::move(bits));
  return ClassicalValue::OfPattern(type, bits.ToInteger());
}

}  // namespace

Outcome<uint64_t> ResolveIndex(int64_t index, uint64_t n) {
  const bool fromEnd = index < 0;
  // Negating through uint64_t stays defined even for the most negative int64_t. With n 5: -1 gives
  // 4, -5 gives 0, and both -6 and 5 are refused.
  const uint64_t magnitude = fromEnd ? uint64_t{0} - static_cast<uint64_t>(index) : static_cast<uint64_t>(index);
  if (fromEnd ? magnitude > n : magnitude >= n) return Refuse(qasm_code::kInvalidArrayIndex);
  return fromEnd ? n - magnitude : magnitude;
}

Outcome<ClassicalValue> ArrayElement(const ClassicalValue& array, std::span<const int64_t> indices) {
  const Outcome<ArrayPlace> place = Locate(array.Type(), indices);
  if (!place) return place.error();
  const std::vector<ClassicalValue>& elements = array.Elements();
  // A full index yields one element. Otherwise the result copies the contiguous run of
  // ElementCount elements that starts at the offset.
  if (!place->type.IsArray()) return elements[place->first];
  const auto begin = elements.begin() + static_cast<std::ptrdiff_t>(place->first);
  return ClassicalValue::Array(place->type, {begin, begin + static_cast<std::ptrdiff_t>(place->type.ElementCount())});
}

Outcome<ClassicalValue> WithArrayElement(const ClassicalValue& array, std::span<const int64_t> indices,
                                         const ClassicalValue& element) {
  const Outcome<ArrayPlace> place = Locate(array.Type(), indices);
  if (!place) return place.error();
  // Converting to the place's type refuses a mismatch before anything is copied.
  const Outcome<ClassicalValue> converted = Convert(element, place->type, ConversionKind::Implicit);
  if (!converted) return converted;
  std::vector<ClassicalValue> elements = array.Elements();
  if (place->type.IsArray()) {
    const std::vector<ClassicalValue>& part = converted->Elements();
    // The converted sub-array's elements overwrite the contiguous run at the offset in row-major
    // order.
    std::copy(part.begin(), part.end(), elements.begin() + static_cast<std::ptrdiff_t>(place->first));
  } else {
    elements[place->first] = *converted;
  }
  return ClassicalValue::Array(array.Type(), std::move(elements));
}

Outcome<ClassicalValue> BitAt(const ClassicalValue& value, int64_t index) {
  const Outcome<BitArray> bits = BitsOf(value);
  if (!bits) return bits.error();
  const Outcome<uint64_t> position = ResolveIndex(index, bits->bits.size());
  if (!position) return position.error();
  // Bits are stored as integers, and any nonzero entry reads as 1.
  return ClassicalValue::Bit(bits->bits[*position] != 0);
}

Outcome<ClassicalValue> BitsAt(const ClassicalValue& value, std::span<const int64_t> positions) {
  const Outcome<BitArray> bits = BitsOf(value);
  if (!bits) return bits.error();
  BitArray selected;
  for (const int64_t index : positions) {
    const Outcome<uint64_t> position = ResolveIndex(index, bits->bits.size());
    if (!position) return position.error();
    // Repeated positions are allowed and repeat the bit in the result.
    selected.bits.push_back(bits->bits[*position]);
  }
  // A value of no bits has no type here (bit[0] is no register width).
  if (selected.bits.empty()) return Refuse(qasm_code::kSliceIndexOutOfRange);
  return ClassicalValue::BitRegister(std::move(selected));
}

Outcome<ClassicalValue> WithBits(const ClassicalValue& value, std::span<const int64_t> positions,
                                 const ClassicalValue& bits) {
  Outcome<BitArray> target = BitsOf(value);
  if (!target) return target.error();
  BitArray source;
  // A non-array value of category Bool supplies one bit, and a bit register supplies all its bits;
  // anything else is refused.
  if (bits.Type().Category() == TypeCategory::Bool && !bits.Type().IsArray()) {
    source.bits.push_back(bits.AsBool() ? 1 : 0);
  } else if (bits.Type().IsBitRegister()) {
    source = bits.Bits();
  } else {
    return Refuse(qasm_code::kInvalidDataType);
  }
  // The counts must match before any position is resolved. A bad position later refuses the whole
  // write and discards the copy.
  if (source.bits.size() != positions.size()) return Refuse(qasm_code::kDataSizeMismatch);
  BitArray result = *target;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // Positions are applied in order, so when a position repeats, the last source bit written to
    // it wins.
    const Outcome<uint64_t> position = ResolveIndex(positions[i], result.bits.size());
    if (!position) return position.error();
    result.bits[*position] = source.bits[i];
  }
  return FromBits(value.Type(), std::move(result));
}

}  // namespace zentrix::qasm
