#include "gates/gate_kinds.hpp"

#include <numbers>

#include "gates/gate_matrices.hpp"
#include "gates/two_qubit_gate_matrices.hpp"
#include "foundation/constant_matrices.hpp"
#include "foundation/text_formatting.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix {

namespace {

// Build(Real{}, values) gives the matrix in precision Real.
template <class Build>
constexpr GateMatrix Matrix(MatrixForm form, Build) {
  return {form, [](const double* v) { return Build{}(double{}, v); },
          [](const double* v) { return Build{}(float{}, v); }};
}

// A copy of a shared constant, in the precision asked for.
#define ZENTRIX_CONSTANT(Name)                                                             \
  Matrix(MatrixForm::Constant, [](auto real, const double*) {                              \
    return ComplexMatrix<decltype(real)>(SelectPrecision<decltype(real)>(Name##Double, Name##Float)); \
  })
#define ZENTRIX_BUILT(Form, Builder, ...)                                       \
  Matrix(MatrixForm::Form, [](auto real, [[maybe_unused]] const double* v) { \
    return Builder<decltype(real)>(__VA_ARGS__);                              \
  })

// Every row states its matrix, this one where it has none.
constexpr GateMatrix kNoMatrix = {.form = MatrixForm::None};

// The inverse that is the instruction itself.
constexpr InverseOf kSelfInverse = {.rule = InverseRule::Copy};

// The inverse is one gate of `kind`, its values taken through `values`.
constexpr InverseOf InverseIs(Gates kind, ValueMap values = ValueMap::Same) {
  return {.rule = InverseRule::Gate, .kind = kind, .values = values};
}

// Under one control the gate becomes `kind` (values through `values`); under
// more, `more`.
constexpr ControlledOf ControlledAs(Gates kind, ControlForm more = ControlForm::Refused,
                                    ValueMap values = ValueMap::Same) {
  return {.one = ControlForm::Gate, .more = more, .kind = kind, .values = values};
}

// One-qubit and two-qubit steps of an inverse sequence on the undone
// instruction's qubits 0 and 1.
constexpr SequenceStep On(Gates kind, uint8_t first) { return {.kind = kind, .first = first}; }
constexpr SequenceStep On(Gates kind, uint8_t first, uint8_t second) {
  return {.kind = kind, .first = first, .second = second};
}

// csx = (I x H) cs (I x H), so h, the controlled phase -pi/2 (as 3 pi/2), h undo it.
constexpr SequenceStep kCsxInverse[] = {
    On(GateH, 1),
    {.form = StepForm::ControlledPhase, .first = 0, .second = 1, .value = 3 * kPi / 2, .has_value = true},
    On(GateH, 1)};
constexpr SequenceStep kDcxInverse[] = {On(GateCx, 1, 0), On(GateCx, 0, 1)};
constexpr SequenceStep kIswapInverse[] = {On(GateH, 1),   On(GateCx, 1, 0), On(GateCx, 0, 1),
                                          On(GateH, 0),   On(GateSdg, 1),   On(GateSdg, 0)};

// Definitions a kind shares with its parameterised form.
constexpr Qasm2Definition kRDefinition = {.form = Qasm2Body::Text, .signature = "gate r(theta, phi) a",
                                          .body = "u3(theta, phi - pi/2, pi/2 - phi) a;"};
constexpr Qasm2Definition kRyyDefinition = {
    .form = Qasm2Body::Text, .signature = "gate ryy(theta) a, b",
    .body = "rx(pi/2) a; rx(pi/2) b; cx a, b; rz(theta) b; cx a, b; rx(-pi/2) a; rx(-pi/2) b;"};
constexpr Qasm2Definition kRzxDefinition = {.form = Qasm2Body::Text, .signature = "gate rzx(theta) a, b",
                                            .body = "h b; cx a, b; rz(theta) b; cx a, b; h b;"};
// A delay changes no state: an empty body lets any reader pass over it.
constexpr Qasm2Definition kDelayDefinition = {.form = Qasm2Body::Text, .signature = "gate delay(duration) a"};

// OpenQASM 3 definitions, shared by a kind and its parameterised form.
constexpr OpenQasm3Definition kQasm2DefinitionInOpenQasm3 = {.form = OpenQasm3Body::AsQasm2};
constexpr OpenQasm3Definition Defined(std::string_view signature, std::string_view body) {
  return {.form = OpenQasm3Body::Text, .signature = signature, .body = body};
}
constexpr OpenQasm3Definition kSxdgDefinition3 = Defined("gate sxdg a", "U(-pi/2, -pi/2, pi/2) a; gphase(-pi/4);");
constexpr OpenQasm3Definition kRDefinition3 = Defined("gate r(p0, p1) a", "U(p0, p1 - pi/2, pi/2 - p1) a;");
constexpr OpenQasm3Definition kUDefinition3 = Defined("gate u(p0, p1, p2) a", "U(p0, p1, p2) a;");
constexpr OpenQasm3Definition kU0Definition3 = Defined("gate u0(p0) a", "U(0, 0, 0) a;");
constexpr OpenQasm3Definition kCsxDefinition3 = Defined("gate csx a, b", "h b; cp(pi/2) a, b; h b;");
constexpr OpenQasm3Definition kRxxDefinition3 =
    Defined("gate rxx(p0) a, b", "h a; h b; cx a, b; rz(p0) b; cx a, b; h a; h b;");
constexpr OpenQasm3Definition kRzzDefinition3 = Defined("gate rzz(p0) a, b", "cx a, b; rz(p0) b; cx a, b;");
constexpr OpenQasm3Definition kCu1Definition3 = Defined("gate cu1(p0) a, b", "cp(p0) a, b;");
constexpr OpenQasm3Definition kCu3Definition3 = Defined("gate cu3(p0, p1, p2) a, b", "cu(p0, p1, p2, 0) a, b;");

}  // namespace

// One row per kind, naming only the members that differ from a plain gate (see
// GateKind for the defaults and what each member means).
constinit const std::array<GateKind, kGateKindCount> GateKinds = {{
    {.opcode = GateH, .qasm_name = "h", .display_name = "H", .matrix = ZENTRIX_CONSTANT(HadamardMatrix),
     .inverse = kSelfInverse, .control = ControlledAs(GateCh), .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateX, .qasm_name = "x", .display_name = "X", .matrix = ZENTRIX_CONSTANT(PauliXMatrix),
     .kernel = OneQubitKernel::X, .inverse = kSelfInverse, .control = ControlledAs(GateCx, ControlForm::Mcx),
     .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateI, .qasm_name = "i", .display_name = "I", .matrix = ZENTRIX_BUILT(Constant, IdentityGateMatrix),
     .kernel = OneQubitKernel::Identity, .pair = PairKernel::Identity, .inverse = kSelfInverse},
    {.opcode = GateId, .qasm_name = "id", .display_name = "I", .matrix = ZENTRIX_BUILT(Constant, IdentityGateMatrix),
     .kernel = OneQubitKernel::Identity, .pair = PairKernel::Identity, .inverse = kSelfInverse, .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateT, .qasm_name = "t", .display_name = "T", .matrix = ZENTRIX_CONSTANT(TMatrix),
     .kernel = OneQubitKernel::T, .inverse = InverseIs(GateTdg), .control = ControlledAs(GateCt), .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateS, .qasm_name = "s", .display_name = "S", .matrix = ZENTRIX_CONSTANT(SMatrix),
     .kernel = OneQubitKernel::S, .inverse = InverseIs(GateSdg), .control = ControlledAs(GateCs), .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateTdg, .qasm_name = "tdg", .display_name = "Tdg", .matrix = ZENTRIX_CONSTANT(TdgMatrix),
     .kernel = OneQubitKernel::Tdg, .inverse = InverseIs(GateT), .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateSdg, .qasm_name = "sdg", .display_name = "Sdg", .matrix = ZENTRIX_CONSTANT(SdgMatrix),
     .kernel = OneQubitKernel::Sdg, .inverse = InverseIs(GateS), .control = ControlledAs(GateCsdg), .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateSx, .qasm_name = "sx", .display_name = "Sx", .matrix = ZENTRIX_CONSTANT(SXMatrix),
     .inverse = InverseIs(GateSxdg), .control = ControlledAs(GateCsx), .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateSxdg, .qasm_name = "sxdg", .display_name = "Sxdg", .matrix = ZENTRIX_CONSTANT(SXdgMatrix),
     .inverse = InverseIs(GateSx), .qelib1 = true, .openqasm3_definition = kSxdgDefinition3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateP, .qasm_name = "p", .display_name = "P", .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, PhaseGateMatrix, v[0]), .inverse = InverseIs(GateP, ValueMap::Negated),
     .control = ControlledAs(GateCp, ControlForm::Mcphase), .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateR, .qasm_name = "r", .display_name = "R", .values = 2,
     .matrix = ZENTRIX_BUILT(Angles, RGateMatrix, v[0], v[1]), .inverse = InverseIs(GateR, ValueMap::FirstNegated),
     .qasm2_definition = kRDefinition, .openqasm3_definition = kRDefinition3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateRv, .qasm_name = "rv", .display_name = "Rv", .values = 3,
     .matrix = ZENTRIX_BUILT(Angles, RVGateMatrix, v[0], v[1], v[2]), .inverse = InverseIs(GateRv, ValueMap::Negated),
     .qasm2_definition = {.form = Qasm2Body::SpecialUnitary, .signature = "gate rv(vx, vy, vz) a"},
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3},
    {.opcode = GateRx, .qasm_name = "rx", .display_name = "RX", .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, RXGateMatrix, v[0]), .inverse = InverseIs(GateRx, ValueMap::Negated),
     .control = ControlledAs(GateCrx, ControlForm::Mcrx), .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateRy, .qasm_name = "ry", .display_name = "RY", .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, RYGateMatrix, v[0]), .inverse = InverseIs(GateRy, ValueMap::Negated),
     .control = ControlledAs(GateCry, ControlForm::Mcry), .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateRz, .qasm_name = "rz", .display_name = "RZ", .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, RZGateMatrix, v[0]), .inverse = InverseIs(GateRz, ValueMap::Negated),
     .control = ControlledAs(GateCrz, ControlForm::Mcrz), .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateU, .qasm_name = "u", .display_name = "U", .values = 3,
     .matrix = ZENTRIX_BUILT(Angles, UGateMatrix, v[0], v[1], v[2]), .inverse = InverseIs(GateU, ValueMap::UAdjoint),
     .control = ControlledAs(GateCu, ControlForm::Refused, ValueMap::GammaZero), .qelib1 = true,
     .openqasm3_definition = kUDefinition3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateY, .qasm_name = "y", .display_name = "Y", .matrix = ZENTRIX_CONSTANT(PauliYMatrix),
     .inverse = kSelfInverse, .control = ControlledAs(GateCy), .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateZ, .qasm_name = "z", .display_name = "Z", .matrix = ZENTRIX_CONSTANT(PauliZMatrix),
     .inverse = kSelfInverse, .control = ControlledAs(GateCz, ControlForm::Ccz), .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateDelay, .qasm_name = "delay", .display_name = "delay", .values = 1, .matrix = kNoMatrix,
     .inverse = kSelfInverse, .picture = GatePicture::Delay, .qasm2_definition = kDelayDefinition,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateCx, .qasm_name = "cx", .display_name = "X", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CXMatrix),
     .pair = PairKernel::Cx, .inverse = kSelfInverse, .control = {.one = ControlForm::Ccx},
     .picture = GatePicture::Controlled, .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateCy, .qasm_name = "cy", .display_name = "Y", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CYMatrix),
     .pair = PairKernel::Matrix, .inverse = kSelfInverse, .picture = GatePicture::Controlled, .qelib1 = true,
     .mc_phase = {.basis = TargetBasis::Y, .phase = kPi}, .backend_basis = BackendBasis::Listed},
    {.opcode = GateCz, .qasm_name = "cz", .display_name = "Z", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CZMatrix),
     .pair = PairKernel::Cz, .inverse = kSelfInverse, .control = {.one = ControlForm::Ccz},
     .picture = GatePicture::Controlled, .qelib1 = true, .mc_phase = {.basis = TargetBasis::Z, .phase = kPi},
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateCh, .qasm_name = "ch", .display_name = "H", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CHMatrix),
     .pair = PairKernel::Matrix, .inverse = kSelfInverse, .picture = GatePicture::Controlled, .qelib1 = true,
     .mc_phase = {.basis = TargetBasis::H, .phase = kPi}, .backend_basis = BackendBasis::Listed},
    // A second cx kind that no method makes; the two-qubit path does not take it.
    {.opcode = GateCxAlt, .qasm_name = "cx", .display_name = "X", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CXMatrix),
     .inverse = kSelfInverse, .control = {.one = ControlForm::Ccx}, .picture = GatePicture::Controlled,
     .qelib1 = true},
    {.opcode = GateCp, .qasm_name = "cp", .display_name = "P", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, CPGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateCp, ValueMap::Negated), .control = {.one = ControlForm::Mcphase},
     .picture = GatePicture::Controlled, .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateCrx, .qasm_name = "crx", .display_name = "RX", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, CRXGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateCrx, ValueMap::Negated), .control = {.one = ControlForm::Mcrx},
     .picture = GatePicture::Controlled, .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateCry, .qasm_name = "cry", .display_name = "RY", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, CRYGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateCry, ValueMap::Negated), .control = {.one = ControlForm::Mcry},
     .picture = GatePicture::Controlled, .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateCrz, .qasm_name = "crz", .display_name = "RZ", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, CRZGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateCrz, ValueMap::Negated), .control = {.one = ControlForm::Mcrz},
     .picture = GatePicture::Controlled, .qelib1 = true, .backend_basis = BackendBasis::Listed},
    {.opcode = GateCs, .qasm_name = "cs", .display_name = "S", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CSMatrix),
     .pair = PairKernel::Matrix, .inverse = InverseIs(GateCsdg), .picture = GatePicture::Controlled,
     .mc_phase = {.basis = TargetBasis::Z, .phase = kPi / 2},
     .qasm2_definition = {.form = Qasm2Body::Text, .signature = "gate cs a, b", .body = "cp(pi/2) a, b;"},
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateCsdg, .qasm_name = "csdg", .display_name = "Sdg", .qubits = 2,
     .matrix = ZENTRIX_CONSTANT(CSdgMatrix), .pair = PairKernel::Matrix, .inverse = InverseIs(GateCs),
     .picture = GatePicture::Controlled,
     .qasm2_definition = {.form = Qasm2Body::Text, .signature = "gate csdg a, b", .body = "cp(-pi/2) a, b;"},
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateCsx, .qasm_name = "csx", .display_name = "Sx", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CSXMatrix),
     .pair = PairKernel::Matrix, .inverse = {.rule = InverseRule::CsxSequence, .steps = kCsxInverse}, .picture = GatePicture::Controlled,
     .qelib1 = true, .openqasm3_definition = kCsxDefinition3,
     .backend_basis = BackendBasis::Listed},
    // ct is the controlled phase pi/4.
    {.opcode = GateCt, .qasm_name = "ct", .display_name = "T", .qubits = 2, .matrix = ZENTRIX_CONSTANT(CTMatrix),
     .pair = PairKernel::Matrix, .inverse = InverseIs(GateCp, ValueMap::MinusQuarterPi),
     .picture = GatePicture::Controlled, .mc_phase = {.basis = TargetBasis::Z, .phase = kPi / 4},
     .qasm2_definition = {.form = Qasm2Body::Text, .signature = "gate ct a, b", .body = "cp(pi/4) a, b;"},
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3},
    {.opcode = GateCu, .qasm_name = "cu", .display_name = "U", .qubits = 2, .values = 4,
     .matrix = ZENTRIX_BUILT(Angles, CUGateMatrix, v[0], v[1], v[2], v[3]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateCu, ValueMap::UAdjoint), .picture = GatePicture::Controlled, .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateDcx, .qasm_name = "dcx", .display_name = "Dcx", .qubits = 2, .matrix = ZENTRIX_CONSTANT(DCXMatrix),
     .pair = PairKernel::Matrix, .inverse = {.rule = InverseRule::DcxSequence, .steps = kDcxInverse}, .picture = GatePicture::SpanningBox,
     .qasm2_definition = {.form = Qasm2Body::Text, .signature = "gate dcx a, b", .body = "cx a, b; cx b, a;"},
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateEcr, .qasm_name = "ecr", .display_name = "Ecr", .qubits = 2,
     .matrix = ZENTRIX_BUILT(Constant, ECRGateMatrix), .pair = PairKernel::Matrix, .inverse = kSelfInverse,
     .picture = GatePicture::SpanningBox,
     .qasm2_definition = {.form = Qasm2Body::Text, .signature = "gate ecr a, b", .body = "h b; cx a, b; rz(pi/4) b; cx a, b; h b; x a; h b; cx a, b; rz(-pi/4) b; cx a, b; h b;"},
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateIswap, .qasm_name = "iswap", .display_name = "Iswap", .qubits = 2,
     .matrix = ZENTRIX_CONSTANT(ISwapMatrix), .pair = PairKernel::Matrix,
     .inverse = {.rule = InverseRule::IswapSequence, .steps = kIswapInverse}, .picture = GatePicture::SpanningBox,
     .qasm2_definition = {.form = Qasm2Body::Text, .signature = "gate iswap a, b", .body = "s a; s b; h a; cx a, b; cx b, a; h b;"},
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateRxx, .qasm_name = "rxx", .display_name = "RXX", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, RXXGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateRxx, ValueMap::Negated), .picture = GatePicture::SpanningBox, .qelib1 = true,
     .openqasm3_definition = kRxxDefinition3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateRyy, .qasm_name = "ryy", .display_name = "RYY", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, RYYGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateRyy, ValueMap::Negated), .picture = GatePicture::SpanningBox,
     .qasm2_definition = kRyyDefinition, .openqasm3_definition = kQasm2DefinitionInOpenQasm3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateRzx, .qasm_name = "rzx", .display_name = "RZX", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, RZXGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateRzx, ValueMap::Negated), .picture = GatePicture::SpanningBox,
     .qasm2_definition = kRzxDefinition, .openqasm3_definition = kQasm2DefinitionInOpenQasm3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateRzz, .qasm_name = "rzz", .display_name = "RZZ", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, RZZGateMatrix, v[0]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateRzz, ValueMap::Negated), .picture = GatePicture::Rzz, .qelib1 = true,
     .openqasm3_definition = kRzzDefinition3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateSwap, .qasm_name = "swap", .display_name = "Swap", .qubits = 2,
     .matrix = ZENTRIX_CONSTANT(SwapMatrix), .pair = PairKernel::Swap, .inverse = kSelfInverse,
     .control = {.one = ControlForm::Cswap}, .picture = GatePicture::Swap, .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateMeasure, .qasm_name = "measure", .display_name = "M", .matrix = kNoMatrix, .inverse = kSelfInverse,
     .picture = GatePicture::Measure, .backend_basis = BackendBasis::Listed},
    {.opcode = GateBarrierAlt, .qasm_name = "barrier", .display_name = "B", .matrix = kNoMatrix,
     .inverse = kSelfInverse, .control = {.one = ControlForm::Nothing, .more = ControlForm::Nothing},
     .picture = GatePicture::Barrier},
    {.opcode = GateBarrier, .qasm_name = "barrier", .display_name = "B", .matrix = kNoMatrix, .inverse = kSelfInverse,
     .control = {.one = ControlForm::Nothing, .more = ControlForm::Nothing}, .picture = GatePicture::Barrier},
    {.opcode = GateReset, .qasm_name = "reset", .display_name = "|0>", .matrix = kNoMatrix, .inverse = kSelfInverse,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateCswap, .qasm_name = "cswap", .display_name = "cswap", .qubits = 3, .matrix = kNoMatrix,
     .inverse = kSelfInverse, .picture = GatePicture::CSwap, .qelib1 = true},
    // The phase of cu1 is kept as the real part of entry (3, 3).
    {.opcode = GateCu1, .qasm_name = "cu1", .display_name = "U1", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, CU1GateMatrix, v[0]), .pair = PairKernel::PhaseFromEntry,
     .inverse = InverseIs(GateCu1, ValueMap::Negated), .picture = GatePicture::Controlled, .qelib1 = true,
     .openqasm3_definition = kCu1Definition3,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateCu3, .qasm_name = "cu3", .display_name = "U3", .qubits = 2, .values = 3,
     .matrix = ZENTRIX_BUILT(Angles, CU3GateMatrix, v[0], v[1], v[2]), .pair = PairKernel::Matrix,
     .inverse = InverseIs(GateCu3, ValueMap::UAdjoint), .picture = GatePicture::Controlled, .qelib1 = true,
     .openqasm3_definition = kCu3Definition3,
     .backend_basis = BackendBasis::Listed},
    // gamma is kept as the value but never enters the matrix.
    {.opcode = GateU0, .qasm_name = "u0", .display_name = "U0", .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, IdentityGateMatrix), .inverse = InverseIs(GateU0, ValueMap::Negated),
     .control = {.one = ControlForm::Nothing}, .qelib1 = true,
     .openqasm3_definition = kU0Definition3},
    {.opcode = GateU1, .qasm_name = "u1", .display_name = "U1", .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, U1GateMatrix, v[0]), .inverse = InverseIs(GateU1, ValueMap::Negated),
     .control = ControlledAs(GateCu1), .qelib1 = true, .backend_basis = BackendBasis::Listed},
    // u2(phi, lambda) = u(pi/2, phi, lambda).
    {.opcode = GateU2, .qasm_name = "u2", .display_name = "U2", .values = 2,
     .matrix = ZENTRIX_BUILT(Angles, U2GateMatrix, v[0], v[1]), .inverse = InverseIs(GateU, ValueMap::U2Adjoint),
     .control = ControlledAs(GateCu, ControlForm::Refused, ValueMap::U2WithGammaZero), .qelib1 = true,
     .backend_basis = BackendBasis::Listed},
    {.opcode = GateCcx, .qasm_name = "ccx", .display_name = "ccx", .qubits = 3, .matrix = kNoMatrix,
     .inverse = kSelfInverse, .control = {.one = ControlForm::C3x}, .picture = GatePicture::Ccx, .qelib1 = true},
    {.opcode = GateCcz, .qasm_name = "ccz", .display_name = "ccz", .qubits = 3, .matrix = kNoMatrix,
     .inverse = kSelfInverse, .picture = GatePicture::Ccz,
     .qasm2_definition = {.form = Qasm2Body::Text, .signature = "gate ccz a, b, c", .body = "h c; ccx a, b, c; h c;"}},
    // A two-qubit kind no method makes; the two-qubit path takes its matrix.
    {.opcode = GateUnnamed52, .qubits = 2, .matrix = kNoMatrix, .pair = PairKernel::Matrix,
     .picture = GatePicture::None},
    // Blocks are named by their label and inverted and controlled as blocks.
    {.opcode = GateComposite, .qubits = kAnyQubitCount, .matrix = kNoMatrix, .picture = GatePicture::Composite},
    {.opcode = GatePParam, .qasm_name = "p", .display_name = "P", .values = 1, .resolution = Resolution::Values,
     .numeric = GateP, .matrix = ZENTRIX_BUILT(Placeholder, PhasePlaceholderMatrix),
     .control = ControlledAs(GateCpParam, ControlForm::Mcphase), .picture = GatePicture::NamedBox, .qelib1 = true},
    {.opcode = GateRParam, .qasm_name = "r", .display_name = "R", .values = 2, .resolution = Resolution::Values,
     .numeric = GateR, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), .picture = GatePicture::NamedBox,
     .qasm2_definition = kRDefinition,
     .openqasm3_definition = kRDefinition3},
    {.opcode = GateRvParam, .qasm_name = "rv", .display_name = "Rv", .values = 3, .resolution = Resolution::Values,
     .numeric = GateRv, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix),
     .picture = GatePicture::NamedBox},
    {.opcode = GateRxParam, .qasm_name = "rx", .display_name = "RX", .values = 1, .resolution = Resolution::Values,
     .numeric = GateRx, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix),
     .control = ControlledAs(GateCrxParam, ControlForm::Mcrx), .picture = GatePicture::NamedBox, .qelib1 = true},
    {.opcode = GateRyParam, .qasm_name = "ry", .display_name = "RY", .values = 1, .resolution = Resolution::Values,
     .numeric = GateRy, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix),
     .control = ControlledAs(GateCryParam, ControlForm::Mcry), .picture = GatePicture::NamedBox, .qelib1 = true},
    {.opcode = GateRzParam, .qasm_name = "rz", .display_name = "RZ", .values = 1, .resolution = Resolution::Values,
     .numeric = GateRz, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix),
     .control = ControlledAs(GateCrzParam, ControlForm::Mcrz), .picture = GatePicture::NamedBox, .qelib1 = true},
    {.opcode = GateUParam, .qasm_name = "u", .display_name = "U", .values = 3, .resolution = Resolution::Values,
     .numeric = GateU, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix),
     .control = ControlledAs(GateCuParam, ControlForm::Refused, ValueMap::GammaZero),
     .picture = GatePicture::NamedBox, .qelib1 = true,
     .openqasm3_definition = kUDefinition3},
    // The placeholder already is the final matrix.
    {.opcode = GateU0Param, .qasm_name = "u0", .display_name = "U0", .values = 1, .resolution = Resolution::Values,
     .numeric = GateU0, .matrix = ZENTRIX_BUILT(Placeholder, IdentityGateMatrix),
     .control = {.one = ControlForm::Nothing}, .picture = GatePicture::NamedBox, .qelib1 = true,
     .openqasm3_definition = kU0Definition3},
    {.opcode = GateU1Param, .qasm_name = "u1", .display_name = "U1", .values = 1, .resolution = Resolution::Values,
     .numeric = GateU1, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix),
     .control = ControlledAs(GateCu1Param), .picture = GatePicture::NamedBox, .qelib1 = true},
    {.opcode = GateU2Param, .qasm_name = "u2", .display_name = "U2", .values = 2, .resolution = Resolution::Values,
     .numeric = GateU2, .matrix = ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix),
     .control = ControlledAs(GateCuParam, ControlForm::Refused, ValueMap::U2WithGammaZero),
     .picture = GatePicture::NamedBox, .qelib1 = true},
    // The duration and the unit index, until bound; the bound delay keeps nanoseconds.
    {.opcode = GateDelayParam, .qasm_name = "delay", .display_name = "delay", .values = 2,
     .resolution = Resolution::DelayNanoseconds, .numeric = GateDelay, .matrix = kNoMatrix,
     .picture = GatePicture::Delay, .qasm2_definition = kDelayDefinition},
    {.opcode = GateCpParam, .qasm_name = "cp", .display_name = "P", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateCp,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledPhasePlaceholderMatrix), .control = {.one = ControlForm::Mcphase},
     .picture = GatePicture::NamedControlled, .qelib1 = true},
    {.opcode = GateCrxParam, .qasm_name = "crx", .display_name = "RX", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateCrx,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), .control = {.one = ControlForm::Mcrx},
     .picture = GatePicture::NamedControlled, .qelib1 = true},
    {.opcode = GateCryParam, .qasm_name = "cry", .display_name = "RY", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateCry,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), .control = {.one = ControlForm::Mcry},
     .picture = GatePicture::NamedControlled, .qelib1 = true},
    {.opcode = GateCrzParam, .qasm_name = "crz", .display_name = "RZ", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateCrz,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), .control = {.one = ControlForm::Mcrz},
     .picture = GatePicture::NamedControlled, .qelib1 = true},
    {.opcode = GateRxxParam, .qasm_name = "rxx", .display_name = "RXX", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateRxx,
     .matrix = ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix), .picture = GatePicture::NamedSpanningBox,
     .qelib1 = true,
     .openqasm3_definition = kRxxDefinition3},
    {.opcode = GateRyyParam, .qasm_name = "ryy", .display_name = "RYY", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateRyy,
     .matrix = ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix), .picture = GatePicture::NamedSpanningBox,
     .qasm2_definition = kRyyDefinition,
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3},
    {.opcode = GateRzxParam, .qasm_name = "rzx", .display_name = "RZX", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateRzx,
     .matrix = ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix), .picture = GatePicture::NamedSpanningBox,
     .qasm2_definition = kRzxDefinition,
     .openqasm3_definition = kQasm2DefinitionInOpenQasm3},
    {.opcode = GateRzzParam, .qasm_name = "rzz", .display_name = "RZZ", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateRzz,
     .matrix = ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix), .picture = GatePicture::Rzz,
     .qelib1 = true,
     .openqasm3_definition = kRzzDefinition3},
    {.opcode = GateCu1Param, .qasm_name = "cu1", .display_name = "U1", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateCu1,
     .matrix = ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix), .picture = GatePicture::NamedControlled,
     .qelib1 = true,
     .openqasm3_definition = kCu1Definition3},
    {.opcode = GateCu3Param, .qasm_name = "cu3", .display_name = "U3", .qubits = 2, .values = 3,
     .resolution = Resolution::Values, .numeric = GateCu3,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix),
     .picture = GatePicture::NamedControlled, .qelib1 = true,
     .openqasm3_definition = kCu3Definition3},
    {.opcode = GateCuParam, .qasm_name = "cu", .display_name = "U", .qubits = 2, .values = 4,
     .resolution = Resolution::Values, .numeric = GateCu,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix),
     .picture = GatePicture::NamedControlled, .qelib1 = true},
    // Steps of the multi-controlled synthesis: their angles, then the control count and a sign.
    {.opcode = GateMcPhaseParam, .qasm_name = "cp", .display_name = "P", .qubits = 2, .values = 3,
     .resolution = Resolution::ControlledStep, .numeric = GateCp,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledPhasePlaceholderMatrix), .picture = GatePicture::None,
     .qelib1 = true},
    {.opcode = GateMcRotationParam, .qasm_name = "cu", .display_name = "U", .qubits = 2, .values = 6,
     .resolution = Resolution::ControlledStep, .numeric = GateCu,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), .picture = GatePicture::None,
     .qelib1 = true},
    {.opcode = GateMcRotationRootParam, .qasm_name = "cu", .display_name = "U", .qubits = 2, .values = 6,
     .resolution = Resolution::ControlledStep, .numeric = GateCu,
     .matrix = ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), .picture = GatePicture::None,
     .qelib1 = true},
    {.opcode = GateMcCu1Param, .qasm_name = "cu1", .display_name = "U1", .qubits = 2, .values = 3,
     .resolution = Resolution::ControlledStep, .numeric = GateCu1,
     .matrix = ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix), .picture = GatePicture::None,
     .qelib1 = true},
    // Selects the rooted rotation step in the synthesis; never stored in an instruction.
    {.opcode = GateMcCuParam, .qasm_name = "cu", .display_name = "U", .qubits = 2, .matrix = kNoMatrix,
     .picture = GatePicture::None, .qelib1 = true},
    // The matrix is the user's.
    {.opcode = GateUnitary, .qasm_name = "unitary", .display_name = "unitary", .qubits = kAnyQubitCount,
     .matrix = kNoMatrix, .inverse = {.rule = InverseRule::CopyAdjoint}, .picture = GatePicture::Unitary,
     .qasm2_definition = {.form = Qasm2Body::SpecialUnitary, .signature = "gate unitary a"}},
    {.opcode = GateUnitaryAlt, .qasm_name = "unitary", .display_name = "unitary", .qubits = kAnyQubitCount,
     .matrix = kNoMatrix, .inverse = {.rule = InverseRule::CopyAdjoint}, .picture = GatePicture::NamedUnitary},
    // Kinds of the readers that no method makes.
    {.opcode = GateR1, .qasm_name = "r1", .display_name = "r1", .values = 1, .matrix = kNoMatrix,
     .picture = GatePicture::None},
    {.opcode = GateR1Alt, .qasm_name = "r1", .display_name = "r1", .values = 1, .matrix = kNoMatrix,
     .picture = GatePicture::None},
    // cr1 is the controlled phase diag(1, 1, 1, E(theta)).
    {.opcode = GateCr1, .qasm_name = "cr1", .display_name = "cr1", .qubits = 2, .values = 1,
     .matrix = ZENTRIX_BUILT(Angles, CPGateMatrix, v[0]), .picture = GatePicture::None},
    {.opcode = GateCr1Alt, .qasm_name = "cr1", .display_name = "cr1", .qubits = 2, .values = 1,
     .resolution = Resolution::Values, .numeric = GateCr1, .matrix = kNoMatrix, .picture = GatePicture::None},
    // The readers' u3 appends u, and takes cu3 under a control.
    {.opcode = GateU3, .qasm_name = "u3", .display_name = "u3", .values = 3, .matrix = kNoMatrix,
     .inverse = InverseIs(GateU, ValueMap::UAdjoint), .control = ControlledAs(GateCu3), .picture = GatePicture::None,
     .qelib1 = true},
}};

#undef ZENTRIX_BUILT
#undef ZENTRIX_CONSTANT

namespace {

// Row positions by id, built from the table so the two can never disagree.
struct RowIndex {
  std::array<const GateKind*, kGateKindCount + 1> by_id{};
  RowIndex() {
    for (const GateKind& row : GateKinds) {
      const auto id = static_cast<int32_t>(row.opcode);
      if (id >= kFirstGateId && id <= kLastGateId) by_id[static_cast<size_t>(id)] = &row;
    }
  }
};

const RowIndex& Index() {
  static const RowIndex index;
  return index;
}

constexpr GateKind kNoGate = {.qubits = 0, .matrix = kNoMatrix, .picture = GatePicture::None};

}  // namespace

const GateKind* FindGateKind(int32_t id) {
  if (id < kFirstGateId || id > kLastGateId) return nullptr;
  return Index().by_id[static_cast<size_t>(id)];
}

const GateKind& GateKindOf(Gates opcode) {
  const GateKind* row = FindGateKind(static_cast<int32_t>(opcode));
  return row != nullptr ? *row : kNoGate;
}

std::span<const SequenceStep> InverseSteps(InverseRule rule) {
  for (const GateKind& row : GateKinds) {
    if (row.inverse.rule == rule) return row.inverse.steps;
  }
  return {};
}

const GateKind* FindGateKindByName(std::string_view qasm_name) {
  if (qasm_name.empty()) return nullptr;  // the kinds without a name are no word's
  for (const GateKind& row : GateKinds) {
    if (row.qasm_name == qasm_name && row.resolution == Resolution::None) return &row;
  }
  return nullptr;
}

std::string_view GateQasmName(int32_t id) {
  const GateKind* row = FindGateKind(id);
  return row ? row->qasm_name : std::string_view();
}

std::string_view GateDisplayName(int32_t id) {
  const GateKind* row = FindGateKind(id);
  return row ? row->display_name : std::string_view();
}

bool IsQelib1Gate(Gates opcode) { return GateKindOf(opcode).qelib1; }

std::vector<std::string> BasisGateNames() {
  std::vector<std::string> names;
  for (const GateKind& row : GateKinds) {
    if (row.backend_basis == BackendBasis::Listed) names.emplace_back(row.qasm_name);
  }
  return names;
}

std::vector<double> MapValues(ValueMap map, const std::vector<double>& v) {
  switch (map) {
    case ValueMap::Negated: {
      std::vector<double> negated(v.size());
      for (size_t k = 0; k < v.size(); ++k) negated[k] = -v[k];
      return negated;
    }
    case ValueMap::FirstNegated:
      return {-v.at(0), v.at(1)};
    case ValueMap::UAdjoint:
      if (v.size() == 4) return {-v.at(0), -v.at(2), -v.at(1), -v.at(3)};
      return {-v.at(0), -v.at(2), -v.at(1)};
    case ValueMap::U2Adjoint:
      return {-kPi / 2, -v.at(1), -v.at(0)};
    case ValueMap::MinusQuarterPi:
      return {-kPi / 4};
    case ValueMap::GammaZero: {
      // The values followed by gamma 0 (a count that is wrong stays wrong).
      std::vector<double> with_gamma = v;
      with_gamma.push_back(0.0);
      return with_gamma;
    }
    case ValueMap::U2WithGammaZero:
      return {kPi / 2, v.at(0), v.at(1), 0.0};
    default:
      return v;
  }
}

// Only the maps a controlled parameterised kind uses take names.
std::vector<std::string> MapNames(ValueMap map, const std::vector<std::string>& n) {
  switch (map) {
    case ValueMap::GammaZero:
      return {n.at(0), n.at(1), n.at(2), "0"};
    case ValueMap::U2WithGammaZero:
      return {DoubleToString(kPi / 2), n.at(0), n.at(1), "0"};
    default:
      return n;
  }
}

template <class Real>
ComplexMatrix<Real> BuildGateMatrix(const GateKind& row, const std::vector<double>& values) {
  if (row.matrix.in_double == nullptr) return ComplexMatrix<Real>();
  if (row.matrix.form == MatrixForm::Angles && values.size() < row.values) throw std::out_of_range("gate values");
  if constexpr (std::is_same_v<Real, double>) {
    return row.matrix.in_double(values.data());
  } else {
    return row.matrix.in_float(values.data());
  }
}

template ComplexMatrixDouble BuildGateMatrix<double>(const GateKind&, const std::vector<double>&);
template ComplexMatrixFloat BuildGateMatrix<float>(const GateKind&, const std::vector<double>&);

namespace detail {

bool IsCompleteGateKind(const GateKind& row) {
  const auto id = static_cast<int32_t>(row.opcode);
  if (id < kFirstGateId || id > kLastGateId) return false;
  if (row.qasm_name.empty() != row.display_name.empty()) return false;
  if (row.qubits == 0 || row.resolution == Resolution::Unset) return false;
  const bool resolves = row.resolution != Resolution::None;
  if (resolves != (row.numeric != GateUnset)) return false;
  const bool has_builder = row.matrix.in_double != nullptr && row.matrix.in_float != nullptr;
  if (row.matrix.form == MatrixForm::Unset || has_builder != (row.matrix.form != MatrixForm::None)) return false;
  if ((row.matrix.form == MatrixForm::Placeholder) != (resolves && row.matrix.form != MatrixForm::None)) {
    // Parameterised kinds hold a placeholder unless they hold no matrix at all.
    return false;
  }
  if (row.kernel == OneQubitKernel::Unset || row.pair == PairKernel::Unset) return false;
  if (row.kernel != OneQubitKernel::None && row.qubits != 1) return false;
  if (row.inverse.rule == InverseRule::Unset) return false;
  if (row.inverse.rule == InverseRule::Gate && (row.inverse.kind == GateUnset || row.inverse.values == ValueMap::Unset)) return false;
  const bool sequence = row.inverse.rule == InverseRule::CsxSequence || row.inverse.rule == InverseRule::DcxSequence ||
                        row.inverse.rule == InverseRule::IswapSequence;
  if (sequence == row.inverse.steps.empty()) return false;
  if (row.control.one == ControlForm::Unset || row.control.more == ControlForm::Unset) return false;
  if (row.control.one == ControlForm::Gate && (row.control.kind == GateUnset || row.control.values == ValueMap::Unset)) return false;
  if (row.picture == GatePicture::Unset || row.backend_basis == BackendBasis::Unset) return false;
  if (row.backend_basis == BackendBasis::Listed && (row.qasm_name.empty() || row.resolution != Resolution::None)) return false;
  if (row.mc_phase.basis == TargetBasis::Unset) return false;
  if ((row.mc_phase.basis != TargetBasis::None) != (row.mc_phase.phase != 0.0)) return false;
  if (row.mc_phase.basis != TargetBasis::None && row.qubits != 2) return false;
  const OpenQasm3Definition& definition3 = row.openqasm3_definition;
  if (definition3.form == OpenQasm3Body::Unset) return false;
  if (definition3.form == OpenQasm3Body::AsQasm2 && row.qasm2_definition.form == Qasm2Body::None) return false;
  if ((definition3.form == OpenQasm3Body::Text) == definition3.signature.empty()) return false;
  const Qasm2Definition& definition = row.qasm2_definition;
  if (definition.form == Qasm2Body::Unset) return false;
  if (definition.form == Qasm2Body::None) return definition.signature.empty() && definition.body.empty();
  // A definition names the row's gate, which qelib1.inc lacks.
  const std::string head = "gate " + std::string(row.qasm_name);
  if (row.qelib1 || row.qasm_name.empty() || !definition.signature.starts_with(head)) return false;
  const char after = definition.signature.size() > head.size() ? definition.signature[head.size()] : '\0';
  if (after != ' ' && after != '(') return false;
  // Computed from a one-qubit matrix: one the row builds, or one each instruction carries (unitary).
  const bool one_qubit_matrix = (row.qubits == 1 && has_builder) || row.matrix.form == MatrixForm::None;
  return definition.form != Qasm2Body::SpecialUnitary || (definition.body.empty() && one_qubit_matrix);
}

}  // namespace detail

}  // namespace zentrix
