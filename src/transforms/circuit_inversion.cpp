#include "transforms/circuit_inversion.hpp"

#include <algorithm>
#include <numbers>

#include "circuit/circuit_copy.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr double kPi = std::numbers::pi;

// What one rule needs: the result, the operation it inverts, and the way every
// appended operation takes over that operation's condition.
class InverseWriter {
 public:
  InverseWriter(QuantumCircuit& result, const Instruction& source) : result_(result), source_(source) {}

  QuantumCircuit& result() const { return result_; }
  uint64_t qubit(size_t n) const { return static_cast<uint64_t>(source_.qubits.at(n)); }
  double angle(size_t n) const { return source_.params.at(n); }
  const std::string& label() const { return source_.label; }

  // Runs one gate-method call of the result and conditions what it appended.
  template <class Call>
  void operator()(Call&& call) const {
    call();
    result_.instruction_list.back()->condition = source_.condition;
  }

  // The operation itself, copied with everything it holds.
  void Copy() const { result_.instruction_list.push_back(std::make_shared<Instruction>(source_)); }

  // The copy with its matrix replaced by the conjugate transpose, in the precision it was given in.
  void CopyAdjoint() const {
    auto copy = std::make_shared<Instruction>(source_);
    if (source_.double_precision) {
      copy->SetMatrix(ComplexMatrixDouble(source_.matrix.adjoint()));
    } else {
      copy->SetMatrix(ComplexMatrixFloat(source_.matrix_float.adjoint()));
    }
    result_.instruction_list.push_back(std::move(copy));
  }

 private:
  QuantumCircuit& result_;
  const Instruction& source_;
};

using InverseRule = void (*)(const InverseWriter&);

struct InversionRow {
  Gates opcode;
  InverseRule rule;
};

void CopyRule(const InverseWriter& w) { w.Copy(); }

// The inverse of each kind, as calls of the result's gate methods. An angle -x
// is the stored x with its sign flipped (0.0 becomes -0.0).
constexpr InversionRow kInversionRows[] = {
    {GateH, CopyRule},
    {GateX, CopyRule},
    {GateI, CopyRule},
    {GateId, CopyRule},
    {GateY, CopyRule},
    {GateZ, CopyRule},
    {GateT, [](const InverseWriter& w) { w([&] { w.result().tdg(w.qubit(0), w.label()); }); }},
    {GateS, [](const InverseWriter& w) { w([&] { w.result().sdg(w.qubit(0), w.label()); }); }},
    {GateTdg, [](const InverseWriter& w) { w([&] { w.result().t(w.qubit(0), w.label()); }); }},
    {GateSdg, [](const InverseWriter& w) { w([&] { w.result().s(w.qubit(0), w.label()); }); }},
    {GateSx, [](const InverseWriter& w) { w([&] { w.result().sxdg(w.qubit(0), w.label()); }); }},
    {GateSxdg, [](const InverseWriter& w) { w([&] { w.result().sx(w.qubit(0), w.label()); }); }},
    {GateP, [](const InverseWriter& w) { w([&] { w.result().p(-w.angle(0), w.qubit(0), w.label()); }); }},
    {GateR, [](const InverseWriter& w) { w([&] { w.result().r(-w.angle(0), w.angle(1), w.qubit(0), w.label()); }); }},
    {GateRv,
     [](const InverseWriter& w) {
       w([&] { w.result().rv(-w.angle(0), -w.angle(1), -w.angle(2), w.qubit(0), w.label()); });
     }},
    {GateRx, [](const InverseWriter& w) { w([&] { w.result().rx(-w.angle(0), w.qubit(0), w.label()); }); }},
    {GateRy, [](const InverseWriter& w) { w([&] { w.result().ry(-w.angle(0), w.qubit(0), w.label()); }); }},
    {GateRz, [](const InverseWriter& w) { w([&] { w.result().rz(-w.angle(0), w.qubit(0), w.label()); }); }},
    {GateU,
     [](const InverseWriter& w) {
       w([&] { w.result().u(-w.angle(0), -w.angle(2), -w.angle(1), w.qubit(0), w.label()); });
     }},
    {GateU3,
     [](const InverseWriter& w) {
       w([&] { w.result().u(-w.angle(0), -w.angle(2), -w.angle(1), w.qubit(0), w.label()); });
     }},
    {GateCx, CopyRule},
    {GateCy, CopyRule},
    {GateCz, CopyRule},
    {GateCh, CopyRule},
    {GateCxAlt, CopyRule},
    {GateCp, [](const InverseWriter& w) { w([&] { w.result().cp(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateCrx,
     [](const InverseWriter& w) { w([&] { w.result().crx(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateCry,
     [](const InverseWriter& w) { w([&] { w.result().cry(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateCrz,
     [](const InverseWriter& w) { w([&] { w.result().crz(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateCs, [](const InverseWriter& w) { w([&] { w.result().csdg(w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateCsdg, [](const InverseWriter& w) { w([&] { w.result().cs(w.qubit(0), w.qubit(1), w.label()); }); }},
    // csx = (I x H) cs (I x H), so its inverse is h, the controlled phase -pi/2 (as 3 pi/2), h.
    {GateCsx,
     [](const InverseWriter& w) {
       w([&] { w.result().h(w.qubit(1), w.label()); });
       w([&] { w.result().mcp(3 * kPi / 2, {static_cast<int64_t>(w.qubit(0))}, w.qubit(1), w.label()); });
       w([&] { w.result().h(w.qubit(1), w.label()); });
     }},
    {GateCu,
     [](const InverseWriter& w) {
       w([&] { w.result().cu(-w.angle(0), -w.angle(2), -w.angle(1), -w.angle(3), w.qubit(0), w.qubit(1), w.label()); });
     }},
    {GateDcx,
     [](const InverseWriter& w) {
       w([&] { w.result().cx(w.qubit(1), w.qubit(0), w.label()); });
       w([&] { w.result().cx(w.qubit(0), w.qubit(1), w.label()); });
     }},
    {GateEcr, CopyRule},
    {GateIswap,
     [](const InverseWriter& w) {
       const uint64_t a = w.qubit(0), b = w.qubit(1);
       w([&] { w.result().h(b, w.label()); });
       w([&] { w.result().cx(b, a, w.label()); });
       w([&] { w.result().cx(a, b, w.label()); });
       w([&] { w.result().h(a, w.label()); });
       w([&] { w.result().sdg(b, w.label()); });
       w([&] { w.result().sdg(a, w.label()); });
     }},
    {GateRxx,
     [](const InverseWriter& w) { w([&] { w.result().rxx(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateRyy,
     [](const InverseWriter& w) { w([&] { w.result().ryy(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateRzx,
     [](const InverseWriter& w) { w([&] { w.result().rzx(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateRzz,
     [](const InverseWriter& w) { w([&] { w.result().rzz(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateSwap, CopyRule},
    {GateMeasure, CopyRule},
    {GateBarrierAlt, CopyRule},
    {GateBarrier, CopyRule},
    {GateReset, CopyRule},
    {GateCswap, CopyRule},
    {GateCu1,
     [](const InverseWriter& w) { w([&] { w.result().cu1(-w.angle(0), w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateCu3,
     [](const InverseWriter& w) {
       w([&] { w.result().cu3(-w.angle(0), -w.angle(2), -w.angle(1), w.qubit(0), w.qubit(1), w.label()); });
     }},
    {GateU1, [](const InverseWriter& w) { w([&] { w.result().u1(-w.angle(0), w.qubit(0), w.label()); }); }},
    // u2(phi, lambda) = u(pi/2, phi, lambda).
    {GateU2,
     [](const InverseWriter& w) {
       w([&] { w.result().u(-kPi / 2, -w.angle(1), -w.angle(0), w.qubit(0), w.label()); });
     }},
    {GateCcx, CopyRule},
    {GateCcz, CopyRule},
    {GateU0, [](const InverseWriter& w) { w([&] { w.result().u0(-w.angle(0), w.qubit(0), w.label()); }); }},
    {GateDelay, CopyRule},
    // ct is the controlled phase pi/4.
    {GateCt, [](const InverseWriter& w) { w([&] { w.result().cp(-kPi / 4, w.qubit(0), w.qubit(1), w.label()); }); }},
    {GateUnitary, [](const InverseWriter& w) { w.CopyAdjoint(); }},
    {GateUnitaryAlt, [](const InverseWriter& w) { w.CopyAdjoint(); }},
};

InverseRule FindInverseRule(Gates opcode) {
  const auto* row = std::find_if(std::begin(kInversionRows), std::end(kInversionRows),
                                 [&](const InversionRow& r) { return r.opcode == opcode; });
  return row == std::end(kInversionRows) ? nullptr : row->rule;
}

// Parameterised operations are refused during the walk, with their own message.
bool CanBeInverted(const Instruction& instruction) {
  if (instruction.IsComposite()) return false;
  return !instruction.param_names.empty() || FindInverseRule(instruction.opcode) != nullptr;
}

}  // namespace

std::unique_ptr<QuantumCircuit> InvertCircuit(const QuantumCircuit& source) {
  const InstructionList& operations = source.instruction_list;
  if (!std::all_of(operations.begin(), operations.end(),
                   [](const InstructionPtr& instruction) { return CanBeInverted(*instruction); })) {
    throw RunTimeError("This circuit cannot be inverted");
  }
  std::unique_ptr<QuantumCircuit> result = CopyCircuitEmptyLike(source, "");
  for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
    const Instruction& operation = **it;
    if (!operation.param_names.empty()) {
      throw RunTimeError(
          "Operation not supported for parameterized circuits. Use 'assign_parameters' and assign values to the "
          "parameters before trying this operation");
    }
    FindInverseRule(operation.opcode)(InverseWriter(*result, operation));
  }
  result->global_phase = -source.global_phase;
  return result;
}

}  // namespace zentrix
