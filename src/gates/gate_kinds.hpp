#pragma once
// The gate table: one row per value of Gates, holding everything the rest of
// the code knows about a kind (names, counts, matrix, engine path, inverse and
// control rules, picture). Other code looks a kind up here instead of keeping
// its own list of opcodes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gates.hpp"
#include "foundation/matrix_types.hpp"
#include "gates/openqasm3_definition.hpp"

namespace zentrix {

// Whether a row has a matrix, and what its builder reads.
enum class MatrixForm : uint8_t {
  Unset,
  None,         // no matrix (measure, barrier, reset, delay, blocks, kinds no method makes)
  Constant,     // fixed entries; the builder ignores its values
  Angles,       // built from the instruction's values
  Placeholder,  // a parameterised kind's stand-in until values are bound
};

// Builds the matrix of a row in each precision from the values an instruction
// keeps (angles in argument order). Null when the row has no matrix.
// Every row names its matrix (kNoMatrix where it has none): a row that leaves
// it out is incomplete.
struct GateMatrix {
  MatrixForm form = MatrixForm::Unset;
  ComplexMatrixDouble (*in_double)(const double* values) = nullptr;
  ComplexMatrixFloat (*in_float)(const double* values) = nullptr;
};

// One-qubit kinds the engines apply by a kernel of their own, without a matrix.
enum class OneQubitKernel : uint8_t { Unset, None, X, Identity, T, S, Tdg, Sdg };

// How the CPU engine changes a merged pair for a two-qubit kind.
enum class PairKernel : uint8_t {
  Unset,
  Refused,         // not a kind the two-qubit path accepts
  Identity,        // nothing changes; the matrix is not read
  Cx,              // components moved; the matrix is not read
  Cz,              // one component negated; the matrix is not read
  Swap,            // components exchanged; the matrix is not read
  PhaseFromEntry,  // E(angle) with the angle held in the real part of entry (3, 3)
  Matrix,          // the general 4x4 matrix
};

// How a derived gate takes its values from those of the source instruction.
enum class ValueMap : uint8_t {
  Unset,
  Same,              // as they are (or none)
  Negated,           // each value negated
  FirstNegated,      // (-a, b): r
  UAdjoint,          // (-theta, -lambda, -phi[, -gamma]): u, u3, cu3, cu
  U2Adjoint,         // u(-pi/2, -lambda, -phi) for u2(phi, lambda)
  MinusQuarterPi,    // the single angle -pi/4 (ct as a controlled phase)
  GammaZero,         // the values (theta, phi, lambda) followed by gamma 0: u as cu
  U2WithGammaZero,   // (pi/2, phi, lambda, 0): u2 as cu
};

// The inverse of an instruction of the kind.
enum class InverseRule : uint8_t {
  Unset,
  None,           // cannot be inverted
  Copy,           // self-inverse: the instruction itself
  CopyAdjoint,    // the instruction with its matrix replaced by the conjugate transpose
  Gate,           // one gate: inverse_kind with inverse_values
  CsxSequence,    // the row's steps: h, controlled phase 3 pi/2, h
  DcxSequence,    // the row's steps: cx reversed, cx
  IswapSequence,  // the row's steps: h, cx, cx, h, sdg, sdg
};

// What an instruction of the kind becomes under added controls. The qubits of
// the result are the new controls followed by the instruction's own qubits.
enum class ControlForm : uint8_t {
  Unset,
  Refused,  // no controlled form
  Nothing,  // adds nothing (identity, barrier)
  Gate,     // one gate: controlled_kind on (control, qubit) with controlled_values
  Ccx,      // Toffoli over all qubits (three)
  Ccz,      // doubly controlled z over all qubits (three)
  Cswap,    // controlled swap over all qubits (three)
  C3x,      // triply controlled x over all qubits (four)
  Mcx,      // multi-controlled x: all qubits but the last control the last
  Mcphase,  // the same for the phase, rx, ry and rz syntheses
  Mcrx,
  Mcry,
  Mcrz,     // followed by the phase that makes it diag(1, E(theta)) on the controls
};

// How an instruction of the kind is drawn.
enum class GatePicture : uint8_t {
  Unset,
  None,              // no picture: "Unexpected gate provided."
  Box,               // labelled box on qubit 0, parameter values
  NamedBox,          // the same with parameter names
  Controlled,        // control qubit 0, box on qubit 1, parameter values
  NamedControlled,   // the same with parameter names
  SpanningBox,       // one box over qubits 0 and 1, parameter values
  NamedSpanningBox,  // the same with parameter names
  Unitary,           // one box on qubit 0 with its per-qubit labels, parameter values
  NamedUnitary,      // the same with parameter names
  Swap,
  CSwap,
  Ccx,
  Ccz,
  Rzz,
  Measure,
  Barrier,
  Delay,
  Composite,
};

// How a parameterised kind's bound values become the numeric kind's values.
enum class Resolution : uint8_t {
  Unset,
  None,               // a numeric kind, or one never resolved
  Values,             // the bound values as they are
  DelayNanoseconds,   // (duration, unit index) to nanoseconds
  ControlledStep,     // a multi-controlled synthesis step: angles, control count, sign
};

// How the multi-controlled synthesis makes a fixed controlled kind under two or
// more controls: the multi-controlled phase of the row, between the changes of
// basis on the target that turn Z into the gate.
enum class TargetBasis : uint8_t {
  Unset,
  None,  // not a kind the synthesis makes this way
  Z,     // no change of basis
  Y,     // sdg h before, h s after (Y = S H Z H Sdg)
  H,     // ry(-pi/4) before, ry(pi/4) after (H = RY(pi/4) Z RY(-pi/4))
};

// How an OpenQASM 2 text defines a kind that qelib1.inc lacks.
enum class Qasm2Body : uint8_t {
  Unset,
  None,            // no definition: qelib1.inc has it, or the writer defines no gate for it
  Text,            // "<signature> { <body> }", the body in qelib1.inc gates (empty: a gate that changes nothing)
  SpecialUnitary,  // rz ry rz angles (and the global phase) computed from the matrix, for each distinct one
};

// Whether a backend reports the kind's QASM name among its basis gates.
enum class BackendBasis : uint8_t { Unset, Excluded, Listed };

constexpr uint8_t kAnyQubitCount = 255;

// How one gate of an inverse sequence is appended.
enum class StepForm : uint8_t {
  Row,             // an instruction of its row
  ControlledPhase, // the multi-controlled phase block (the mcp method), `first` its one control
};

// One gate of an inverse that is a sequence, on the qubits of the instruction
// it undoes: positions `first` and `second` (kNoQubit for a one-qubit gate),
// with one value where `has_value`.
struct SequenceStep {
  static constexpr uint8_t kNoQubit = 255;
  StepForm form = StepForm::Row;
  Gates kind = GateUnset;  // for StepForm::Row
  uint8_t first = 0;
  uint8_t second = kNoQubit;
  double value = 0.0;
  bool has_value = false;
};

// Each member's default is what a plain gate has, so that a row of the table
// names only what sets its kind apart (C++20 designated initialisers).
struct InverseOf {
  InverseRule rule = InverseRule::None;
  Gates kind = GateUnset;  // for InverseRule::Gate
  ValueMap values = ValueMap::Unset;
  std::span<const SequenceStep> steps{};  // for the sequence rules, in order
};

struct ControlledOf {
  ControlForm one = ControlForm::Refused;   // under one added control
  ControlForm more = ControlForm::Refused;  // under two or more
  Gates kind = GateUnset;                   // for ControlForm::Gate
  ValueMap values = ValueMap::Unset;
};

struct MultiControlledPhase {
  TargetBasis basis = TargetBasis::None;
  double phase = 0.0;  // the angle of the multi-controlled phase; 0 for TargetBasis::None
};

// Rows sharing a QASM name share one definition.
struct Qasm2Definition {
  Qasm2Body form = Qasm2Body::None;
  std::string_view signature{};  // "gate ryy(theta) a, b"; empty for Qasm2Body::None
  std::string_view body{};     // the statements for Qasm2Body::Text
};

// One row: by default a one-qubit gate without values, drawn as a box, with no
// engine kernel, inverse or controlled form; the matrix has no default.
struct GateKind {
  Gates opcode = GateUnset;
  std::string_view qasm_name{};
  std::string_view display_name{};
  uint8_t qubits = 1;  // qubits of one instruction; kAnyQubitCount for blocks and unitaries
  uint8_t values = 0;  // values (or parameter names) an instruction keeps
  Resolution resolution = Resolution::None;
  Gates numeric = GateUnset;  // the kind a parameterised kind becomes once bound; GateUnset otherwise
  GateMatrix matrix{};
  OneQubitKernel kernel = OneQubitKernel::None;
  PairKernel pair = PairKernel::Refused;
  InverseOf inverse{};
  ControlledOf control{};
  GatePicture picture = GatePicture::Box;
  bool qelib1 = false;  // defined by qelib1.inc under its QASM name
  MultiControlledPhase mc_phase{};
  Qasm2Definition qasm2_definition{};
  OpenQasm3Definition openqasm3_definition{};
  BackendBasis backend_basis = BackendBasis::Excluded;
};

constexpr size_t kGateKindCount = static_cast<size_t>(kLastGateId);

// The rows in catalogue order (id order but for delay, ct and u0).
extern const std::array<GateKind, kGateKindCount> GateKinds;

// The row of an id, or nullptr when no row has it (0, negative, above the last id).
const GateKind* FindGateKind(int32_t id);
// The row of a kind; GateUnset and unknown values give the row of no gate
// (empty names, nothing accepted, nothing drawn).
const GateKind& GateKindOf(Gates opcode);

// The steps of the first row whose inverse follows `rule`; empty when the rule
// is not a sequence.
std::span<const SequenceStep> InverseSteps(InverseRule rule);

// The first numeric row (no placeholder) of a QASM name, or nullptr (also for
// the empty name).
const GateKind* FindGateKindByName(std::string_view qasm_name);

// Names of an id; the empty text when no row has it.
std::string_view GateQasmName(int32_t id);
std::string_view GateDisplayName(int32_t id);
// Whether qelib1.inc defines the kind under its QASM name.
bool IsQelib1Gate(Gates opcode);
// The QASM names of the rows a backend lists among its basis gates, in table order.
std::vector<std::string> BasisGateNames();

// The values a derived gate gets from the source's values (or names).
std::vector<double> MapValues(ValueMap map, const std::vector<double>& values);
std::vector<std::string> MapNames(ValueMap map, const std::vector<std::string>& names);

// The first `count` values (or names): std::out_of_range when there are fewer,
// as reading a missing one would be.
template <class T>
std::vector<T> LeadingValues(const std::vector<T>& values, size_t count) {
  if (values.size() < count) throw std::out_of_range("gate values");
  return std::vector<T>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
}

// The matrix of a row built from values, in the precision Real; the empty matrix
// when the row has none. std::out_of_range when values are missing.
template <class Real>
ComplexMatrix<Real> BuildGateMatrix(const GateKind& row, const std::vector<double>& values);

namespace detail {

// Every field of a row set and consistent with the others.
bool IsCompleteGateKind(const GateKind& row);

}  // namespace detail

}  // namespace zentrix
