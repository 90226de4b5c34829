// The compound assignments each kind of target takes: arithmetic for numbers,
// bitwise operators for integers, angles and bits, nothing for bool. %= and
// **= are taken by no target.
#include "qasm/execution/compound_assignment_operators.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace zentrix::qasm_execution {

namespace {

using qasm::BinaryOperator;
using qasm::TypeCategory;

// One target category with the operators its op= takes; a category without a row, such as Bool,
// takes none.
struct CompoundRow {
  TypeCategory category;
  std::initializer_list<BinaryOperator> operators;
};

// Float and Complex targets take only these four, so their bitwise and shift compound assignments
// are refused.
constexpr std::initializer_list<BinaryOperator> kArithmetic = {BinaryOperator::Add, BinaryOperator::Subtract,
                                                               BinaryOperator::Multiply, BinaryOperator::Divide};
// A bit register, or a single bit mapped onto it, takes only these, so `c += 1` on a register is
// refused.
constexpr std::initializer_list<BinaryOperator> kBitwise = {BinaryOperator::BitAnd, BinaryOperator::BitOr,
                                                            BinaryOperator::BitXor, BinaryOperator::ShiftLeft,
                                                            BinaryOperator::ShiftRight};
// Int, UInt and Angle share this union of both lists.
constexpr std::initializer_list<BinaryOperator> kIntegerOperators = {  // and angles'
    BinaryOperator::Add,    BinaryOperator::Subtract, BinaryOperator::Multiply,  BinaryOperator::Divide,
    BinaryOperator::BitAnd, BinaryOperator::BitOr,    BinaryOperator::BitXor,    BinaryOperator::ShiftLeft,
    BinaryOperator::ShiftRight};

// Neither %= nor **= appears in any row, so no target takes them.
const std::array<CompoundRow, 6> kCompoundRows = {{
    {TypeCategory::Int, kIntegerOperators},
    {TypeCategory::UInt, kIntegerOperators},
    {TypeCategory::Angle, kIntegerOperators},
    {TypeCategory::Float, kArithmetic},
    {TypeCategory::Complex, kArithmetic},
    {TypeCategory::BitRegister, kBitwise},
}};

bool InRow(const CompoundRow& row, BinaryOperator op) {
  return std::find(row.operators.begin(), row.operators.end(), op) != row.operators.end();
}

}  // namespace

// For %=, InRow finds it in none of the six rows, so this returns false.
bool CompoundOperatorTakenByAnyType(BinaryOperator op) {
  const auto takes = [op](const CompoundRow& row) { return InRow(row, op); };
  return std::any_of(kCompoundRows.begin(), kCompoundRows.end(), takes);
}

bool CompoundOperatorAllowed(BinaryOperator op, const qasm::ClassicalType& type, bool bits) {
  // A selection of several bits and any array are refused before the table is consulted.
  if (bits || type.IsArray()) return false;
  // A single bit takes what a register takes.
  const TypeCategory category = type.kind == qasm::ScalarKind::Bit ? TypeCategory::BitRegister : type.Category();
  for (const CompoundRow& row : kCompoundRows) {
    // Each category has one row, so the first match decides.
    if (row.category == category) return InRow(row, op);
  }
  // Bool and any other category without a row land here.
  return false;
}

bool CompoundOperandAllowed(BinaryOperator op, const qasm::ClassicalType& target, const qasm::ClassicalType& value) {
  // Only angle `*=` angle is refused here; angle `*=` int, and every other operator, including
  // angle `/=` angle, passes this check.
  const bool angles = target.Category() == TypeCategory::Angle && value.Category() == TypeCategory::Angle;
  return !(angles && op == BinaryOperator::Multiply);
}

}  // namespace zentrix::qasm_execution
