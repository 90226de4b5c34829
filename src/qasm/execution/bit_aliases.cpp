/*
 * Keeps a bit alias, declared with let from bits of other bit variables, in step with the
 * variables it names. DeclareBitAlias turns each part into pieces of scope, name and positions,
 * following an alias through to the bits it names, so pieces always name plain bit variables.
 * GatherAliasedBits copies the named bits into the alias's own register, and ScatterAliasedBits
 * writes them back in the same order. StoreValue gathers before writing part of an alias and
 * scatters afterwards. AwaitAliasedBits marks each named variable as waiting for a measurement.
 */
#include "qasm/execution/bit_aliases.hpp"

#include "qasm/execution/expression_evaluator.hpp"

namespace zentrix::qasm_execution {

namespace {

// The bit variable the pieces of an alias name; null when it is gone or no
// bit variable.
Variable* BitVariable(ExecutionContext& context, std::size_t scope, const std::string& name) {
  // The piece is looked up in the scope it was recorded with when the alias was declared.
  Symbol* symbol = context.symbols.FindIn(scope, name);
  Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr;
  if (variable == nullptr || variable->value.Type().kind != qasm::ScalarKind::Bit || variable->value.Type().IsArray()) {
    return nullptr;
  }
  return variable;
}

bool ReadBit(const ClassicalValue& value, int64_t position) {
  // A single bit has just one value, so the position is not used.
  if (!value.Type().IsBitRegister()) return value.AsBool();
  return value.Bits().bits[static_cast<std::size_t>(position)] != 0;
}

void WriteBit(ClassicalValue& value, int64_t position, bool bit) {
  if (!value.Type().IsBitRegister()) {
    value = ClassicalValue::Bit(bit);
    return;
  }
  BitArray bits = value.Bits();
  bits.bits[static_cast<std::size_t>(position)] = bit ? 1 : 0;
  value = ClassicalValue::BitRegister(std::move(bits));
}

// Appends one position of a variable to the pieces, joined to the last piece
// when it names the same variable.
void AppendBit(std::vector<AliasedBits>& pieces, std::size_t scope, const std::string& name, int64_t position) {
  // Neighbouring positions of the same variable share one piece: aliasing r[0:2] gives one piece
  // {scope, r, {0, 1, 2}}, not three.
  if (pieces.empty() || pieces.back().scope != scope || pieces.back().name != name) {
    pieces.push_back({scope, name, {}});
  }
  pieces.back().positions.push_back(position);
}

// The pieces one part of the let adds: its variable's selected positions,
// or, for an alias, the bits those positions of the alias name.
Checked<bool> AddPart(ExecutionContext& context, const Expression& part, int32_t notBitsCode,
                      std::vector<AliasedBits>& pieces) {
  const auto* index = part.As<syntax::IndexExpression>();
  const Expression& base = index != nullptr ? *index->target : part;
  const auto* name = base.As<syntax::Identifier>();
  std::size_t scope = 0;
  // Find reports the scope where the name was found, and the pieces keep that scope so later
  // gathers reach this same variable.
  Symbol* symbol = name != nullptr ? context.symbols.Find(name->name, scope) : nullptr;
  Variable* variable = symbol != nullptr ? BitVariable(context, scope, name->name) : nullptr;
  if (variable == nullptr) return Fail(notBitsCode, base.span);
  const uint64_t size = variable->value.Type().Bits();
  std::vector<int64_t> positions;
  if (index == nullptr) {
    // A bare name takes every bit in order: a bit[3] gives positions 0, 1, 2, and a single bit
    // gives position 0.
    for (uint64_t k = 0; k < size; ++k) positions.push_back(static_cast<int64_t>(k));
  } else {
    if (index->indices.size() != 1) return Fail(code::kTooManySliceIndices, part.span);
    Checked<Selection> selection = SelectPositions(context, *index->indices[0], size);
    // A set's positions are taken as written: one outside the variable is out of range.
    if (!selection && selection.failure().code == code::kInvalidArrayIndex &&
        index->indices[0]->As<syntax::BraceList>() != nullptr) {
      return Fail(code::kNumberOutOfRange, selection.failure().span);
    }
    if (!selection) return selection.failure();
    // An empty selection such as r[1:0] would add no bits, so it is refused as out of range.
    if (selection->positions.empty()) return Fail(code::kNumberOutOfRange, part.span);
    positions = std::move(selection->positions);
  }
  if (variable->alias_of.empty()) {
    for (const int64_t position : positions) AppendBit(pieces, scope, name->name, position);
    return true;
  }
  // Through the alias to the bits it names.
  std::vector<std::pair<const AliasedBits*, int64_t>> flat;
  for (const AliasedBits& piece : variable->alias_of) {
    for (const int64_t position : piece.positions) flat.emplace_back(&piece, position);
  }
  for (const int64_t position : positions) {
    const auto& [piece, at] = flat[static_cast<std::size_t>(position)];
    AppendBit(pieces, piece->scope, piece->name, at);
  }
  return true;
}

}  // namespace

Checked<Flow> DeclareBitAlias(ExecutionContext& context, const syntax::Name& name,
                              std::span<const Expression* const> parts) {
  std::vector<AliasedBits> pieces;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // The first part reports an operand that is not a bit variable with a different code from the
    // later parts.
    const int32_t notBits = k == 0 ? code::kQuantumRegisterExpected : code::kBitRegisterOrCregExpected;
    const Checked<bool> added = AddPart(context, *parts[k], notBits, pieces);
    if (!added) return added.failure();
  }
  uint64_t total = 0;
  for (const AliasedBits& piece : pieces) total += piece.positions.size();
  // The register starts as zeros at the total width of all pieces, and the gather below fills it.
  Variable alias{ClassicalValue::BitRegister(BitArray{std::vector<uint8_t>(total, 0)}), false, false, false,
                 std::move(pieces)};
  for (const AliasedBits& piece : alias.alias_of) {
    // An alias is constant when any variable it names is constant.
    alias.isConst = alias.isConst || BitVariable(context, piece.scope, piece.name)->isConst;
  }
  GatherAliasedBits(context, alias);
  context.symbols.Declare(name.text, std::move(alias), &name);
  return Flow::Next;
}

bool GatherAliasedBits(ExecutionContext& context, Variable& alias) {
  BitArray bits;
  // False when the alias or any named variable is waiting for a measurement, but the bits are read
  // either way.
  bool awaiting = alias.awaiting_measurement;
  for (const AliasedBits& piece : alias.alias_of) {
    const Variable* target = BitVariable(context, piece.scope, piece.name);
    awaiting = awaiting || target->awaiting_measurement;
    for (const int64_t position : piece.positions) bits.bits.push_back(ReadBit(target->value, position) ? 1 : 0);
  }
  alias.value = ClassicalValue::BitRegister(std::move(bits));
  return !awaiting;
}

void ScatterAliasedBits(ExecutionContext& context, const Variable& alias) {
  // at walks the alias's bits in the order a gather reads them, so each bit goes back to the
  // position it came from.
  std::size_t at = 0;
  for (const AliasedBits& piece : alias.alias_of) {
    Variable* target = BitVariable(context, piece.scope, piece.name);
    for (const int64_t position : piece.positions) WriteBit(target->value, position, ReadBit(alias.value, at++));
  }
}

void AwaitAliasedBits(ExecutionContext& context, const Variable& alias) {
  for (const AliasedBits& piece : alias.alias_of) {
    // The named variables are marked, so any alias that later gathers from them sees the wait.
    BitVariable(context, piece.scope, piece.name)->awaiting_measurement = true;
  }
}

}  // namespace zentrix::qasm_execution
