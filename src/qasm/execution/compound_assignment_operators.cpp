// The compound assignments each kind of target takes: arithmetic for numbers
// (** for integers and floats), bitwise operators for integers, angles and
// bits, nothing for bool.
#include "qasm/execution/compound_assignment_operators.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace zentrix::qasm_execution {

namespace {

using qasm::BinaryOperator;
using qasm::TypeCategory;

struct CompoundRow {
  TypeCategory category;
  std::initializer_list<BinaryOperator> operators;
};

// ** as the language defines it for numbers.
constexpr std::initializer_list<BinaryOperator> kArithmetic = {BinaryOperator::Add, BinaryOperator::Subtract,
                                                               BinaryOperator::Multiply, BinaryOperator::Divide,
                                                               BinaryOperator::Power};
constexpr std::initializer_list<BinaryOperator> kBitwise = {BinaryOperator::BitAnd, BinaryOperator::BitOr,
                                                            BinaryOperator::BitXor, BinaryOperator::ShiftLeft,
                                                            BinaryOperator::ShiftRight};
constexpr std::initializer_list<BinaryOperator> kIntegerOperators = {
    BinaryOperator::Add,    BinaryOperator::Subtract, BinaryOperator::Multiply,  BinaryOperator::Divide,
    BinaryOperator::Power,  BinaryOperator::BitAnd,   BinaryOperator::BitOr,     BinaryOperator::BitXor,
    BinaryOperator::ShiftLeft, BinaryOperator::ShiftRight};
constexpr std::initializer_list<BinaryOperator> kAngleOperators = {
    BinaryOperator::Add,    BinaryOperator::Subtract, BinaryOperator::Multiply,  BinaryOperator::Divide,
    BinaryOperator::BitAnd, BinaryOperator::BitOr,    BinaryOperator::BitXor,    BinaryOperator::ShiftLeft,
    BinaryOperator::ShiftRight};

const std::array<CompoundRow, 6> kCompoundRows = {{
    {TypeCategory::Int, kIntegerOperators},
    {TypeCategory::UInt, kIntegerOperators},
    {TypeCategory::Angle, kAngleOperators},
    {TypeCategory::Float, kArithmetic},
    {TypeCategory::Complex, kArithmetic},
    {TypeCategory::BitRegister, kBitwise},
}};

}  // namespace

bool CompoundOperatorAllowed(BinaryOperator op, const qasm::ClassicalType& type, bool bits) {
  if (bits || type.IsArray()) return false;
  // A single bit takes what a register takes.
  const TypeCategory category = type.kind == qasm::ScalarKind::Bit ? TypeCategory::BitRegister : type.Category();
  for (const CompoundRow& row : kCompoundRows) {
    if (row.category == category) return std::find(row.operators.begin(), row.operators.end(), op) != row.operators.end();
  }
  return false;
}

}  // namespace zentrix::qasm_execution
