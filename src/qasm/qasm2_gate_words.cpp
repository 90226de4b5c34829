#include "qasm/qasm2_gate_words.hpp"

#include <array>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

using enum QASM2Application;
using GatePtr = std::unique_ptr<Gate>;
using Qubits = std::span<const int64_t>;
using Angles = std::span<const double>;

// One qubit of a call as the gate methods take it.
uint64_t Q(Qubits qubits, size_t n) { return static_cast<uint64_t>(qubits[n]); }

// The calls of the circuit's gate methods, one per gate word.
GatePtr BarrierOver(QuantumCircuit& c, Qubits q, Angles) { return c.barrier(std::vector<int64_t>(q.begin(), q.end())); }
GatePtr H(QuantumCircuit& c, Qubits q, Angles) { return c.h(Q(q, 0), ""); }
GatePtr I(QuantumCircuit& c, Qubits q, Angles) { return c.i(Q(q, 0), ""); }
GatePtr X(QuantumCircuit& c, Qubits q, Angles) { return c.x(Q(q, 0), ""); }
GatePtr Y(QuantumCircuit& c, Qubits q, Angles) { return c.y(Q(q, 0), ""); }
GatePtr Z(QuantumCircuit& c, Qubits q, Angles) { return c.z(Q(q, 0), ""); }
GatePtr S(QuantumCircuit& c, Qubits q, Angles) { return c.s(Q(q, 0), ""); }
GatePtr Sdg(QuantumCircuit& c, Qubits q, Angles) { return c.sdg(Q(q, 0), ""); }
GatePtr T(QuantumCircuit& c, Qubits q, Angles) { return c.t(Q(q, 0), ""); }
GatePtr Tdg(QuantumCircuit& c, Qubits q, Angles) { return c.tdg(Q(q, 0), ""); }
GatePtr Sx(QuantumCircuit& c, Qubits q, Angles) { return c.sx(Q(q, 0), ""); }
GatePtr Sxdg(QuantumCircuit& c, Qubits q, Angles) { return c.sxdg(Q(q, 0), ""); }
GatePtr Reset(QuantumCircuit& c, Qubits q, Angles) { return c.reset(Q(q, 0), ""); }
GatePtr P(QuantumCircuit& c, Qubits q, Angles a) { return c.p(a[0], Q(q, 0), ""); }
GatePtr Rx(QuantumCircuit& c, Qubits q, Angles a) { return c.rx(a[0], Q(q, 0), ""); }
GatePtr Ry(QuantumCircuit& c, Qubits q, Angles a) { return c.ry(a[0], Q(q, 0), ""); }
GatePtr Rz(QuantumCircuit& c, Qubits q, Angles a) { return c.rz(a[0], Q(q, 0), ""); }
GatePtr R(QuantumCircuit& c, Qubits q, Angles a) { return c.r(a[0], a[1], Q(q, 0), ""); }
GatePtr Rv(QuantumCircuit& c, Qubits q, Angles a) { return c.rv(a[0], a[1], a[2], Q(q, 0), ""); }
GatePtr U0(QuantumCircuit& c, Qubits q, Angles a) { return c.u0(a[0], Q(q, 0), ""); }
GatePtr U1(QuantumCircuit& c, Qubits q, Angles a) { return c.u1(a[0], Q(q, 0), ""); }
GatePtr U2(QuantumCircuit& c, Qubits q, Angles a) { return c.u2(a[0], a[1], Q(q, 0), ""); }
GatePtr U(QuantumCircuit& c, Qubits q, Angles a) { return c.u(a[0], a[1], a[2], Q(q, 0), ""); }
GatePtr U3(QuantumCircuit& c, Qubits q, Angles a) { return c.u3(a[0], a[1], a[2], Q(q, 0), ""); }
// The importer has truncated the duration to a 32-bit integer already.
GatePtr DelayNs(QuantumCircuit& c, Qubits q, Angles a) { return c.delay(static_cast<int32_t>(a[0]), Q(q, 0), "ns"); }

// Two-qubit gates take the control (or first qubit) first, as the statement lists them.
GatePtr Cx(QuantumCircuit& c, Qubits q, Angles) { return c.cx(Q(q, 0), Q(q, 1), ""); }
GatePtr Cy(QuantumCircuit& c, Qubits q, Angles) { return c.cy(Q(q, 0), Q(q, 1), ""); }
GatePtr Cz(QuantumCircuit& c, Qubits q, Angles) { return c.cz(Q(q, 0), Q(q, 1), ""); }
GatePtr Ch(QuantumCircuit& c, Qubits q, Angles) { return c.ch(Q(q, 0), Q(q, 1), ""); }
GatePtr Csx(QuantumCircuit& c, Qubits q, Angles) { return c.csx(Q(q, 0), Q(q, 1), ""); }
GatePtr Ecr(QuantumCircuit& c, Qubits q, Angles) { return c.ecr(Q(q, 0), Q(q, 1), ""); }
GatePtr Iswap(QuantumCircuit& c, Qubits q, Angles) { return c.iswap(Q(q, 0), Q(q, 1), ""); }
GatePtr Swap(QuantumCircuit& c, Qubits q, Angles) { return c.swap(Q(q, 0), Q(q, 1), ""); }
GatePtr Cs(QuantumCircuit& c, Qubits q, Angles) { return c.cs(Q(q, 0), Q(q, 1), ""); }
GatePtr Csdg(QuantumCircuit& c, Qubits q, Angles) { return c.csdg(Q(q, 0), Q(q, 1), ""); }
GatePtr Ct(QuantumCircuit& c, Qubits q, Angles) { return c.ct(Q(q, 0), Q(q, 1), ""); }
GatePtr Dcx(QuantumCircuit& c, Qubits q, Angles) { return c.dcx(Q(q, 0), Q(q, 1), ""); }
GatePtr Cp(QuantumCircuit& c, Qubits q, Angles a) { return c.cp(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Crx(QuantumCircuit& c, Qubits q, Angles a) { return c.crx(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Cry(QuantumCircuit& c, Qubits q, Angles a) { return c.cry(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Crz(QuantumCircuit& c, Qubits q, Angles a) { return c.crz(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Cu1(QuantumCircuit& c, Qubits q, Angles a) { return c.cu1(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Cu3(QuantumCircuit& c, Qubits q, Angles a) { return c.cu3(a[0], a[1], a[2], Q(q, 0), Q(q, 1), ""); }
GatePtr Cu(QuantumCircuit& c, Qubits q, Angles a) { return c.cu(a[0], a[1], a[2], a[3], Q(q, 0), Q(q, 1), ""); }
GatePtr Rxx(QuantumCircuit& c, Qubits q, Angles a) { return c.rxx(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Rzz(QuantumCircuit& c, Qubits q, Angles a) { return c.rzz(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Ryy(QuantumCircuit& c, Qubits q, Angles a) { return c.ryy(a[0], Q(q, 0), Q(q, 1), ""); }
GatePtr Rzx(QuantumCircuit& c, Qubits q, Angles a) { return c.rzx(a[0], Q(q, 0), Q(q, 1), ""); }
// The gates on three and more qubits, controls first as the statement lists them.
GatePtr Ccx(QuantumCircuit& c, Qubits q, Angles) { return ccx(c, Q(q, 0), Q(q, 1), Q(q, 2), ""); }
GatePtr Cswap(QuantumCircuit& c, Qubits q, Angles) { return cswap(c, Q(q, 0), Q(q, 1), Q(q, 2), ""); }
GatePtr Rccx(QuantumCircuit& c, Qubits q, Angles) { return rccx(c, Q(q, 0), Q(q, 1), Q(q, 2), ""); }
GatePtr Rc3x(QuantumCircuit& c, Qubits q, Angles) { return rc3x(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), ""); }
GatePtr C3x(QuantumCircuit& c, Qubits q, Angles) { return c3x(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), ""); }
GatePtr C3sqrtx(QuantumCircuit& c, Qubits q, Angles) { return c3sqrtx(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), ""); }
GatePtr C4x(QuantumCircuit& c, Qubits q, Angles) { return c4x(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), Q(q, 4), ""); }
// The span holds the measured qubit, then its classical bit.
GatePtr MeasureInto(QuantumCircuit& c, Qubits q, Angles) { return c.measure(Q(q, 0), Q(q, 1), ""); }

// The QASM 2 gate vocabulary: token kind, application, qubit and parameter
// counts, the circuit's gate method and its call, and whether a source must
// declare the gate before calling it. "CX" and "U", the primitives of OpenQASM
// 2.0 itself, are cx and u3.
constexpr std::array kGateWords = {
    QASM2GateWord{45, Barrier, 0, 0, "barrier", BarrierOver},
    QASM2GateWord{46, Fixed, 4, 0, "c3sqrtx", C3sqrtx},
    QASM2GateWord{47, Fixed, 4, 0, "c3x", C3x},
    QASM2GateWord{48, Fixed, 5, 0, "c4x", C4x},
    QASM2GateWord{49, Fixed, 3, 0, "ccx", Ccx},
    QASM2GateWord{50, Fixed, 2, 0, "ch", Ch},
    QASM2GateWord{51, Fixed, 2, 1, "cp", Cp},
    QASM2GateWord{52, Fixed, 2, 1, "crx", Crx},
    QASM2GateWord{53, Fixed, 2, 1, "cry", Cry},
    QASM2GateWord{54, Fixed, 2, 1, "crz", Crz},
    QASM2GateWord{55, Fixed, 3, 0, "cswap", Cswap},
    QASM2GateWord{56, Fixed, 2, 0, "csx", Csx},
    QASM2GateWord{57, Fixed, 2, 4, "cu", Cu},
    QASM2GateWord{58, Fixed, 2, 1, "cu1", Cu1},
    QASM2GateWord{59, Fixed, 2, 3, "cu3", Cu3},
    QASM2GateWord{60, Fixed, 2, 0, "cs", Cs, true},
    QASM2GateWord{61, Fixed, 2, 0, "csdg", Csdg, true},
    QASM2GateWord{62, Fixed, 2, 0, "ct", Ct, true},
    QASM2GateWord{63, Fixed, 2, 0, "cx", Cx},
    QASM2GateWord{64, Fixed, 2, 0, "cx", Cx},
    QASM2GateWord{65, Fixed, 2, 0, "cy", Cy},
    QASM2GateWord{66, Fixed, 2, 0, "cz", Cz},
    QASM2GateWord{67, Fixed, 2, 0, "ecr", Ecr},
    QASM2GateWord{68, Fixed, 2, 0, "dcx", Dcx, true},
    QASM2GateWord{69, Broadcast, 1, 0, "h", H},
    QASM2GateWord{70, Broadcast, 1, 0, "i", I},
    QASM2GateWord{72, Measure, 1, 0, "measure", MeasureInto},
    QASM2GateWord{74, Fixed, 1, 1, "p", P},
    QASM2GateWord{75, Fixed, 4, 0, "rc3x", Rc3x},
    QASM2GateWord{76, Fixed, 3, 0, "rccx", Rccx},
    QASM2GateWord{77, Broadcast, 1, 0, "reset", Reset},
    QASM2GateWord{78, Fixed, 1, 1, "rx", Rx},
    QASM2GateWord{79, Fixed, 2, 1, "rxx", Rxx},
    QASM2GateWord{80, Fixed, 1, 1, "ry", Ry},
    QASM2GateWord{81, Fixed, 1, 1, "rz", Rz},
    QASM2GateWord{82, Fixed, 1, 3, "rv", Rv, true},
    QASM2GateWord{83, Fixed, 2, 1, "ryy", Ryy, true},
    QASM2GateWord{84, Fixed, 2, 1, "rzx", Rzx, true},
    QASM2GateWord{85, Fixed, 2, 1, "rzz", Rzz},
    QASM2GateWord{86, Broadcast, 1, 0, "s", S},
    QASM2GateWord{87, Broadcast, 1, 0, "sdg", Sdg},
    QASM2GateWord{88, Fixed, 2, 0, "swap", Swap},
    QASM2GateWord{89, Broadcast, 1, 0, "sx", Sx},
    QASM2GateWord{90, Broadcast, 1, 0, "sxdg", Sxdg},
    QASM2GateWord{91, Broadcast, 1, 0, "t", T},
    QASM2GateWord{92, Broadcast, 1, 0, "tdg", Tdg},
    QASM2GateWord{93, Fixed, 1, 3, "u", U},
    QASM2GateWord{94, Fixed, 1, 3, "u3", U3},
    QASM2GateWord{95, Fixed, 1, 1, "u0", U0},
    QASM2GateWord{96, Fixed, 1, 1, "u1", U1},
    QASM2GateWord{97, Fixed, 1, 2, "u2", U2},
    QASM2GateWord{98, Fixed, 1, 3, "u3", U3},
    QASM2GateWord{99, Broadcast, 1, 0, "x", X},
    QASM2GateWord{100, Broadcast, 1, 0, "y", Y},
    QASM2GateWord{101, Broadcast, 1, 0, "z", Z},
    QASM2GateWord{102, Fixed, 2, 0, "iswap", Iswap},
    QASM2GateWord{103, Delay, 1, 1, "delay", DelayNs},
    QASM2GateWord{106, Fixed, 1, 2, "r", R, true},
};

}  // namespace

const QASM2GateWord* FindQASM2GateWord(int32_t kind) {
  for (const QASM2GateWord& word : kGateWords) {
    if (word.kind == kind) return &word;
  }
  return nullptr;
}

}  // namespace zentrix
