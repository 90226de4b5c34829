#include "qasm/openqasm_gate_words.hpp"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/qasm_token.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

using enum GateRoute;
using enum WordInverse;

// Token kind, route, gate row (GateUnset: the QASM 2 word's call), operands of
// a gate without a row, and what "inv" does. u3 and U append the row u, as the
// circuit's u3 method does; id appends i.
constexpr std::array kWords = {
    OpenQASMGateWord{TokenIdentifier, UserGate, GateUnset, 0, Unread},
    OpenQASMGateWord{TokenE, UserGate, GateUnset, 0, Unread},
    OpenQASMGateWord{TokenBarrier, Barrier, GateUnset, 0, Unread},
    OpenQASMGateWord{TokenC3sqrtx, Operands, GateUnset, 4, Refused},
    OpenQASMGateWord{TokenC3x, Operands, GateUnset, 4, Itself},
    OpenQASMGateWord{TokenC4x, Operands, GateUnset, 5, Itself},
    OpenQASMGateWord{TokenCcx, Operands, GateUnset, 3, Itself},
    OpenQASMGateWord{TokenCh, Operands, GateCh, 0, GateTable},
    OpenQASMGateWord{TokenCp, Operands, GateCp, 0, GateTable},
    OpenQASMGateWord{TokenCrx, Operands, GateCrx, 0, GateTable},
    OpenQASMGateWord{TokenCry, Operands, GateCry, 0, GateTable},
    OpenQASMGateWord{TokenCrz, Operands, GateCrz, 0, GateTable},
    OpenQASMGateWord{TokenCswap, Operands, GateUnset, 3, Itself},
    OpenQASMGateWord{TokenCsx, Operands, GateCsx, 0, GateTable},
    OpenQASMGateWord{TokenCu, Operands, GateCu, 0, GateTable},
    OpenQASMGateWord{TokenCu1, Operands, GateCu1, 0, GateTable},
    OpenQASMGateWord{TokenCu3, Operands, GateCu3, 0, GateTable},
    OpenQASMGateWord{TokenCs, Operands, GateCs, 0, GateTable},
    OpenQASMGateWord{TokenCsdg, Operands, GateCsdg, 0, GateTable},
    OpenQASMGateWord{TokenCt, Operands, GateCt, 0, Refused},
    OpenQASMGateWord{TokenCx, Operands, GateCx, 0, GateTable},
    OpenQASMGateWord{TokenCxUpper, Operands, GateCx, 0, GateTable},
    OpenQASMGateWord{TokenCy, Operands, GateCy, 0, GateTable},
    OpenQASMGateWord{TokenCz, Operands, GateCz, 0, GateTable},
    OpenQASMGateWord{TokenEcr, Operands, GateEcr, 0, GateTable},
    OpenQASMGateWord{TokenDcx, Operands, GateDcx, 0, GateTable},
    OpenQASMGateWord{TokenH, OnEachQubit, GateH, 0, GateTable},
    OpenQASMGateWord{TokenId, OnEachQubit, GateI, 0, GateTable},
    OpenQASMGateWord{TokenPhase, Operands, GateP, 0, GateTable},
    OpenQASMGateWord{TokenRc3x, Operands, GateUnset, 4, Refused},
    OpenQASMGateWord{TokenRccx, Operands, GateUnset, 3, Itself},
    // A reset cannot be undone; the reset statement never sets the flag.
    OpenQASMGateWord{TokenReset, Reset, GateUnset, 0, Refused},
    OpenQASMGateWord{TokenRx, Operands, GateRx, 0, GateTable},
    OpenQASMGateWord{TokenRxx, Operands, GateRxx, 0, GateTable},
    OpenQASMGateWord{TokenRy, Operands, GateRy, 0, GateTable},
    OpenQASMGateWord{TokenRz, Operands, GateRz, 0, GateTable},
    OpenQASMGateWord{TokenRv, Operands, GateRv, 0, GateTable},
    OpenQASMGateWord{TokenRyy, Operands, GateRyy, 0, GateTable},
    OpenQASMGateWord{TokenRzx, Operands, GateRzx, 0, GateTable},
    OpenQASMGateWord{TokenRzz, Operands, GateRzz, 0, GateTable},
    OpenQASMGateWord{TokenS, OnEachQubit, GateS, 0, GateTable},
    OpenQASMGateWord{TokenSdg, OnEachQubit, GateSdg, 0, GateTable},
    OpenQASMGateWord{TokenSwap, Operands, GateSwap, 0, GateTable},
    OpenQASMGateWord{TokenSx, OnEachQubit, GateSx, 0, GateTable},
    OpenQASMGateWord{TokenSxdg, OnEachQubit, GateSxdg, 0, GateTable},
    OpenQASMGateWord{TokenT, OnEachQubit, GateT, 0, GateTable},
    OpenQASMGateWord{TokenTdg, OnEachQubit, GateTdg, 0, GateTable},
    OpenQASMGateWord{TokenU, Operands, GateU, 0, GateTable},
    OpenQASMGateWord{TokenUUpper, Operands, GateU, 0, GateTable},
    OpenQASMGateWord{TokenU0, Operands, GateU0, 0, GateTable},
    OpenQASMGateWord{TokenU1, Operands, GateU1, 0, GateTable},
    OpenQASMGateWord{TokenU2, Operands, GateU2, 0, GateTable},
    OpenQASMGateWord{TokenU3, Operands, GateU, 0, GateTable},
    OpenQASMGateWord{TokenX, OnEachQubit, GateX, 0, GateTable},
    OpenQASMGateWord{TokenY, OnEachQubit, GateY, 0, GateTable},
    OpenQASMGateWord{TokenZ, OnEachQubit, GateZ, 0, GateTable},
    OpenQASMGateWord{TokenIswap, Operands, GateIswap, 0, GateTable},
    OpenQASMGateWord{TokenDelay, Delay, GateUnset, 0, Unread},
    OpenQASMGateWord{TokenNop, Nop, GateUnset, 0, Unread},
    OpenQASMGateWord{TokenGphase, GlobalPhase, GateUnset, 0, Unread},
    OpenQASMGateWord{TokenR, Operands, GateR, 0, GateTable},
};

// The controlled phase of the csx sequence, through the multi-controlled phase
// method with its one control.
std::unique_ptr<Gate> ControlledPhase(QuantumCircuit& circuit, std::span<const int64_t> qubits,
                                      std::span<const double> values) {
  return mcp(circuit, values[0], {qubits[0]}, static_cast<uint64_t>(qubits[1]), "");
}

constexpr uint8_t A = 0;
constexpr uint8_t B = 1;
constexpr CircuitGate H = CircuitGate::Row(GateH);
constexpr CircuitGate Cx = CircuitGate::Row(GateCx);
constexpr CircuitGate Sdg = CircuitGate::Row(GateSdg);
constexpr CircuitGate Mcp{GateUnset, ControlledPhase, "mcp"};

// csx = (I x H) cs (I x H), so h, the controlled phase -pi/2 (as 3 pi/2), h undo it.
constexpr InverseStep kCsxInverse[] = {
    {H, B}, {Mcp, A, B, 3 * std::numbers::pi / 2, true}, {H, B}};
constexpr InverseStep kDcxInverse[] = {{Cx, B, A}, {Cx, A, B}};
constexpr InverseStep kIswapInverse[] = {{H, B}, {Cx, B, A}, {Cx, A, B}, {H, A}, {Sdg, B}, {Sdg, A}};

}  // namespace

std::string_view CircuitGate::Name() const { return call != nullptr ? method : GateQasmName(kind); }

const OpenQASMGateWord* FindOpenQASMGateWord(int32_t kind) {
  const auto* word = std::find_if(kWords.begin(), kWords.end(),
                                  [&](const OpenQASMGateWord& row) { return row.kind == kind; });
  return word == kWords.end() ? nullptr : &*word;
}

bool IsBuiltinGateSignatureKind(int32_t kind) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  return word != nullptr && (word->route == OnEachQubit || word->route == Operands);
}

bool MatchesBuiltinGateSignature(int32_t kind, size_t parameters, size_t qubits) {
  if (!IsBuiltinGateSignatureKind(kind)) return false;
  const OpenQASMGateWord& word = *FindOpenQASMGateWord(kind);
  if (word.route == OnEachQubit) return parameters == 0 && qubits == 1;
  if (word.gate == GateUnset) return parameters == 0 && qubits == word.operands;
  return parameters == GateKindOf(word.gate).values && qubits == GateKindOf(word.gate).qubits;
}

CircuitGate WordGate(const OpenQASMGateWord& word) {
  if (word.gate != GateUnset) return CircuitGate::Row(word.gate);
  const QASM2GateWord* qasm2Word = FindQASM2GateWord(word.kind);
  if (qasm2Word == nullptr) return {};
  return CircuitGate{GateUnset, qasm2Word->call, qasm2Word->method};
}

std::span<const InverseStep> InverseSequence(InverseRule rule) {
  switch (rule) {
    case InverseRule::CsxSequence:
      return kCsxInverse;
    case InverseRule::DcxSequence:
      return kDcxInverse;
    case InverseRule::IswapSequence:
      return kIswapInverse;
    default:
      return {};
  }
}

}  // namespace zentrix
