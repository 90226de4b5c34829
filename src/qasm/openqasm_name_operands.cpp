// What every typed primary does with a name or a "measure" operand: find the
// variable (or the literal a name spells) and the part of it that is selected,
// run the circuit first when a selected bit awaits a measurement outcome.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_literals.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// This is how many random register names MeasureInExpression draws before it gives up with error
// 34.
constexpr int kMaxNameDraws = 100;

// Every flat position from 0 to count - 1 in order; for example, a count of 3 gives {0, 1, 2}.
std::vector<int64_t> AllPositions(uint64_t count) {
  std::vector<int64_t> positions(count);
  for (uint64_t i = 0; i < count; ++i) positions[i] = static_cast<int64_t>(i);
  return positions;
}

// The element count of an array of these dimensions; for example, {2, 3} gives 6, and an empty
// list gives 1.
uint64_t ProductOf(const std::vector<int64_t>& dimensions) {
  uint64_t product = 1;
  for (const int64_t d : dimensions) product *= static_cast<uint64_t>(d);
  return product;
}

// A bracketed bit or element operand that did not parse; a refused single
// index keeps its own code.
[[noreturn]] void RaiseIndexFailure(OpenQASM& reader, const IndexOperand& operand) {
  // A refused index raises kInvalidArrayIndex; any other failure raises
  // kUndefinedOrInvalidParameter.
  RaiseEvaluationError(reader, operand.refused_index ? kInvalidArrayIndex : kUndefinedOrInvalidParameter, "Invalid Parameter");
}

// One index selects a Single element and more than one a Multi list; an empty list leaves the
// selection as it was.
void SelectFrom(NameOperand& operand, const std::vector<int64_t>& indices) {
  if (indices.size() == 1) {
    operand.selection = NameOperand::Selection::Single;
    operand.element = static_cast<uint64_t>(indices[0]);
  } else if (!indices.empty()) {
    operand.selection = NameOperand::Selection::Multi;
    operand.positions = indices;
  }
}

// A name that is not a variable is read as a literal: a binary literal by its own parser,
// otherwise only decimal digits through strtod. errno is cleared first so that a stale ERANGE is
// not taken as overflow; an out-of-range value raises code 21.
double LiteralNameValue(OpenQASM& reader, const std::string& text) {
  if (IsBinaryLiteral(text)) return ParseBitStringLiteral(text);
  if (!IsDecimalDigits(text)) RaiseEvaluationError(reader, kUndefinedOrInvalidParameter, "Invalid parameter");
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE) RaiseEvaluationError(reader, 21, "Error in converting double.\n");
  return value;
}

// The circuit runs once as soon as any tested position has a queued measurement, so a single run
// serves all of them. An unselected operand of dimensions {1} tests every element, and negative
// positions are skipped.
void RunPendingMeasurements(OpenQASM& reader, QuantumCircuit* circuit, const NameOperand& operand) {
  if (circuit == nullptr || reader.pendingMeasuredClbits.empty()) return;
  const QASMVariable& variable = *operand.variable;
  std::vector<int64_t> tested;
  switch (operand.selection) {
    case NameOperand::Selection::Single: tested = {static_cast<int64_t>(operand.element)}; break;
    case NameOperand::Selection::Multi: tested = operand.positions; break;
    case NameOperand::Selection::None:
      if (variable.dimensions == std::vector<int64_t>{1}) tested = AllPositions(variable.elementCount);
      break;
  }
  for (const int64_t position : tested) {
    if (position >= 0 && reader.HasPendingMeasurement(*circuit, variable.name, static_cast<uint64_t>(position))) {
      reader.ExecuteCircuitSoFar(*circuit);
      return;
    }
  }
}

// The bit width a bit selection of element of variable works within, or 0 when
// its type has no bits to select.
uint64_t BitWidthOf(const QASMVariable& variable, uint64_t element) {
  // Int and UInt use the declared width and Angle uses the stored element's size; any other type
  // has 0 bits.
  switch (variable.dataType) {
    case QASMDataType::Int:
    case QASMDataType::UInt: return variable.width;
    case QASMDataType::Angle: return variable.Storage().GetAngle(element).size;
    default: return 0;
  }
}

bool HasSelectableBits(QASMDataType type) {
  return type == QASMDataType::Int || type == QASMDataType::UInt || type == QASMDataType::Angle;
}

}  // namespace

// The current token is the name. It is tried in turn as a subroutine call, a gate parameter, a
// variable and a literal, and each path advances past the tokens it consumed.
NameOperand ResolveNameOperand(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters,
                               bool literalAsText) {
  const std::string name = reader.currentToken.text;
  NameOperand operand;
  if (reader.IsSubroutineName(name)) {
    // The pre-scan reads expressions without a circuit: nothing can run there.
    if (circuit == nullptr) RaiseEvaluationError(reader, 48, "Feature not supported.");
    QASMToken callToken = reader.currentToken;
    std::unique_ptr<QASMVariable> result;
    const StatementResult outcome = reader.CallSubroutine(*circuit, callToken, result);
    if (outcome == StatementResult::Error) RaiseEvaluationError(reader, 0, "Subroutine call failed.");
    if (outcome != StatementResult::Ok || !result) {
      RaiseEvaluationError(reader, 72, "The subroutine did not return the expected data type.");
    }
    // The operand owns the call's result and variable points into it, so the pointer is valid only
    // while this operand lives.
    operand.call_result = std::move(result);
    operand.variable = operand.call_result.get();
    reader.NextToken();
    reader.sliceValueType = operand.variable->dataType;
    reader.sliceShape = operand.variable->dimensions;
    return operand;
  }
  // A gate parameter shadows a variable of the same name and is taken whole, with no indexing.
  for (const QASMVariable* parameter : gateParameters) {
    if (parameter != nullptr && parameter->name == name) {
      operand.variable = parameter;
      reader.NextToken();
      return operand;
    }
  }
  // A name found nowhere becomes a literal, kept as its spelling when literalAsText is set and
  // otherwise converted to a number.
  const QASMVariable* variable = reader.LookupVariable(name);
  if (variable == nullptr) {
    if (literalAsText) {
      operand.literal_text = name;
    } else {
      operand.literal = LiteralNameValue(reader, name);
    }
    reader.NextToken();
    return operand;
  }
  operand.variable = variable;
  reader.NextToken();
  QASMToken& token = reader.currentToken;
  // Without a bracket, an array selects all its positions; for example, dimensions {2, 3} give
  // positions 0 to 5, while shape {1} leaves no selection.
  if (token.kind != TokenLeftBracket) {
    reader.sliceValueType = variable->dataType;
    reader.sliceShape = variable->dimensions;
    if (variable->dimensions != std::vector<int64_t>{1}) {
      operand.selection = NameOperand::Selection::Multi;
      operand.positions = AllPositions(ProductOf(variable->dimensions));
    }
  } else if (variable->dataType == QASMDataType::Bit) {
    const IndexOperand selected =
        reader.ParseIndexOperand(circuit, token, static_cast<int64_t>(variable->elementCount));
    // A failed parse with no indices raises an error; a failed parse that still carries indices
    // selects nothing, and only a successful parse selects.
    if (!selected.ok && selected.indices.empty()) RaiseIndexFailure(reader, selected);
    if (selected.ok) SelectFrom(operand, selected.indices);
    reader.NextToken();
  } else if (variable->elementCount == 1 && HasSelectableBits(variable->dataType)) {
    const uint64_t width = GuardedRead(reader, [&] { return BitWidthOf(*variable, 0); });
    const IndexOperand bits = reader.ParseIndexOperand(circuit, token, static_cast<int64_t>(width));
    if (!bits.ok) RaiseIndexFailure(reader, bits);
    if (!bits.indices.empty()) {
      operand.selection = NameOperand::Selection::Multi;
      operand.positions = bits.indices;
      operand.bit_selection = true;
    }
    reader.NextToken();
  } else {
    // The indices resolve against the variable's dimensions; a second bracket may then select bits
    // of the one selected element.
    const std::vector<int64_t> elements = reader.ResolveIndexList(circuit, variable->dimensions);
    reader.sliceValueType = variable->dataType;
    SelectFrom(operand, elements);
    reader.NextToken();
    if (token.kind == TokenLeftBracket) {
      if (operand.selection != NameOperand::Selection::Single) {
        RaiseEvaluationError(reader, kBitSlicingNotSupported, "Bit Slicing is not supported for slices");
      }
      if (!HasSelectableBits(variable->dataType)) {
        RaiseEvaluationError(reader, kBitSlicingNotSupported, "Bit Slicing is not supported for this data type");
      }
      const uint64_t width = GuardedRead(reader, [&] { return BitWidthOf(*variable, operand.element); });
      const IndexOperand bits = reader.ParseIndexOperand(circuit, token, static_cast<int64_t>(width));
      if (!bits.ok) RaiseIndexFailure(reader, bits);
      // An empty bit selection falls back to no selection at all.
      operand.selection = bits.indices.empty() ? NameOperand::Selection::None : NameOperand::Selection::Multi;
      operand.positions = bits.indices;
      operand.bit_selection = !bits.indices.empty();
      reader.NextToken();
    }
  }
  // Only Bit variables can await a measurement, and the check runs once the selection is known, so
  // only the selected bits can force a run.
  if (variable->dataType == QASMDataType::Bit) RunPendingMeasurements(reader, circuit, operand);
  return operand;
}

// "measure q[...]" inside an expression makes a fresh global bit variable, together with a
// classical register of the same name and count. Each selected qubit is measured into it, its bits
// are queued as pending, and the circuit is run so their values exist. The returned reference
// lives in scope 0.
const QASMVariable& MeasureInExpression(OpenQASM& reader, QuantumCircuit* circuit) {
  QASMToken& token = reader.currentToken;
  if (circuit == nullptr) {
    reader.errorTokenLength = token.text.size();
    RaiseEvaluationError(reader, 29, "Expression can't be evaluated.");
  }
  reader.NextToken();
  const std::string registerName = token.text;
  // Only a TokenIdentifier is accepted as the register name here.
  const int64_t size = token.kind == TokenIdentifier ? reader.FindQubitRegisterSize(registerName) : -1;
  if (size < 0) {
    reader.errorTokenLength = registerName.size();
    RaiseEvaluationError(reader, 29, "Quantum register expected.");
  }
  reader.NextToken();
  std::vector<int64_t> positions;
  if (token.kind == TokenLeftBracket) {
    const IndexOperand selected = reader.ParseIndexOperand(circuit, token, size);
    if (!selected.ok) RaiseEvaluationError(reader, selected.refused_index ? 41 : 0, "Unable to get register slice.");
    positions = selected.indices;
    reader.NextToken();
  } else {
    positions = AllPositions(static_cast<uint64_t>(size));
  }

  // A drawn name already used by a register or a global variable is drawn again:
  // the circuit refuses a second register of one name.
  std::string name;
  for (int draw = 0;; ++draw) {
    if (draw == kMaxNameDraws) RaiseEvaluationError(reader, 34, "Unable to get register slice.");
    name = "meas_" + MakeRandomName();
    bool used = circuit->FindClassicalRegister(name) != nullptr || circuit->GetQuantumRegisterSize(name) >= 0;
    // A global variable with the drawn name would collide as well, so it also counts as used.
    used = used || reader.scopes[0].variables.Contains(name);
    if (!used) break;
  }
  const int64_t count = static_cast<int64_t>(positions.size());
  auto temporary = std::make_unique<QASMVariable>();
  temporary->Initialize(QASMDataType::Bit, name, false, {count}, static_cast<uint64_t>(count));
  circuit->AddClBits(count, name);
  reader.scopes[0].variables.Add(std::move(temporary));
  const QASMVariable& added = *reader.scopes[0].variables.back();

  for (int64_t i = 0; i < count; ++i) {
    const OperandIndex qubit = reader.ParseQubitOperand(*circuit, registerName, static_cast<uint64_t>(positions[i]));
    if (!qubit.ok) RaiseEvaluationError(reader, 0, "Unable to get register slice.");
    const int64_t clbit = circuit->GetClbitIndex(name, i);
    auto& pending = reader.pendingMeasuredClbits;
    // Each classical bit is queued only once, however often it is measured.
    if (std::find(pending.begin(), pending.end(), clbit) == pending.end()) pending.push_back(clbit);
    bool measured = false;
    // A throw or a null result from measure both end in error 34.
    try {
      measured = circuit->measure(static_cast<uint64_t>(qubit.index), static_cast<uint64_t>(clbit)) != nullptr;
    } catch (const std::exception&) {
      measured = false;
    }
    if (!measured) RaiseEvaluationError(reader, 34, "Unable to get register slice.");
  }
  // The circuit runs once, after every measurement has been appended.
  reader.ExecuteCircuitSoFar(*circuit);
  return added;
}

}  // namespace zentrix
