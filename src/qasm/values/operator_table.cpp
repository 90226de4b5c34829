#include "qasm/values/operator_table.hpp"

#include <array>

#include "qasm/values/conversion_table.hpp"
#include "qasm/values/promotion.hpp"

namespace zentrix::qasm {

namespace {

using B = BinaryOperator;
using C = TypeCategory;

constexpr CategorySet kBool = Categories(C::Bool);
constexpr CategorySet kBits = Categories(C::BitRegister);
constexpr CategorySet kAngle = Categories(C::Angle);
// bit[n] counts as uint[n] wherever a number is expected.
constexpr CategorySet kIntegers = kBool | kBits | Categories(C::Int) | Categories(C::UInt);
constexpr CategorySet kReals = kIntegers | Categories(C::Float);
constexpr CategorySet kNumbers = kReals | Categories(C::Complex);
constexpr CategorySet kTruths = kReals | kAngle;  // everything with a truth value
constexpr CategorySet kWithoutBits = Categories(C::Float) | Categories(C::Complex);

constexpr OperatorSet kAdditive = Operators(B::Add) | Operators(B::Subtract);
constexpr OperatorSet kArithmetic = kAdditive | Operators(B::Multiply) | Operators(B::Divide) | Operators(B::Power);
constexpr OperatorSet kBitwise = Operators(B::BitAnd) | Operators(B::BitOr) | Operators(B::BitXor);
constexpr OperatorSet kShifts = Operators(B::ShiftLeft) | Operators(B::ShiftRight);
constexpr OperatorSet kEquality = Operators(B::Equal) | Operators(B::NotEqual);
constexpr OperatorSet kComparison =
    kEquality | Operators(B::Less) | Operators(B::LessEqual) | Operators(B::Greater) | Operators(B::GreaterEqual);
constexpr OperatorSet kLogical = Operators(B::LogicalAnd) | Operators(B::LogicalOr);

// "++" joins a float or complex number only as an array's element: a scalar
// has no dimension to join along. Values with bits join only as bit registers.
Outcome<ClassicalValue> ScalarsWithoutDimension(BinaryOperator, const MetOperands&) {
  return Refuse(qasm_code::kDataSizeMismatch);
}

// Two bit strings are ordered by no value, nor raised to a power.
Outcome<ClassicalValue> BitStringsWithoutOrder(BinaryOperator, const MetOperands&) {
  return Refuse(qasm_code::kFeatureNotSupported);
}

// Order matters: the special types first, then the standard types from the
// narrowest domain (integers) to the widest (complex), as C99 promotes.
constexpr BinaryOperatorRow kBinaryRows[] = {
    {kLogical, kTruths, kTruths, MeetAsBooleans, BooleanLogic},
    {kBitwise, kBool, kBool, MeetAsBooleans, BooleanLogic},
    {kBitwise, kBits, kBits, MeetSameWidth, BitRegisterBitwise},
    {kBitwise, kAngle, kAngle, MeetSameWidth, AngleBitwise},
    // An integer combines with an angle's bits as a pattern of the angle's width.
    {kBitwise, kAngle, kIntegers, MeetAngleAndScale, AngleBitwise},
    {kBitwise, kIntegers, kIntegers, MeetAsIntegers, IntegerBitwise, WordBitwise},
    {kShifts, kBits, kIntegers, MeetShift, BitRegisterShift},
    {kShifts, kAngle, kIntegers, MeetShift, AngleShift},
    {kShifts, kIntegers, kIntegers, MeetShift, IntegerShift, WordShift},
    {kEquality, kBits, kBits, MeetUnchanged, BitRegisterEquality},
    {(kComparison & ~kEquality) | Operators(B::Power), kBits, kBits, MeetUnchanged, BitStringsWithoutOrder},
    {kComparison, kAngle, kAngle, MeetAsAngles, AngleComparison},
    {kComparison, kIntegers, kIntegers, MeetAsIntegers, IntegerComparison, WordComparison},
    {kComparison, kReals | kAngle, kReals | kAngle, MeetAsFloats, FloatComparison, nullptr, RealComparison},
    {kEquality, kNumbers | kAngle, kNumbers | kAngle, MeetAsComplex, ComplexEquality},
    {kAdditive, kAngle, kAngle, MeetAsAngles, AngleAdditive},
    {Operators(B::Multiply), kAngle, kIntegers, MeetAngleAndScale, AngleScale},
    {Operators(B::Multiply), kIntegers, kAngle, MeetAngleAndScale, AngleScale},
    {Operators(B::Divide), kAngle, kIntegers, MeetAngleAndScale, AngleScale},
    {Operators(B::Divide), kAngle, kAngle, MeetAsAngles, AngleRatio},
    {kArithmetic | Operators(B::Modulo), kIntegers, kIntegers, MeetAsIntegers, IntegerArithmetic, WordArithmetic},
    // An angle mixed with a float (or a power of angles) computes in radians.
    {kArithmetic | Operators(B::Modulo), kReals | kAngle, kReals | kAngle, MeetAsFloats, FloatArithmetic, nullptr,
     RealArithmetic},
    {kArithmetic, kNumbers | kAngle, kNumbers | kAngle, MeetAsComplex, ComplexArithmetic},
    {Operators(B::Concatenate), kBits, kBits, MeetUnchanged, BitRegisterConcatenation},
    {Operators(B::Concatenate), kWithoutBits, kWithoutBits, MeetUnchanged, ScalarsWithoutDimension},
};

bool Accepts(CategorySet set, const ClassicalValue& v) { return (set & Categories(v.Type().Category())) != 0; }

// Two scalar floats of equal bits (float[64] and float): MeetAsFloats takes
// both as they are, as the wider by its written width.
bool FloatsHeldAlike(const ClassicalType& a, const ClassicalType& b) {
  return a.kind == ScalarKind::Float && b.kind == ScalarKind::Float && a.Bits() == b.Bits();
}

constexpr std::size_t kOperatorCount = static_cast<std::size_t>(B::Concatenate) + 1;
constexpr std::size_t kCategoryCount = static_cast<std::size_t>(C::Complex) + 1;
using RowIndex = std::array<std::array<std::array<int8_t, kCategoryCount>, kCategoryCount>, kOperatorCount>;

// The row each (operator, left category, right category) takes, found once
// from kBinaryRows by the first-accepting-row rule; -1 where none accepts.
constexpr RowIndex BuildRowIndex() {
  RowIndex index{};
  for (std::size_t op = 0; op < kOperatorCount; ++op) {
    for (std::size_t l = 0; l < kCategoryCount; ++l) {
      for (std::size_t r = 0; r < kCategoryCount; ++r) {
        index[op][l][r] = -1;
        for (std::size_t k = 0; k < std::size(kBinaryRows); ++k) {
          const BinaryOperatorRow& row = kBinaryRows[k];
          if ((row.operators & (OperatorSet{1} << op)) != 0 && (row.left & (1u << l)) != 0 &&
              (row.right & (1u << r)) != 0) {
            index[op][l][r] = static_cast<int8_t>(k);
            break;
          }
        }
      }
    }
  }
  return index;
}

constexpr RowIndex kRowIndex = BuildRowIndex();
static_assert(std::size(kBinaryRows) <= 127, "row numbers are held in int8_t");

// Arrays of one element type join along their first dimension; the other
// dimensions must agree. Operands that do not fit are of unequal data size.
Outcome<ClassicalValue> ConcatenateArrays(const ClassicalValue& a, const ClassicalValue& b) {
  const ClassicalType& ta = a.Type();
  const ClassicalType& tb = b.Type();
  if (ta.rank == 0 || ta.rank != tb.rank || ta.Element() != tb.Element()) return Refuse(qasm_code::kDataSizeMismatch);
  for (std::size_t d = 1; d < ta.rank; ++d)
    if (ta.dims[d] != tb.dims[d]) return Refuse(qasm_code::kDataSizeMismatch);
  std::vector<ClassicalValue> elements = a.Elements();
  elements.insert(elements.end(), b.Elements().begin(), b.Elements().end());
  ClassicalType joined = ta;
  joined.dims[0] = ta.dims[0] + tb.dims[0];
  return ClassicalValue::Array(joined, std::move(elements));
}

// Unary minus and ~ on integers act on the promoted type, as in C.
Outcome<ClassicalValue> Promoted(const ClassicalValue& a) {
  return Convert(a, PromoteInteger(a.Type()), ConversionKind::Implicit);
}

Outcome<ClassicalValue> NegateInteger(const ClassicalValue& a) {
  const Outcome<ClassicalValue> p = Promoted(a);
  if (!p) return p;
  return ClassicalValue::OfPattern(p->Type(), uint64_t{0} - p->Pattern());
}

Outcome<ClassicalValue> NegateFloat(const ClassicalValue& a) { return ClassicalValue::Float(-a.AsFloat(), a.Type().width); }

Outcome<ClassicalValue> NegateComplex(const ClassicalValue& a) {
  return ClassicalValue::Complex(-a.AsComplex(), a.Type().width);
}

// -a is 2*pi - a: the n-bit pattern 0 - a.
Outcome<ClassicalValue> NegateAngle(const ClassicalValue& a) {
  return ClassicalValue::AnglePattern(uint64_t{0} - a.Pattern(), a.Type().width);
}

Outcome<ClassicalValue> InvertInteger(const ClassicalValue& a) {
  const Outcome<ClassicalValue> p = Promoted(a);
  if (!p) return p;
  return ClassicalValue::OfPattern(p->Type(), ~p->Pattern());
}

Outcome<ClassicalValue> InvertBits(const ClassicalValue& a) {
  BitArray bits = a.Bits();
  for (uint8_t& b : bits.bits) b = b ^ 1;
  return ClassicalValue::BitRegister(std::move(bits));
}

Outcome<ClassicalValue> InvertAngle(const ClassicalValue& a) {
  return ClassicalValue::AnglePattern(~a.Pattern(), a.Type().width);
}

// ~ of a bool or a scalar bit flips its one bit.
Outcome<ClassicalValue> InvertTruth(const ClassicalValue& a) { return ClassicalValue::OfPattern(a.Type(), a.AsBool() ? 0 : 1); }

Outcome<ClassicalValue> LogicalNot(const ClassicalValue& a) {
  const Outcome<bool> truth = Truth(a);
  if (!truth) return truth.error();
  return ClassicalValue::Bool(!*truth);
}

// A bit string has no sign to change.
Outcome<ClassicalValue> NegateBitString(const ClassicalValue&) { return Refuse(qasm_code::kFeatureNotSupported); }

constexpr UnaryOperatorRow kUnaryRows[] = {
    {UnaryOperator::Negate, kBits, NegateBitString},
    {UnaryOperator::Negate, kIntegers, NegateInteger},
    {UnaryOperator::Negate, Categories(C::Float), NegateFloat},
    {UnaryOperator::Negate, Categories(C::Complex), NegateComplex},
    {UnaryOperator::Negate, kAngle, NegateAngle},
    {UnaryOperator::BitNot, kBool, InvertTruth},
    {UnaryOperator::BitNot, kBits, InvertBits},
    {UnaryOperator::BitNot, kAngle, InvertAngle},
    {UnaryOperator::BitNot, kIntegers, InvertInteger},
    {UnaryOperator::LogicalNot, kTruths, LogicalNot},
};

// -array negates each element and keeps the array's type.
Outcome<ClassicalValue> NegateArray(const ClassicalValue& a) {
  std::vector<ClassicalValue> elements;
  elements.reserve(a.Elements().size());
  for (const ClassicalValue& element : a.Elements()) {
    Outcome<ClassicalValue> negated = ApplyUnary(UnaryOperator::Negate, element);
    if (!negated) return negated;
    Outcome<ClassicalValue> kept = Convert(*negated, a.Type().Element(), ConversionKind::Implicit);
    if (!kept) return kept;
    elements.push_back(std::move(kept).value());
  }
  return ClassicalValue::Array(a.Type(), std::move(elements));
}

}  // namespace

std::span<const BinaryOperatorRow> BinaryOperatorTable() { return kBinaryRows; }
std::span<const UnaryOperatorRow> UnaryOperatorTable() { return kUnaryRows; }

Outcome<ClassicalValue> ApplyBinary(BinaryOperator op, const ClassicalValue& a, const ClassicalValue& b) {
  if (a.Type().IsArray() || b.Type().IsArray()) {
    if (op != B::Concatenate) return Refuse(qasm_code::kFeatureNotSupported);
    return ConcatenateArrays(a, b);
  }
  const int8_t found = kRowIndex[static_cast<std::size_t>(op)][static_cast<std::size_t>(a.Type().Category())]
                               [static_cast<std::size_t>(b.Type().Category())];
  if (found < 0) return Refuse(qasm_code::kFeatureNotSupported);
  const BinaryOperatorRow& row = kBinaryRows[found];
  // Two integers at the machine width, as a loop's arithmetic mostly meets.
  const ClassicalType& ta = a.Type();
  const ClassicalType& tb = b.Type();
  if (row.on_words != nullptr && IsMachineInteger(ta) && IsMachineInteger(tb)) {
    const Outcome<MachineWord> word =
        row.on_words(op, MachineWord{a.Pattern(), ta.kind, ta.width}, MachineWord{b.Pattern(), tb.kind, tb.width});
    if (!word) return word.error();
    return ValueOfWord(*word);
  }
  // Two floats held alike, as a loop's real arithmetic mostly meets.
  if (row.on_reals != nullptr && FloatsHeldAlike(ta, tb)) {
    return row.on_reals(op, a.AsFloat(), b.AsFloat(), WiderWidth(ta, tb));
  }
  const Outcome<MetOperands> met = row.meet(a, b);
  if (!met) return met.error();
  return row.compute(op, *met);
}

WordFunction WordComputation(BinaryOperator op, ScalarKind left, ScalarKind right) {
  const auto category = [](ScalarKind kind) { return static_cast<std::size_t>(kind == ScalarKind::Int ? C::Int : C::UInt); };
  const int8_t found = kRowIndex[static_cast<std::size_t>(op)][category(left)][category(right)];
  return found < 0 ? nullptr : kBinaryRows[found].on_words;
}

Outcome<ClassicalValue> ApplyUnary(UnaryOperator op, const ClassicalValue& a) {
  if (a.Type().IsArray()) return op == UnaryOperator::Negate ? NegateArray(a) : Refuse(qasm_code::kFeatureNotSupported);
  for (const UnaryOperatorRow& row : kUnaryRows)
    if (row.op == op && Accepts(row.operand, a)) return row.compute(a);
  return Refuse(qasm_code::kFeatureNotSupported);
}

}  // namespace zentrix::qasm
