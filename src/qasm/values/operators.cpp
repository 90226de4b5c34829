/*
 * Maps operator spellings to the BinaryOperator and UnaryOperator enums and back by a linear
 * search over two fixed tables. A compound assignment is recognized by stripping its trailing '='
 * and checking the remaining operator against an allow-list. Find and Spell read the same tables,
 * so one entry serves both directions.
 */
#include "qasm/values/operators.hpp"

#include <utility>

namespace zentrix::qasm {

namespace {

using B = BinaryOperator;

// Each of the twenty binary operators has exactly one row, so Spell always finds a spelling. "-"
// also appears in the unary table, but the two tables are searched separately and never clash.
constexpr std::pair<std::string_view, B> kBinarySpellings[] = {
    {"+", B::Add},           {"-", B::Subtract},       {"*", B::Multiply},   {"/", B::Divide},
    {"%", B::Modulo},        {"**", B::Power},         {"&", B::BitAnd},     {"|", B::BitOr},
    {"^", B::BitXor},        {"<<", B::ShiftLeft},     {">>", B::ShiftRight}, {"<", B::Less},
    {"<=", B::LessEqual},    {">", B::Greater},        {">=", B::GreaterEqual}, {"==", B::Equal},
    {"!=", B::NotEqual},     {"&&", B::LogicalAnd},    {"||", B::LogicalOr}, {"++", B::Concatenate},
};

constexpr std::pair<std::string_view, UnaryOperator> kUnarySpellings[] = {
    {"-", UnaryOperator::Negate}, {"~", UnaryOperator::BitNot}, {"!", UnaryOperator::LogicalNot}};

// The operators whose compound assignment the language defines.
constexpr B kCompoundable[] = {B::Add,    B::Subtract, B::Multiply, B::Divide,    B::Modulo,    B::Power,
                               B::BitAnd, B::BitOr,    B::BitXor,   B::ShiftLeft, B::ShiftRight};

// The first matching spelling wins, and text that matches none gives nullopt.
template <class Op, std::size_t N>
std::optional<Op> Find(const std::pair<std::string_view, Op> (&table)[N], std::string_view text) {
  for (const auto& [spelling, op] : table)
    if (spelling == text) return op;
  return std::nullopt;
}

// An operator with no row yields an empty view.
template <class Op, std::size_t N>
std::string_view Spell(const std::pair<std::string_view, Op> (&table)[N], Op op) {
  for (const auto& [spelling, candidate] : table)
    if (candidate == op) return spelling;
  return {};
}

}  // namespace

std::optional<BinaryOperator> BinaryOperatorFromText(std::string_view text) { return Find(kBinarySpellings, text); }
std::optional<UnaryOperator> UnaryOperatorFromText(std::string_view text) { return Find(kUnarySpellings, text); }
std::string_view OperatorText(BinaryOperator op) { return Spell(kBinarySpellings, op); }
std::string_view OperatorText(UnaryOperator op) { return Spell(kUnarySpellings, op); }

// Size under 2 rejects "" and "=". Examples: "<<=" becomes "<<", which is ShiftLeft and is listed,
// so ShiftLeft. "==" becomes "=", which is no operator. "<=" becomes Less, which is not
// compoundable, so nullopt.
std::optional<BinaryOperator> CompoundAssignmentOperator(std::string_view text) {
  if (text.size() < 2 || text.back() != '=') return std::nullopt;
  const std::optional<BinaryOperator> op = BinaryOperatorFromText(text.substr(0, text.size() - 1));
  if (!op) return std::nullopt;
  for (const B allowed : kCompoundable)
    if (allowed == *op) return op;
  return std::nullopt;
}

}  // namespace zentrix::qasm
