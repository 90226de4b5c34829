// The resolvers every quantum and classical operand goes through: a name and an
// element to a circuit-wide qubit or classical bit, aliases followed.
#include <algorithm>
#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// The piece of an alias holding element, as {slot, element in the target, level}.
AliasTarget PieceTarget(const std::vector<IndexedName>& parts, uint64_t element) {
  // The alias's pieces are laid end to end, and element counts down through them. For example,
  // with pieces of sizes 2 and 3, element 3 is index 1 of the second piece, read from its indices.
  // A negative slot, level or target index stops the search and throws, just as running past the
  // end does.
  for (const IndexedName& part : parts) {
    if (element < part.indices.size()) {
      const int64_t target = part.indices[element];
      if (part.kind < 0 || part.aux < 0 || target < 0) break;
      return {static_cast<uint64_t>(part.kind), static_cast<uint64_t>(target), static_cast<uint64_t>(part.aux)};
    }
    element -= part.indices.size();
  }
  throw std::runtime_error("out of index");
}

}  // namespace

// Follows the alias chain until it reaches an entry that is no alias, mapping the element through
// one piece per step. A level or entry outside the tables throws runtime_error.
AliasTarget OpenQASM::ResolveQubitAlias(uint64_t entry, uint64_t element, uint64_t level) const {
  AliasTarget at{entry, element, level};
  for (;;) {
    if (at.level >= scopes.size() || at.entry >= scopes[at.level].qubitRegisters.size()) {
      throw std::runtime_error("out of index");
    }
    const QubitRegisterEntry& current = scopes[at.level].qubitRegisters[at.entry];
    if (!current.isAlias) return at;
    at = PieceTarget(current.aliasParts, at.element);
  }
}

// Follows the chain the same way, through the scopes' variable tables instead of their qubit
// registers.
AliasTarget OpenQASM::ResolveBitAlias(uint64_t entry, uint64_t element, uint64_t level) const {
  AliasTarget at{entry, element, level};
  for (;;) {
    if (at.level >= scopes.size() || at.entry >= scopes[at.level].variables.size()) {
      throw std::runtime_error("out of index");
    }
    const QASMVariable& current = *scopes[at.level].variables[at.entry];
    if (!current.isAlias) return at;
    at = PieceTarget(current.aliasParts, at.element);
  }
}

OperandIndex OpenQASM::ParseQubitOperand(QuantumCircuit& circuit, const std::string& name, uint64_t index) {
  // On failure the code is stored in errorCode and a default OperandIndex is returned.
  const auto fail = [this](int32_t code) {
    errorCode = code;
    return OperandIndex{};
  };
  if (const std::optional<SymbolRef> located = LocateQubitEntry(name)) {
    const size_t level = located->level;
    const QubitRegisterEntry* found = &scopes[level].qubitRegisters[located->slot];
    std::string registerName = name;
    uint64_t element = index;
    if (found->isAlias) {
      try {
        const AliasTarget at = ResolveQubitAlias(located->slot, index, level);
        const QubitRegisterEntry& target = scopes[at.level].qubitRegisters[at.entry];
        // An alias's element must lie within the size of the register it finally reaches; a plain
        // register checks the index against its own size.
        if (at.element >= static_cast<uint64_t>(std::max<int64_t>(target.size, 0))) {
          return fail(kInvalidRegisterName);
        }
        registerName = target.name;
        element = at.element;
      } catch (const std::exception&) {
        return fail(kInvalidRegisterName);
      }
    } else if (found->size < 0 || index >= static_cast<uint64_t>(found->size)) {
      return fail(kInvalidRegisterName);
    }
    const int64_t qubit = circuit.GetQubitIndex(registerName, static_cast<int64_t>(element));
    // A name the circuit does not hold is no qubit.
    if (qubit < 0) return fail(kInvalidRegisterName);
    return {qubit, true};
  }
  return fail(kQuantumRegisterExpected);
}

// The name is searched at every scope level. The final target must be a Bit variable backed by a
// classical register that the circuit holds.
OperandIndex OpenQASM::ParseBitOperand(QuantumCircuit& circuit, const std::string& name, uint64_t index) {
  const auto fail = [this](int32_t code) {
    errorCode = code;
    return OperandIndex{};
  };
  if (const std::optional<SymbolRef> located = LocateVariable(name, true)) {
    AliasTarget at{located->slot, index, located->level};
    if (scopes[located->level].variables[located->slot]->isAlias) {
      try {
        at = ResolveBitAlias(at.entry, at.element, at.level);
      } catch (const std::exception&) {
        return fail(kInvalidRegisterName);
      }
    }
    const QASMVariable& target = *scopes[at.level].variables[at.entry];
    if (target.dataType != QASMDataType::Bit || !target.classicalRegister) return fail(kClassicalRegisterExpected);
    // The register of a variable below the global level carries the level in its name.
    const std::string registerName =
        at.level == 0 ? target.name : target.name + "___" + std::to_string(at.level);
    const ClassicalRegisterPtr reg = circuit.FindClassicalRegister(registerName);
    if (!reg) return fail(kClassicalRegisterExpected);
    // The element must lie within both the variable's element count and the register's size.
    if (at.element >= target.elementCount || at.element >= static_cast<uint64_t>(std::max(reg->size, 0))) {
      return fail(kInvalidRegisterName);
    }
    return {circuit.GetClbitIndex(registerName, static_cast<int64_t>(at.element)), true};
  }
  return fail(kClassicalRegisterExpected);
}

// A failed lookup restores errorCode, so this probe leaves no error behind. The result is true
// only when the resolved classical bit is in the pending list.
bool OpenQASM::HasPendingMeasurement(QuantumCircuit& circuit, const std::string& name, uint64_t position) {
  const int32_t savedCode = errorCode;
  const OperandIndex clbit = ParseBitOperand(circuit, name, position);
  if (!clbit.ok) {
    errorCode = savedCode;
    return false;
  }
  return std::find(pendingMeasuredClbits.begin(), pendingMeasuredClbits.end(), clbit.index) !=
         pendingMeasuredClbits.end();
}

}  // namespace zentrix
