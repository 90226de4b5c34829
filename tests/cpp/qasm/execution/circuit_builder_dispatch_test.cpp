// The circuit builder's gate dispatcher and appliers, driven with hand-made
// records on fresh circuits: what they append, the error codes they set, and
// that every gate followed by its "inv" form multiplies out to the identity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gates/gate_kinds.hpp"
#include "circuit/gate_method_test_support.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/execution/circuit_builder.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "transforms/transform_test_support.hpp"

namespace zentrix {
namespace {

using testing::MakeCircuit;

// The statement every call comes from, where its refusals are placed.
constexpr qasm_syntax::SourceSpan kStatement{0, 7, 3, 12};

// The code of a refusal, at the call's statement; 0 for a call made.
int32_t CodeOf(const Made& made) {
  // A made call returns 0 without looking at any span; a refusal must carry kStatement's line,
  // column and length, so a refusal with the right code but placed at another statement still
  // fails the test.
  if (made) return 0;
  EXPECT_EQ(made.failure().span.line, kStatement.line);
  EXPECT_EQ(made.failure().span.column, kStatement.column);
  EXPECT_EQ(made.failure().span.length, kStatement.length);
  return made.failure().code;
}

// A resolved gate call: operands of the given sizes laid out one after another.
ResolvedGateCall Call(std::string_view name, std::vector<int64_t> qubits, std::vector<int64_t> operandSizes,
                      std::vector<double> parameters = {}, bool inverse = false) {
  // Names that are no gate word still yield a record here; the dispatch table expects such a
  // record to be refused with E22 rather than to fail while being built.
  ResolvedGateCall gate;
  gate.word = FindGateWord(name);
  gate.qubits = std::move(qubits);
  gate.operand_sizes = std::move(operandSizes);
  // Every record carries kStatement, which is what lets CodeOf check where each refusal is placed.
  gate.span = kStatement;
  gate.parameters = std::move(parameters);
  gate.inverse = inverse;
  return gate;
}

// Default stream formatting keeps six significant digits, which is why the expectations read
// 4.71239 and 5e+09; an empty list gives an empty string, so parameterless gates show only their
// name.
std::string Values(const std::vector<double>& values) {
  if (values.empty()) return "";
  std::ostringstream text;
  text << '(';
  for (size_t k = 0; k < values.size(); ++k) text << (k > 0 ? "," : "") << values[k];
  text << ')';
  return text.str();
}

// "name(values) qubits..." per instruction; a block by its label.
std::string Describe(const QuantumCircuit& circuit) {
  // An empty circuit describes as "", which every case that appends nothing expects; composite
  // instructions show their label instead of an opcode name, so a decomposition shows up as its
  // appended steps.
  std::string text;
  for (const InstructionPtr& instruction : circuit.instruction_list) {
    if (!text.empty()) text += "; ";
    text += instruction->IsComposite() ? instruction->label : std::string(GateQasmName(instruction->opcode));
    text += Values(instruction->params);
    for (int64_t qubit : instruction->qubits) text += ' ' + std::to_string(qubit);
  }
  return text;
}

// One row of the dispatch table; appended is Describe of the circuit after the call, so it also
// shows gates left behind by a call that was later refused.
struct DispatchCase {
  const char* what;
  ResolvedGateCall gate;
  bool ok;
  int32_t error_code;  // of the refusal; 0 for a call made
  const char* appended;
};

// A builder whose owner has budget to spare and no interrupt.
class GateDispatchTest : public ::testing::Test {
 protected:
  // These members are declared before builder_ and so exist when builder_ is initialised from
  // them; a later test assigns gate_call_hook_ after construction and expects the builder to call
  // it.
  testing::PrecisionScope precision_{true};
  uint64_t gate_applications_ = 0;
  GateCallHook gate_call_hook_;
  std::vector<int64_t> pending_clbits_;
  CircuitBuilder builder_{{gate_applications_, gate_call_hook_, pending_clbits_},
                          {[](uint64_t) { return true; }, [] { return std::numeric_limits<uint64_t>::max(); },
                           [] {}}};
};

// Circuit qubits 0-2 stand for a register a, 3-5 for b, 6 for c.
TEST_F(GateDispatchTest, AppendsOrRefusesAsTheRecordAsks) {
  // NaN is a delay duration that must be refused with E23, the same code as a duration past the
  // int64 nanosecond range.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Broadcast pairs position k of each operand: cx with sizes {3,3} on 0..5 gives 0-3, 1-4, 2-5,
  // and ccx with sizes {2,2,2} on 0,1,3,4,6,5 gives (0,3,6) and (1,4,5). A delay of 100.7 ns
  // becomes 100, and reset on {0,99} appends reset 0 before refusing 99.
  const DispatchCase cases[] = {
      // Direct gates.
      {"cx on two registers of 3", Call("cx", {0, 1, 2, 3, 4, 5}, {3, 3}), true, 0, "cx 0 3; cx 1 4; cx 2 5"},
      {"CX is cx", Call("CX", {0, 3}, {1, 1}), true, 0, "cx 0 3"},
      {"cx on sizes 3 and 2", Call("cx", {0, 1, 2, 3, 4}, {3, 2}), false, 73, ""},
      {"ccx on sizes 2, 2 and 1", Call("ccx", {0, 1, 3, 4, 6}, {2, 2, 1}), false, 73, ""},
      {"cx with a parameter", Call("cx", {0, 3}, {1, 1}, {0.5}), false, 88, ""},
      {"ct inverted", Call("ct", {0, 3}, {1, 1}, {}, true), false, 95, ""},
      {"c3sqrtx inverted", Call("c3sqrtx", {0, 1, 2, 3}, {1, 1, 1, 1}, {}, true), false, 95, ""},
      {"rc3x inverted", Call("rc3x", {0, 1, 2, 3}, {1, 1, 1, 1}, {}, true), false, 95, ""},
      {"ccx broadcast", Call("ccx", {0, 1, 3, 4, 6, 5}, {2, 2, 2}), true, 0, "ccx 0 3 6; ccx 1 4 5"},
      {"cswap, controls first", Call("cswap", {2, 0, 1}, {1, 1, 1}), true, 0, "cswap 2 0 1"},
      {"inverted cx is cx", Call("cx", {0, 3}, {1, 1}, {}, true), true, 0, "cx 0 3"},
      // Statement words.
      {"nop", Call("nop", {0, 1, 2}, {3}), true, 0, ""},
      {"delay truncated to whole ns", Call("delay", {0, 1}, {2}, {100.7}), true, 0, "delay(100) 0; delay(100) 1"},
      {"delay of two operands", Call("delay", {0, 3}, {1, 1}, {100}), false, 73, ""},
      {"delay without duration", Call("delay", {0}, {1}), false, 88, ""},
      {"delay past int32 ns", Call("delay", {0}, {1}, {5e9}), true, 0, "delay(5e+09) 0"},
      {"delay past int64 ns", Call("delay", {0}, {1}, {1e300}), false, 23, ""},
      {"delay of nan", Call("delay", {0}, {1}, {nan}), false, 23, ""},
      {"gphase with an operand", Call("gphase", {0}, {1}, {0.5}), false, 73, ""},
      {"gphase without angle", Call("gphase", {}, {0}), false, 88, ""},
      {"reset on each qubit", Call("reset", {2, 0}, {2}), true, 0, "reset 2; reset 0"},
      {"reset outside the circuit", Call("reset", {0, 99}, {2}), false, 22, "reset 0"},
      {"reset inverted", Call("reset", {0}, {1}, {}, true), false, 95, ""},
      {"barrier on a and b, angle ignored", Call("barrier", {0, 1, 2, 3, 4, 5}, {3, 3}, {0.5}), true, 0,
       "barrier 0; barrier 1; barrier 2; barrier 3; barrier 4; barrier 5"},
      {"user gate without operands", Call("E", {}, {}), false, 74, ""},
      {"user gate on sizes 2 and 3", Call("E", {0, 1, 3, 4, 5}, {2, 3}), false, 75, ""},
      {"user gate named e on sizes 2 and 3", Call("E", {0, 1, 3, 4, 5}, {2, 3}), false, 75, ""},
      {"measure has no handler", Call("measure", {0}, {1}), false, 22, ""},
      {"a name that is no gate word has no handler", Call("no such word", {0}, {1}), false, 22, ""},
      // Fixed one-qubit gates: every listed qubit, nothing checked.
      {"h on a register of 3", Call("h", {0, 1, 2}, {3}), true, 0, "h 0; h 1; h 2"},
      {"h on a[0] and b[1]", Call("h", {0, 4}, {1, 1}), true, 0, "h 0; h 4"},
      {"h with an angle", Call("h", {0, 4}, {1, 1}, {0.5}), true, 0, "h 0; h 4"},
      {"id is i", Call("id", {1}, {1}), true, 0, "i 1"},
      {"inv t", Call("t", {0}, {1}, {}, true), true, 0, "tdg 0"},
      {"inv sdg", Call("sdg", {0}, {1}, {}, true), true, 0, "s 0"},
      {"inv sxdg", Call("sxdg", {0}, {1}, {}, true), true, 0, "sx 0"},
      {"inv h", Call("h", {0}, {1}, {}, true), true, 0, "h 0"},
      // One operand.
      {"rx on two operands", Call("rx", {0, 3}, {1, 1}, {0.5}), false, 73, ""},
      {"rx without angle", Call("rx", {0}, {1}), false, 88, ""},
      {"rx with two angles", Call("rx", {0}, {1}, {0.5, 1}), false, 88, ""},
      {"rx on a register", Call("rx", {0, 1}, {2}, {0.5}), true, 0, "rx(0.5) 0; rx(0.5) 1"},
      {"operand size short of the qubits", Call("rx", {0, 1}, {1}, {0.5}), false, 73, ""},
      {"u3 is the u row", Call("u3", {0}, {1}, {1, 2, 3}), true, 0, "u(1,2,3) 0"},
      {"U is the u row", Call("U", {0}, {1}, {1, 2, 3}), true, 0, "u(1,2,3) 0"},
      {"phase", Call("phase", {2}, {1}, {0.25}), true, 0, "p(0.25) 2"},
      // Two operands.
      {"crx on registers of 3", Call("crx", {0, 1, 2, 3, 4, 5}, {3, 3}, {0.5}), true, 0,
       "crx(0.5) 0 3; crx(0.5) 1 4; crx(0.5) 2 5"},
      {"crx on sizes 3 and 2", Call("crx", {0, 1, 2, 3, 4}, {3, 2}, {0.5}), false, 73, ""},
      {"cp on a[0] and a register of 2", Call("cp", {0, 3, 4}, {1, 2}, {0.5}), false, 73, ""},
      {"cs with an angle", Call("cs", {0, 3}, {1, 1}, {0.5}), false, 88, ""},
      {"shape before parameters", Call("cs", {0, 3, 4}, {1, 2}, {0.5}), false, 73, ""},
      {"cu takes four angles", Call("cu", {0, 3}, {1, 1}, {1, 2, 3}), false, 88, ""},
      // Inverses.
      {"inv u3", Call("u3", {0}, {1}, {1, 2, 3}, true), true, 0, "u(-1,-3,-2) 0"},
      {"inv u", Call("u", {0}, {1}, {1, 2, 3}, true), true, 0, "u(-1,-3,-2) 0"},
      {"inv u2", Call("u2", {0}, {1}, {1, 2}, true), true, 0, "u(-1.5708,-2,-1) 0"},
      {"inv r", Call("r", {0}, {1}, {1, 2}, true), true, 0, "r(-1,2) 0"},
      {"inv rv", Call("rv", {0}, {1}, {1, 2, 3}, true), true, 0, "rv(-1,-2,-3) 0"},
      {"inv cu", Call("cu", {0, 3}, {1, 1}, {1, 2, 3, 4}, true), true, 0, "cu(-1,-3,-2,-4) 0 3"},
      {"inv cu3", Call("cu3", {0, 3}, {1, 1}, {1, 2, 3}, true), true, 0, "cu3(-1,-3,-2) 0 3"},
      {"inv cs", Call("cs", {0, 3}, {1, 1}, {}, true), true, 0, "csdg 0 3"},
      {"inv rzz", Call("rzz", {0, 3}, {1, 1}, {0.5}, true), true, 0, "rzz(-0.5) 0 3"},
      {"inv iswap", Call("iswap", {0, 3}, {1, 1}, {}, true), true, 0,
       "h 3; cx 3 0; cx 0 3; h 0; sdg 3; sdg 0"},
      {"inv csx", Call("csx", {0, 3}, {1, 1}, {}, true), true, 0, "h 3; mcphase(4.71239) 0 3; h 3"},
      {"inv dcx on registers of 2", Call("dcx", {0, 1, 3, 4}, {2, 2}, {}, true), true, 0,
       "cx 3 0; cx 0 3; cx 4 1; cx 1 4"},
  };
  // Each case gets a fresh seven-qubit circuit, so gates appended by one case never show up in the
  // next case's description.
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto circuit = MakeCircuit(7);
    const Made made = builder_.DispatchGate(*circuit, c.gate);
    EXPECT_EQ(made.ok(), c.ok);
    EXPECT_EQ(CodeOf(made), c.error_code);
    EXPECT_EQ(Describe(*circuit), c.appended);
  }
}

// 0.25 already on the circuit plus the call's 0.5 gives 0.75, and gphase appends no instruction.
TEST_F(GateDispatchTest, GlobalPhaseAddsItsAngle) {
  auto circuit = MakeCircuit(1);
  circuit->global_phase = 0.25;
  EXPECT_TRUE(builder_.DispatchGate(*circuit, Call("gphase", {}, {0}, {0.5})).ok());
  EXPECT_DOUBLE_EQ(circuit->global_phase, 0.75);
  EXPECT_TRUE(circuit->instruction_list.empty());
}

// The gate methods' own refusals pass through; what came before stays.
TEST_F(GateDispatchTest, GateMethodExceptionsPassAndKeepEarlierGates) {
  // One circuit serves all three calls. crx on {0,1,3,1} pairs (0,3), which is appended, and then
  // (1,1), a repeated qubit that the gate method throws on. h on qubit 9 is past the seven qubits
  // and throws, unlike reset, which refuses with E22.
  auto circuit = MakeCircuit(7);
  EXPECT_THROW(builder_.DispatchGate(*circuit, Call("crx", {0, 1, 3, 1}, {2, 2}, {0.5})), RunTimeError);
  EXPECT_EQ(Describe(*circuit), "crx(0.5) 0 3");
  EXPECT_THROW(builder_.DispatchGate(*circuit, Call("h", {9}, {1})), RunTimeError);
  EXPECT_THROW(builder_.DispatchGate(*circuit, Call("ccx", {0, 1, 1}, {1, 1, 1})), RunTimeError);
}

// Through the hook, a gate method that gives no gate: E22 (E36 for the
// barrier), the gates of earlier positions and earlier steps stay.
TEST_F(GateDispatchTest, AMethodWithoutGateStopsTheCall) {
  // Each hook call is recorded in Describe's format, and the call whose 1-based count equals
  // refuseAt is refused; a refuseAt of 0 never matches, so that case lets every call through.
  std::vector<std::string> calls;
  size_t refuseAt = 0;
  gate_call_hook_ = [&](QuantumCircuit&, const CircuitGate& gate, std::span<const int64_t> qubits,
                            std::span<const double> values) {
    std::string call(gate.Name());
    call += Values({values.begin(), values.end()});
    for (int64_t qubit : qubits) call += ' ' + std::to_string(qubit);
    calls.push_back(call);
    return calls.size() != refuseAt;
  };
  // The circuit is shared across cases; only the recorded calls are reset per case. Hook names
  // come from the gate object's Name, so the inverse csx step reads mcp here where Describe
  // printed mcphase.
  auto circuit = MakeCircuit(7);
  const struct {
    ResolvedGateCall gate;
    size_t refuse_at;
    int32_t error_code;
    std::vector<std::string> calls;
  } cases[] = {
      {Call("crx", {0, 1, 3, 4}, {2, 2}, {0.5}), 2, 22, {"crx(0.5) 0 3", "crx(0.5) 1 4"}},
      {Call("iswap", {0, 1, 3, 4}, {2, 2}, {}, true), 3, 22, {"h 3", "cx 3 0", "cx 0 3"}},
      {Call("csx", {0, 3}, {1, 1}, {}, true), 0, 0, {"h 3", "mcp(4.71239) 0 3", "h 3"}},
      {Call("ccx", {0, 1, 2}, {1, 1, 1}), 1, 22, {"ccx 0 1 2"}},
      {Call("barrier", {0, 4}, {1, 1}), 1, 36, {"barrier 0 4"}},
      {Call("reset", {0, 4}, {2}), 1, 22, {"reset 0"}},
      {Call("delay", {0, 4}, {2}, {12.5}), 2, 22, {"delay(12) 0", "delay(12) 4"}},
  };
  // The recorded list ends at the refused call, so later positions are never tried: inverse iswap
  // on two pairs stops at the third step of the first pair.
  for (const auto& c : cases) {
    calls.clear();
    refuseAt = c.refuse_at;
    const Made made = builder_.DispatchGate(*circuit, c.gate);
    // A call succeeds exactly when no refusal was asked for; otherwise the case's code must come
    // back at kStatement.
    EXPECT_EQ(made.ok(), c.refuse_at == 0);
    EXPECT_EQ(CodeOf(made), c.refuse_at == 0 ? 0 : c.error_code);
    EXPECT_EQ(calls, c.calls);
  }
}

// ApplyReset is called directly: qubit 1 of three is reset, while qubit 5 lies outside the
// circuit, is refused with E22 and appends nothing, leaving only reset 1.
TEST_F(GateDispatchTest, ApplyResetResetsEveryListedQubit) {
  auto circuit = MakeCircuit(3);
  ResolvedGateCall reset = Call("reset", {1}, {1});
  EXPECT_TRUE(builder_.ApplyReset(*circuit, reset).ok());
  reset.qubits = {5};
  EXPECT_EQ(CodeOf(builder_.ApplyReset(*circuit, reset)), 22);
  EXPECT_EQ(Describe(*circuit), "reset 1");
}

// Every gate word dispatched forward and then with "inv" on the same qubits
// gives the identity up to a global phase, computed from the appended
// instructions by a dense simulation; the words without an inverse give E95.
TEST_F(GateDispatchTest, EveryGateThenItsInverseIsTheIdentity) {
  // Each word takes the first WordValueCount of these angles; four covers cu, the widest parameter
  // list in the dispatch table.
  const std::vector<double> angles = {0.7, -1.3, 2.1, 0.4};
  int checked = 0;
  for (const GateWord& word : GateWords()) {
    // Words on any other route are skipped and not counted.
    if (word.route != GateRoute::Operands && word.route != GateRoute::OnEachQubit) continue;
    const std::string_view name = word.name;
    SCOPED_TRACE(name);
    const size_t operands = WordQubitCount(word);
    const size_t values = WordValueCount(word);
    std::vector<int64_t> qubits;
    // Operands in an order that is not the circuit's, to catch a swapped pair.
    for (size_t k = 0; k < operands; ++k) qubits.push_back(static_cast<int64_t>(operands - 1 - k));
    const std::vector<double> parameters(angles.begin(), angles.begin() + static_cast<std::ptrdiff_t>(values));
    ResolvedGateCall forward = Call(name, qubits, std::vector<int64_t>(operands, 1), parameters);
    ResolvedGateCall inverse = forward;
    inverse.inverse = true;

    // The circuit has exactly one qubit per operand, and each operand has size 1, so no
    // broadcasting takes place.
    auto circuit = MakeCircuit(static_cast<int32_t>(operands));
    ASSERT_TRUE(builder_.DispatchGate(*circuit, forward).ok());
    // This unitary is taken before the inverse is dispatched, so it is the forward gate alone,
    // used below to show the gate is not trivial.
    const testing::Dense gate = testing::CircuitUnitary(*circuit);
    // These three words are the ones the table above also expects to be refused with E95 when
    // inverted.
    const bool refused = name == "c3sqrtx" || name == "rc3x" || name == "ct";
    const Made made = builder_.DispatchGate(*circuit, inverse);
    ASSERT_EQ(made.ok(), !refused);
    if (refused) {
      EXPECT_EQ(CodeOf(made), 95);
      continue;
    }
    // After the inverse call the circuit holds the forward gates followed by the inverse gates,
    // and this unitary is their product.
    const testing::Dense product = testing::CircuitUnitary(*circuit);
    const testing::Dense identity = testing::Dense::Identity(product.rows(), product.cols());
    // A modulus of 1 in the corner, together with the whole product matching that corner times the
    // identity within 1e-12, means the identity up to a global phase.
    EXPECT_NEAR(std::abs(product(0, 0)), 1.0, 1e-12);
    EXPECT_LT(testing::MaxDifference(product, product(0, 0) * identity), 1e-12);
    // The forward gate itself is not the identity, but for id and u0.
    if (name != "id" && name != "u0") {
      // A gap above 1e-3 from a phased identity shows the forward call actually applied something,
      // so the check above cannot pass on an empty circuit.
      EXPECT_GT(testing::MaxDifference(gate, gate(0, 0) * identity), 1e-3);
    }
    ++checked;
  }
  // Only words that passed both checks are counted; skipped and refused words are not.
  EXPECT_EQ(checked, 54);  // 57 gate words (cnot, cphase and p among them), three of them refused
}

}  // namespace
}  // namespace zentrix
