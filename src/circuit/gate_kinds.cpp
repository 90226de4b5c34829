/*
 * Defines the gate table and the lookups that read it. Each GateKind row holds one opcode's QASM
 * and display names, qubit and value counts, a matrix builder in double and float, kernels,
 * inverse and control rules, drawing form, QASM 2 definition and backend-basis membership. An
 * index built on first use maps ids to rows, so a lookup is one range check and one array read,
 * and an unknown id gives nullptr or the empty kNoGate row. MapValues and MapNames turn a row's
 * values into those of its inverse or controlled kind, BuildGateMatrix runs a row's builder, and
 * detail::IsCompleteGateKind checks how a row's columns must agree.
 */
#include "circuit/gate_kinds.hpp"

#include <numbers>

#include "circuit/gate_matrices.hpp"
#include "circuit/two_qubit_gate_matrices.hpp"
#include "foundation/constant_matrices.hpp"
#include "foundation/text_formatting.hpp"
#include "foundation/math_constants.hpp"

namespace zentrix {

namespace {


// Build(Real{}, values) gives the matrix in precision Real.
template <class Build>
constexpr GateMatrix Matrix(MatrixForm form, Build) {
  // Build is used only as a type. Each of the two captureless lambdas default-constructs it and
  // passes a zero of the wanted real type as a tag, so one generic lambda yields both precisions;
  // for that reason the lambdas given here must capture nothing. The form is stored beside them
  // for BuildGateMatrix and IsCompleteGateKind to read.
  return {form, [](const double* v) { return Build{}(double{}, v); },
          [](const double* v) { return Build{}(float{}, v); }};
}

// A copy of a shared constant, in the precision asked for.
#define ZENTRIX_CONSTANT(Name)                                                             \
  Matrix(MatrixForm::Constant, [](auto real, const double*) {                              \
    return ComplexMatrix<decltype(real)>(SelectPrecision<decltype(real)>(Name##Double, Name##Float)); \
  })
// The extra arguments are expressions over v, the row's values, so ZENTRIX_BUILT(Angles,
// RXGateMatrix, v[0]) calls RXGateMatrix<double>(v[0]) or its float form. v is marked maybe_unused
// because constant and placeholder builders take no values. Form names the MatrixForm member that
// the row declares.
#define ZENTRIX_BUILT(Form, Builder, ...)                                       \
  Matrix(MatrixForm::Form, [](auto real, [[maybe_unused]] const double* v) { \
    return Builder<decltype(real)>(__VA_ARGS__);                              \
  })

// Rows with no matrix carry form None and null builders, and IsCompleteGateKind requires these two
// to go together. For such a row BuildGateMatrix returns an empty matrix.
constexpr GateMatrix kNoMatrix = {MatrixForm::None, nullptr, nullptr};

using K = OneQubitKernel;
using P = PairKernel;
using I = InverseRule;
using C = ControlForm;
using V = ValueMap;
using D = GatePicture;
using R = Resolution;
using M = MatrixForm;
using B = TargetBasis;
using Q = Qasm2Body;
using L = BackendBasis;

// Inverse rule Copy with no target kind. IsCompleteGateKind checks the kind and value map only for
// rule Gate, so both may stay unset. Self-inverse gates such as h, x, swap and ecr use it, as do
// measure, reset, delay and the barriers.
constexpr InverseOf kCopy = {I::Copy, GateUnset, V::Unset};
// No inverse at all: the parameterised placeholder kinds, composite blocks and the readers' kinds
// carry it.
constexpr InverseOf kNoInverse = {I::None, GateUnset, V::Unset};
// Both control forms are Refused. Only control.one == Gate demands a target kind and value map, so
// the unset ones pass. The barriers use Nothing instead, and u0 uses Nothing for one control.
constexpr ControlledOf kNoControl = {C::Refused, C::Refused, GateUnset, V::Unset};
// The qubit count for kinds of any width, namely composite blocks and the unitary rows;
// IsCompleteGateKind rejects only 0.
constexpr uint8_t kAny = kAnyQubitCount;
// No multi-controlled phase: basis None with phase 0. A row sets a phase exactly when it sets a
// basis, and only two-qubit rows may: cy, cz and ch with pi, cs with pi/2 and ct with pi/4.
constexpr MultiControlledPhase kNoPhase = {B::None, 0.0};
// Form None with an empty signature and body, the only shape IsCompleteGateKind accepts for this
// form.
constexpr Qasm2Definition kNoDefinition = {Q::None, "", ""};

// Definitions a kind shares with its parameterised form.
constexpr Qasm2Definition kRDefinition = {Q::Text, "gate r(theta, phi) a", "u3(theta, phi - pi/2, pi/2 - phi) a;"};
// Shared by a kind and its parameterised form (ryy and GateRyyParam, and likewise r, rzx and
// delay), so both write the same text. The signature must begin with "gate " plus the row's QASM
// name, followed by a space or '(', which "gate ryy(theta) a, b" does for ryy.
constexpr Qasm2Definition kRyyDefinition = {
    Q::Text, "gate ryy(theta) a, b",
    "rx(pi/2) a; rx(pi/2) b; cx a, b; rz(theta) b; cx a, b; rx(-pi/2) a; rx(-pi/2) b;"};
// Its body uses h, cx and rz, whose rows all have the qelib1 flag set.
constexpr Qasm2Definition kRzxDefinition = {Q::Text, "gate rzx(theta) a, b",
                                            "h b; cx a, b; rz(theta) b; cx a, b; h b;"};
// A delay changes no state: an empty body lets any reader pass over it.
constexpr Qasm2Definition kDelayDefinition = {Q::Text, "gate delay(duration) a", ""};

}  // namespace

// Columns: opcode, QASM and display names, qubits, values, resolution and numeric
// kind, matrix, one-qubit kernel, pair kernel, inverse, controlled form, picture,
// defined by qelib1.inc, multi-controlled phase, OpenQASM 2 definition, among the
// backend's basis gates.
constinit const std::array<GateKind, kGateKindCount> GateKinds = {{
    {GateH, "h", "H", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(HadamardMatrix), K::None, P::Refused, kCopy,
     {C::Gate, C::Refused, GateCh, V::Same}, D::Box, true, kNoPhase, kNoDefinition, L::Listed},
    {GateX, "x", "X", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(PauliXMatrix), K::X, P::Refused, kCopy,
     {C::Gate, C::Mcx, GateCx, V::Same}, D::Box, true, kNoPhase, kNoDefinition, L::Listed},
    {GateI, "i", "I", 1, 0, R::None, GateUnset, ZENTRIX_BUILT(Constant, IdentityGateMatrix), K::Identity,
     P::Identity, kCopy, kNoControl, D::Box, false, kNoPhase, kNoDefinition, L::Excluded},
    {GateId, "id", "I", 1, 0, R::None, GateUnset, ZENTRIX_BUILT(Constant, IdentityGateMatrix), K::Identity,
     P::Identity, kCopy, kNoControl, D::Box, true, kNoPhase, kNoDefinition, L::Listed},
    {GateT, "t", "T", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(TMatrix), K::T, P::Refused,
     {I::Gate, GateTdg, V::Same}, {C::Gate, C::Refused, GateCt, V::Same}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateS, "s", "S", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(SMatrix), K::S, P::Refused,
     {I::Gate, GateSdg, V::Same}, {C::Gate, C::Refused, GateCs, V::Same}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateTdg, "tdg", "Tdg", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(TdgMatrix), K::Tdg, P::Refused,
     {I::Gate, GateT, V::Same}, kNoControl, D::Box, true, kNoPhase, kNoDefinition, L::Listed},
    {GateSdg, "sdg", "Sdg", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(SdgMatrix), K::Sdg, P::Refused,
     {I::Gate, GateS, V::Same}, {C::Gate, C::Refused, GateCsdg, V::Same}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateSx, "sx", "Sx", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(SXMatrix), K::None, P::Refused,
     {I::Gate, GateSxdg, V::Same}, {C::Gate, C::Refused, GateCsx, V::Same}, D::Box, true, kNoPhase, kNoDefinition,
     L::Listed},
    {GateSxdg, "sxdg", "Sxdg", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(SXdgMatrix), K::None, P::Refused,
     {I::Gate, GateSx, V::Same}, kNoControl, D::Box, true, kNoPhase, kNoDefinition, L::Listed},
    {GateP, "p", "P", 1, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, PhaseGateMatrix, v[0]), K::None, P::Refused,
     {I::Gate, GateP, V::Negated}, {C::Gate, C::Mcphase, GateCp, V::Same}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateR, "r", "R", 1, 2, R::None, GateUnset, ZENTRIX_BUILT(Angles, RGateMatrix, v[0], v[1]), K::None, P::Refused,
     {I::Gate, GateR, V::FirstNegated}, kNoControl, D::Box, false, kNoPhase, kRDefinition, L::Listed},
    {GateRv, "rv", "Rv", 1, 3, R::None, GateUnset, ZENTRIX_BUILT(Angles, RVGateMatrix, v[0], v[1], v[2]), K::None,
     P::Refused, {I::Gate, GateRv, V::Negated}, kNoControl, D::Box, false,
     kNoPhase, {Q::SpecialUnitary, "gate rv(vx, vy, vz) a", ""}, L::Excluded},
    {GateRx, "rx", "RX", 1, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, RXGateMatrix, v[0]), K::None, P::Refused,
     {I::Gate, GateRx, V::Negated}, {C::Gate, C::Mcrx, GateCrx, V::Same}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateRy, "ry", "RY", 1, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, RYGateMatrix, v[0]), K::None, P::Refused,
     {I::Gate, GateRy, V::Negated}, {C::Gate, C::Mcry, GateCry, V::Same}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateRz, "rz", "RZ", 1, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, RZGateMatrix, v[0]), K::None, P::Refused,
     {I::Gate, GateRz, V::Negated}, {C::Gate, C::Mcrz, GateCrz, V::Same}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateU, "u", "U", 1, 3, R::None, GateUnset, ZENTRIX_BUILT(Angles, UGateMatrix, v[0], v[1], v[2]), K::None,
     P::Refused, {I::Gate, GateU, V::UAdjoint}, {C::Gate, C::Refused, GateCu, V::GammaZero}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateY, "y", "Y", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(PauliYMatrix), K::None, P::Refused, kCopy,
     {C::Gate, C::Refused, GateCy, V::Same}, D::Box, true, kNoPhase, kNoDefinition, L::Listed},
    {GateZ, "z", "Z", 1, 0, R::None, GateUnset, ZENTRIX_CONSTANT(PauliZMatrix), K::None, P::Refused, kCopy,
     {C::Gate, C::Ccz, GateCz, V::Same}, D::Box, true, kNoPhase, kNoDefinition, L::Listed},
    {GateDelay, "delay", "delay", 1, 1, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy, kNoControl,
     D::Delay, false, kNoPhase, kDelayDefinition, L::Listed},
    {GateCx, "cx", "X", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CXMatrix), K::None, P::Cx, kCopy,
     {C::Ccx, C::Refused, GateUnset, V::Unset}, D::Controlled, true, kNoPhase, kNoDefinition, L::Listed},
    {GateCy, "cy", "Y", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CYMatrix), K::None, P::Matrix, kCopy, kNoControl,
     D::Controlled, true, {B::Y, kPi}, kNoDefinition, L::Listed},
    {GateCz, "cz", "Z", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CZMatrix), K::None, P::Cz, kCopy,
     {C::Ccz, C::Refused, GateUnset, V::Unset}, D::Controlled, true, {B::Z, kPi}, kNoDefinition, L::Listed},
    {GateCh, "ch", "H", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CHMatrix), K::None, P::Matrix, kCopy, kNoControl,
     D::Controlled, true, {B::H, kPi}, kNoDefinition, L::Listed},
    // A second cx kind that no method makes; the two-qubit path does not take it.
    {GateCxAlt, "cx", "X", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CXMatrix), K::None, P::Refused, kCopy,
     {C::Ccx, C::Refused, GateUnset, V::Unset}, D::Controlled, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateCp, "cp", "P", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, CPGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateCp, V::Negated}, {C::Mcphase, C::Refused, GateUnset, V::Unset}, D::Controlled, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateCrx, "crx", "RX", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, CRXGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateCrx, V::Negated}, {C::Mcrx, C::Refused, GateUnset, V::Unset}, D::Controlled, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateCry, "cry", "RY", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, CRYGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateCry, V::Negated}, {C::Mcry, C::Refused, GateUnset, V::Unset}, D::Controlled, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateCrz, "crz", "RZ", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, CRZGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateCrz, V::Negated}, {C::Mcrz, C::Refused, GateUnset, V::Unset}, D::Controlled, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateCs, "cs", "S", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CSMatrix), K::None, P::Matrix,
     {I::Gate, GateCsdg, V::Same}, kNoControl, D::Controlled, false,
     {B::Z, kPi / 2}, {Q::Text, "gate cs a, b", "cp(pi/2) a, b;"}, L::Listed},
    {GateCsdg, "csdg", "Sdg", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CSdgMatrix), K::None, P::Matrix,
     {I::Gate, GateCs, V::Same}, kNoControl, D::Controlled, false,
     kNoPhase, {Q::Text, "gate csdg a, b", "cp(-pi/2) a, b;"}, L::Listed},
    {GateCsx, "csx", "Sx", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CSXMatrix), K::None, P::Matrix,
     {I::CsxSequence, GateUnset, V::Unset}, kNoControl, D::Controlled, true, kNoPhase, kNoDefinition, L::Listed},
    // ct is the controlled phase pi/4.
    {GateCt, "ct", "T", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(CTMatrix), K::None, P::Matrix,
     {I::Gate, GateCp, V::MinusQuarterPi}, kNoControl, D::Controlled, false,
     {B::Z, kPi / 4}, {Q::Text, "gate ct a, b", "cp(pi/4) a, b;"}, L::Excluded},
    {GateCu, "cu", "U", 2, 4, R::None, GateUnset, ZENTRIX_BUILT(Angles, CUGateMatrix, v[0], v[1], v[2], v[3]),
     K::None, P::Matrix, {I::Gate, GateCu, V::UAdjoint}, kNoControl, D::Controlled, true, kNoPhase, kNoDefinition,
     L::Listed},
    {GateDcx, "dcx", "Dcx", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(DCXMatrix), K::None, P::Matrix,
     {I::DcxSequence, GateUnset, V::Unset}, kNoControl, D::SpanningBox, false,
     kNoPhase, {Q::Text, "gate dcx a, b", "cx a, b; cx b, a;"}, L::Listed},
    {GateEcr, "ecr", "Ecr", 2, 0, R::None, GateUnset, ZENTRIX_BUILT(Constant, ECRGateMatrix), K::None, P::Matrix,
     kCopy, kNoControl, D::SpanningBox, false,
     kNoPhase,
     {Q::Text, "gate ecr a, b",
      "h b; cx a, b; rz(pi/4) b; cx a, b; h b; x a; h b; cx a, b; rz(-pi/4) b; cx a, b; h b;"}, L::Listed},
    {GateIswap, "iswap", "Iswap", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(ISwapMatrix), K::None, P::Matrix,
     {I::IswapSequence, GateUnset, V::Unset}, kNoControl, D::SpanningBox, false,
     kNoPhase, {Q::Text, "gate iswap a, b", "s a; s b; h a; cx a, b; cx b, a; h b;"}, L::Listed},
    {GateRxx, "rxx", "RXX", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, RXXGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateRxx, V::Negated}, kNoControl, D::SpanningBox, true, kNoPhase, kNoDefinition, L::Listed},
    {GateRyy, "ryy", "RYY", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, RYYGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateRyy, V::Negated}, kNoControl, D::SpanningBox, false, kNoPhase, kRyyDefinition, L::Listed},
    {GateRzx, "rzx", "RZX", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, RZXGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateRzx, V::Negated}, kNoControl, D::SpanningBox, false, kNoPhase, kRzxDefinition, L::Listed},
    {GateRzz, "rzz", "RZZ", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, RZZGateMatrix, v[0]), K::None, P::Matrix,
     {I::Gate, GateRzz, V::Negated}, kNoControl, D::Rzz, true, kNoPhase, kNoDefinition, L::Listed},
    {GateSwap, "swap", "Swap", 2, 0, R::None, GateUnset, ZENTRIX_CONSTANT(SwapMatrix), K::None, P::Swap, kCopy,
     {C::Cswap, C::Refused, GateUnset, V::Unset}, D::Swap, true, kNoPhase, kNoDefinition, L::Listed},
    {GateMeasure, "measure", "M", 1, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy, kNoControl,
     D::Measure, false, kNoPhase, kNoDefinition, L::Listed},
    {GateBarrierAlt, "barrier", "B", 1, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy,
     {C::Nothing, C::Nothing, GateUnset, V::Unset}, D::Barrier, false, kNoPhase, kNoDefinition, L::Excluded},
    {GateBarrier, "barrier", "B", 1, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy,
     {C::Nothing, C::Nothing, GateUnset, V::Unset}, D::Barrier, false, kNoPhase, kNoDefinition, L::Excluded},
    {GateReset, "reset", "|0>", 1, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy, kNoControl, D::Box,
     false, kNoPhase, kNoDefinition, L::Listed},
    {GateCswap, "cswap", "cswap", 3, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy, kNoControl,
     D::CSwap, true, kNoPhase, kNoDefinition, L::Excluded},
    // The phase of cu1 is kept as the real part of entry (3, 3).
    {GateCu1, "cu1", "U1", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, CU1GateMatrix, v[0]), K::None,
     P::PhaseFromEntry, {I::Gate, GateCu1, V::Negated}, kNoControl, D::Controlled, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateCu3, "cu3", "U3", 2, 3, R::None, GateUnset, ZENTRIX_BUILT(Angles, CU3GateMatrix, v[0], v[1], v[2]),
     K::None, P::Matrix, {I::Gate, GateCu3, V::UAdjoint}, kNoControl, D::Controlled, true, kNoPhase, kNoDefinition,
     L::Listed},
    // gamma is kept as the value but never enters the matrix.
    {GateU0, "u0", "U0", 1, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, IdentityGateMatrix), K::None, P::Refused,
     {I::Gate, GateU0, V::Negated}, {C::Nothing, C::Refused, GateUnset, V::Unset}, D::Box, true,
     kNoPhase, kNoDefinition, L::Excluded},
    {GateU1, "u1", "U1", 1, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, U1GateMatrix, v[0]), K::None, P::Refused,
     {I::Gate, GateU1, V::Negated}, {C::Gate, C::Refused, GateCu1, V::Same}, D::Box, true, kNoPhase, kNoDefinition,
     L::Listed},
    // u2(phi, lambda) = u(pi/2, phi, lambda).
    {GateU2, "u2", "U2", 1, 2, R::None, GateUnset, ZENTRIX_BUILT(Angles, U2GateMatrix, v[0], v[1]), K::None,
     P::Refused, {I::Gate, GateU, V::U2Adjoint}, {C::Gate, C::Refused, GateCu, V::U2WithGammaZero}, D::Box, true,
     kNoPhase, kNoDefinition, L::Listed},
    {GateCcx, "ccx", "ccx", 3, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy,
     {C::C3x, C::Refused, GateUnset, V::Unset}, D::Ccx, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateCcz, "ccz", "ccz", 3, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kCopy, kNoControl, D::Ccz,
     false, kNoPhase, {Q::Text, "gate ccz a, b, c", "h c; ccx a, b, c; h c;"}, L::Excluded},
    // A two-qubit kind no method makes; the two-qubit path takes its matrix.
    {GateUnnamed52, "", "", 2, 0, R::None, GateUnset, kNoMatrix, K::None, P::Matrix, kNoInverse, kNoControl, D::None,
     false, kNoPhase, kNoDefinition, L::Excluded},
    // Blocks are named by their label and inverted and controlled as blocks.
    {GateComposite, "", "", kAny, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kNoInverse, kNoControl,
     D::Composite, false, kNoPhase, kNoDefinition, L::Excluded},
    {GatePParam, "p", "P", 1, 1, R::Values, GateP, ZENTRIX_BUILT(Placeholder, PhasePlaceholderMatrix), K::None,
     P::Refused, kNoInverse, {C::Gate, C::Mcphase, GateCpParam, V::Same}, D::NamedBox, true, kNoPhase, kNoDefinition,
     L::Excluded},
    {GateRParam, "r", "R", 1, 2, R::Values, GateR, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, kNoControl, D::NamedBox, false, kNoPhase, kRDefinition, L::Excluded},
    {GateRvParam, "rv", "Rv", 1, 3, R::Values, GateRv, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, kNoControl, D::NamedBox, false, kNoPhase, kNoDefinition, L::Excluded},
    {GateRxParam, "rx", "RX", 1, 1, R::Values, GateRx, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, {C::Gate, C::Mcrx, GateCrxParam, V::Same}, D::NamedBox, true, kNoPhase, kNoDefinition,
     L::Excluded},
    {GateRyParam, "ry", "RY", 1, 1, R::Values, GateRy, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, {C::Gate, C::Mcry, GateCryParam, V::Same}, D::NamedBox, true, kNoPhase, kNoDefinition,
     L::Excluded},
    {GateRzParam, "rz", "RZ", 1, 1, R::Values, GateRz, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, {C::Gate, C::Mcrz, GateCrzParam, V::Same}, D::NamedBox, true, kNoPhase, kNoDefinition,
     L::Excluded},
    {GateUParam, "u", "U", 1, 3, R::Values, GateU, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, {C::Gate, C::Refused, GateCuParam, V::GammaZero}, D::NamedBox, true,
     kNoPhase, kNoDefinition, L::Excluded},
    // The placeholder already is the final matrix.
    {GateU0Param, "u0", "U0", 1, 1, R::Values, GateU0, ZENTRIX_BUILT(Placeholder, IdentityGateMatrix), K::None,
     P::Refused, kNoInverse, {C::Nothing, C::Refused, GateUnset, V::Unset}, D::NamedBox, true, kNoPhase, kNoDefinition,
     L::Excluded},
    {GateU1Param, "u1", "U1", 1, 1, R::Values, GateU1, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, {C::Gate, C::Refused, GateCu1Param, V::Same}, D::NamedBox, true, kNoPhase, kNoDefinition,
     L::Excluded},
    {GateU2Param, "u2", "U2", 1, 2, R::Values, GateU2, ZENTRIX_BUILT(Placeholder, ZeroPlaceholderMatrix), K::None,
     P::Refused, kNoInverse, {C::Gate, C::Refused, GateCuParam, V::U2WithGammaZero}, D::NamedBox, true,
     kNoPhase, kNoDefinition, L::Excluded},
    // The duration and the unit index, until bound; the bound delay keeps nanoseconds.
    {GateDelayParam, "delay", "delay", 1, 2, R::DelayNanoseconds, GateDelay, kNoMatrix, K::None, P::Refused,
     kNoInverse, kNoControl, D::Delay, false, kNoPhase, kDelayDefinition, L::Excluded},
    {GateCpParam, "cp", "P", 2, 1, R::Values, GateCp, ZENTRIX_BUILT(Placeholder, ControlledPhasePlaceholderMatrix),
     K::None, P::Refused, kNoInverse, {C::Mcphase, C::Refused, GateUnset, V::Unset}, D::NamedControlled, true,
     kNoPhase, kNoDefinition, L::Excluded},
    {GateCrxParam, "crx", "RX", 2, 1, R::Values, GateCrx,
     ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), K::None, P::Refused, kNoInverse,
     {C::Mcrx, C::Refused, GateUnset, V::Unset}, D::NamedControlled, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateCryParam, "cry", "RY", 2, 1, R::Values, GateCry,
     ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), K::None, P::Refused, kNoInverse,
     {C::Mcry, C::Refused, GateUnset, V::Unset}, D::NamedControlled, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateCrzParam, "crz", "RZ", 2, 1, R::Values, GateCrz,
     ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), K::None, P::Refused, kNoInverse,
     {C::Mcrz, C::Refused, GateUnset, V::Unset}, D::NamedControlled, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateRxxParam, "rxx", "RXX", 2, 1, R::Values, GateRxx, ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix),
     K::None, P::Refused, kNoInverse, kNoControl, D::NamedSpanningBox, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateRyyParam, "ryy", "RYY", 2, 1, R::Values, GateRyy, ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix),
     K::None, P::Refused, kNoInverse, kNoControl, D::NamedSpanningBox, false, kNoPhase, kRyyDefinition, L::Excluded},
    {GateRzxParam, "rzx", "RZX", 2, 1, R::Values, GateRzx, ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix),
     K::None, P::Refused, kNoInverse, kNoControl, D::NamedSpanningBox, false, kNoPhase, kRzxDefinition, L::Excluded},
    {GateRzzParam, "rzz", "RZZ", 2, 1, R::Values, GateRzz, ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix),
     K::None, P::Refused, kNoInverse, kNoControl, D::Rzz, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateCu1Param, "cu1", "U1", 2, 1, R::Values, GateCu1, ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix),
     K::None, P::Refused, kNoInverse, kNoControl, D::NamedControlled, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateCu3Param, "cu3", "U3", 2, 3, R::Values, GateCu3,
     ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), K::None, P::Refused, kNoInverse, kNoControl,
     D::NamedControlled, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateCuParam, "cu", "U", 2, 4, R::Values, GateCu, ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix),
     K::None, P::Refused, kNoInverse, kNoControl, D::NamedControlled, true, kNoPhase, kNoDefinition, L::Excluded},
    // Steps of the multi-controlled synthesis: their angles, then the control count and a sign.
    {GateMcPhaseParam, "cp", "P", 2, 3, R::ControlledStep, GateCp,
     ZENTRIX_BUILT(Placeholder, ControlledPhasePlaceholderMatrix), K::None, P::Refused, kNoInverse, kNoControl,
     D::None, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateMcRotationParam, "cu", "U", 2, 6, R::ControlledStep, GateCu,
     ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), K::None, P::Refused, kNoInverse, kNoControl,
     D::None, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateMcRotationRootParam, "cu", "U", 2, 6, R::ControlledStep, GateCu,
     ZENTRIX_BUILT(Placeholder, ControlledRotationPlaceholderMatrix), K::None, P::Refused, kNoInverse, kNoControl,
     D::None, true, kNoPhase, kNoDefinition, L::Excluded},
    {GateMcCu1Param, "cu1", "U1", 2, 3, R::ControlledStep, GateCu1,
     ZENTRIX_BUILT(Placeholder, TwoQubitZeroPlaceholderMatrix), K::None, P::Refused, kNoInverse, kNoControl, D::None,
     true, kNoPhase, kNoDefinition, L::Excluded},
    // Selects the rooted rotation step in the synthesis; never stored in an instruction.
    {GateMcCuParam, "cu", "U", 2, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kNoInverse, kNoControl,
     D::None, true, kNoPhase, kNoDefinition, L::Excluded},
    // The matrix is the user's.
    {GateUnitary, "unitary", "unitary", kAny, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused,
     {I::CopyAdjoint, GateUnset, V::Unset}, kNoControl, D::Unitary, false, kNoPhase, kNoDefinition, L::Excluded},
    {GateUnitaryAlt, "unitary", "unitary", kAny, 0, R::None, GateUnset, kNoMatrix, K::None, P::Refused,
     {I::CopyAdjoint, GateUnset, V::Unset}, kNoControl, D::NamedUnitary, false, kNoPhase, kNoDefinition, L::Excluded},
    // Kinds of the readers that no method makes.
    {GateR1, "r1", "r1", 1, 1, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kNoInverse, kNoControl, D::None,
     false, kNoPhase, kNoDefinition, L::Excluded},
    {GateR1Alt, "r1", "r1", 1, 1, R::None, GateUnset, kNoMatrix, K::None, P::Refused, kNoInverse, kNoControl, D::None,
     false, kNoPhase, kNoDefinition, L::Excluded},
    // cr1 is the controlled phase diag(1, 1, 1, E(theta)).
    {GateCr1, "cr1", "cr1", 2, 1, R::None, GateUnset, ZENTRIX_BUILT(Angles, CPGateMatrix, v[0]), K::None, P::Refused,
     kNoInverse, kNoControl, D::None, false, kNoPhase, kNoDefinition, L::Excluded},
    {GateCr1Alt, "cr1", "cr1", 2, 1, R::Values, GateCr1, kNoMatrix, K::None, P::Refused, kNoInverse, kNoControl,
     D::None, false, kNoPhase, kNoDefinition, L::Excluded},
    {GateU3, "u3", "u3", 1, 3, R::None, GateUnset, kNoMatrix, K::None, P::Refused, {I::Gate, GateU, V::UAdjoint},
     kNoControl, D::None, true, kNoPhase, kNoDefinition, L::Excluded},
}};

#undef ZENTRIX_BUILT
#undef ZENTRIX_CONSTANT

namespace {

// Row positions by id, built from the table so the two can never disagree.
struct RowIndex {
  // Indexed directly by id, with each slot null until a row claims it. Rows whose id lies outside
  // kFirstGateId..kLastGateId never get a slot, and if two rows shared an id the later one would
  // win.
  std::array<const GateKind*, kGateKindCount + 1> by_id{};
  RowIndex() {
    for (const GateKind& row : GateKinds) {
      const auto id = static_cast<int32_t>(row.opcode);
      if (id >= kFirstGateId && id <= kLastGateId) by_id[static_cast<size_t>(id)] = &row;
    }
  }
};

// Built once, on the first call. GateKinds is constinit, so its rows are complete before any
// caller can get here, even one running from another static initialiser.
const RowIndex& Index() {
  static const RowIndex index;
  return index;
}

constexpr GateKind kNoGate = {GateUnset,  "",         "",       0,          0,          R::None, GateUnset,
                              kNoMatrix,  K::None,    P::Refused, kNoInverse, kNoControl, D::None, false,
                              kNoPhase,   kNoDefinition, L::Excluded};

}  // namespace

// Out-of-range ids return nullptr without touching the array, and an in-range id that no row uses
// also gives nullptr.
const GateKind* FindGateKind(int32_t id) {
  if (id < kFirstGateId || id > kLastGateId) return nullptr;
  return Index().by_id[static_cast<size_t>(id)];
}

// Unknown opcodes read kNoGate rather than a null pointer: no names, no matrix, no inverse or
// control, qelib1 false and excluded from the basis. So IsQelib1Gate of an unknown opcode is
// simply false.
const GateKind& GateKindOf(Gates opcode) {
  const GateKind* row = FindGateKind(static_cast<int32_t>(opcode));
  return row != nullptr ? *row : kNoGate;
}

// Empty for an unknown id. Names are not unique across rows (cx for GateCx and GateCxAlt, p for
// GateP and GatePParam, and two barriers), so a name cannot be mapped back to one id.
std::string_view GateQasmName(int32_t id) {
  const GateKind* row = FindGateKind(id);
  return row ? row->qasm_name : std::string_view();
}

// The text drawings show, often unlike the QASM name: controlled rows show the target's letter, so
// cx shows X and cp shows P, while reset shows |0>.
std::string_view GateDisplayName(int32_t id) {
  const GateKind* row = FindGateKind(id);
  return row ? row->display_name : std::string_view();
}

bool IsQelib1Gate(Gates opcode) { return GateKindOf(opcode).qelib1; }

// Adds one name per Listed row in table order, so the list begins h, x, id, t. GateI and GateCxAlt
// are Excluded and add no second identity or cx, and IsCompleteGateKind forbids Listed on a
// resolving row.
std::vector<std::string> BasisGateNames() {
  std::vector<std::string> names;
  for (const GateKind& row : GateKinds) {
    if (row.backend_basis == BackendBasis::Listed) names.emplace_back(row.qasm_name);
  }
  return names;
}

// Maps a kind's values to those of the kind that its inverse or control rule names. Same and any
// other map return the values unchanged, and at() throws out_of_range when too few values are
// given.
std::vector<double> MapValues(ValueMap map, const std::vector<double>& v) {
  switch (map) {
    case ValueMap::Negated: {
      std::vector<double> negated(v.size());
      // rx(0.3) inverts to rx(-0.3); every value flips, whatever the count.
      for (size_t k = 0; k < v.size(); ++k) negated[k] = -v[k];
      return negated;
    }
    case ValueMap::FirstNegated:
      // r(theta, phi) inverts to r(-theta, phi).
      return {-v.at(0), v.at(1)};
    case ValueMap::UAdjoint:
      // u(theta, phi, lambda) inverts to u(-theta, -lambda, -phi), with phi and lambda swapping
      // places. A fourth value, as cu has, is negated in place.
      if (v.size() == 4) return {-v.at(0), -v.at(2), -v.at(1), -v.at(3)};
      return {-v.at(0), -v.at(2), -v.at(1)};
    case ValueMap::U2Adjoint:
      // u2(phi, lambda) inverts to u(-pi/2, -lambda, -phi), a three-value u, which matches the u2
      // row's inverse kind GateU.
      return {-kPi / 2, -v.at(1), -v.at(0)};
    case ValueMap::MinusQuarterPi:
      // Ignores the input: ct's inverse is always cp(-pi/4).
      return {-kPi / 4};
    case ValueMap::GammaZero:
      // u(theta, phi, lambda) controls as cu(theta, phi, lambda, 0).
      return {v.at(0), v.at(1), v.at(2), 0.0};
    case ValueMap::U2WithGammaZero:
      // u2(phi, lambda) controls as cu(pi/2, phi, lambda, 0), following u2(phi, lambda) = u(pi/2,
      // phi, lambda).
      return {kPi / 2, v.at(0), v.at(1), 0.0};
    default:
      return v;
  }
}

// Only the maps a controlled parameterised kind uses take names.
std::vector<std::string> MapNames(ValueMap map, const std::vector<std::string>& n) {
  // For the two gamma maps the names follow the same layout as in MapValues: pi/2 enters as
  // DoubleToString text and gamma as the literal "0". For example, u2 names {a, b} control as
  // {pi/2 text, a, b, 0}. Any other map returns the names unchanged.
  switch (map) {
    case ValueMap::GammaZero:
      return {n.at(0), n.at(1), n.at(2), "0"};
    case ValueMap::U2WithGammaZero:
      return {DoubleToString(kPi / 2), n.at(0), n.at(1), "0"};
    default:
      return n;
  }
}

// A row without builders yields an empty matrix. Angles rows must get at least row.values values,
// or std::out_of_range is thrown before the builder reads past them. Constant and placeholder
// builders ignore v, so empty values are fine for them. if constexpr picks the double or float
// builder at compile time.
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

// Explicit instantiations let other files call both precisions while the template body stays in
// this file.
template ComplexMatrixDouble BuildGateMatrix<double>(const GateKind&, const std::vector<double>&);
template ComplexMatrixFloat BuildGateMatrix<float>(const GateKind&, const std::vector<double>&);

namespace detail {

// Returns false for any row whose columns disagree. Every Unset column fails the check, Unset
// marking a column that was never filled in.
bool IsCompleteGateKind(const GateKind& row) {
  const auto id = static_cast<int32_t>(row.opcode);
  if (id < kFirstGateId || id > kLastGateId) return false;
  // The two names are both set or both empty, as they are for composite and GateUnnamed52.
  if (row.qasm_name.empty() != row.display_name.empty()) return false;
  if (row.qubits == 0 || row.resolution == R::Unset) return false;
  const bool resolves = row.resolution != R::None;
  // A row resolves, with its values bound later, exactly when it names the numeric kind it
  // becomes: GatePParam resolves to GateP, while GateP itself names none.
  if (resolves != (row.numeric != GateUnset)) return false;
  const bool has_builder = row.matrix.in_double != nullptr && row.matrix.in_float != nullptr;
  if (row.matrix.form == M::Unset || has_builder != (row.matrix.form != M::None)) return false;
  // A resolving row that has a matrix must hold a placeholder, and only a resolving row may hold
  // one. GateDelayParam and GateCr1Alt resolve with no matrix and pass. An Angles matrix on a
  // resolving row fails, and so does a placeholder on GateP.
  if ((row.matrix.form == M::Placeholder) != (resolves && row.matrix.form != M::None)) {
    // Parameterised kinds hold a placeholder unless they hold no matrix at all.
    return false;
  }
  if (row.kernel == K::Unset || row.pair == P::Unset) return false;
  // One-qubit kernels such as X, T or Identity belong only on one-qubit rows.
  if (row.kernel != K::None && row.qubits != 1) return false;
  if (row.inverse.rule == I::Unset) return false;
  // An inverse or single control given by kind must name the kind and a value map, as t to tdg
  // with Same or u to cu with GammaZero do.
  if (row.inverse.rule == I::Gate && (row.inverse.kind == GateUnset || row.inverse.values == V::Unset)) return false;
  if (row.control.one == C::Unset || row.control.more == C::Unset) return false;
  if (row.control.one == C::Gate && (row.control.kind == GateUnset || row.control.values == V::Unset)) return false;
  if (row.picture == D::Unset || row.backend_basis == L::Unset) return false;
  // A basis entry must have a real QASM name and must not be a parameterised form, so every Param
  // row is Excluded.
  if (row.backend_basis == L::Listed && (row.qasm_name.empty() || row.resolution != R::None)) return false;
  if (row.mc_phase.basis == B::Unset) return false;
  if ((row.mc_phase.basis != B::None) != (row.mc_phase.phase != 0.0)) return false;
  if (row.mc_phase.basis != B::None && row.qubits != 2) return false;
  const Qasm2Definition& definition = row.qasm2_definition;
  if (definition.form == Q::Unset) return false;
  if (definition.form == Q::None) return definition.signature.empty() && definition.body.empty();
  // A definition names the row's gate, which qelib1.inc lacks.
  const std::string head = "gate " + std::string(row.qasm_name);
  // A row with a definition must be outside qelib1 and have a name, and its signature must begin
  // with "gate " and that name, for example "gate cs a, b" for cs.
  if (row.qelib1 || row.qasm_name.empty() || !definition.signature.starts_with(head)) return false;
  const char after = definition.signature.size() > head.size() ? definition.signature[head.size()] : '\0';
  // The next character must be a space or '(', so a row named rz cannot pass with "gate rzx(theta)
  // a, b": after "gate rz" comes 'x'.
  if (after != ' ' && after != '(') return false;
  // A SpecialUnitary definition, which rv has, needs one qubit, an empty body and both builders.
  return definition.form != Q::SpecialUnitary || (row.qubits == 1 && definition.body.empty() && has_builder);
}

}  // namespace detail

}  // namespace zentrix
