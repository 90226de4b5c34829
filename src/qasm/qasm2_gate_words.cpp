#include "qasm/qasm2_gate_words.hpp"

#include <array>

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

namespace {

using enum QASM2Application;

// The gate methods of the circuit are wired here as they become available; a
// word whose method is missing has no call.
constexpr QASM2GateCall kNotWired = nullptr;

// The QASM 2 gate vocabulary: token kind, application, counts, gate method.
// "CX" and "U", the primitives of OpenQASM 2.0 itself, are cx and u3.
constexpr std::array kGateWords = {
    QASM2GateWord{45, Barrier, 0, 0, "barrier", kNotWired},
    QASM2GateWord{46, Fixed, 4, 0, "c3sqrtx", kNotWired},
    QASM2GateWord{47, Fixed, 4, 0, "c3x", kNotWired},
    QASM2GateWord{48, Fixed, 5, 0, "c4x", kNotWired},
    QASM2GateWord{49, Fixed, 3, 0, "ccx", kNotWired},
    QASM2GateWord{50, Fixed, 2, 0, "ch", kNotWired},
    QASM2GateWord{51, Fixed, 2, 1, "cp", kNotWired},
    QASM2GateWord{52, Fixed, 2, 1, "crx", kNotWired},
    QASM2GateWord{53, Fixed, 2, 1, "cry", kNotWired},
    QASM2GateWord{54, Fixed, 2, 1, "crz", kNotWired},
    QASM2GateWord{55, Fixed, 3, 0, "cswap", kNotWired},
    QASM2GateWord{56, Fixed, 2, 0, "csx", kNotWired},
    QASM2GateWord{57, Fixed, 2, 4, "cu", kNotWired},
    QASM2GateWord{58, Fixed, 2, 1, "cu1", kNotWired},
    QASM2GateWord{59, Fixed, 2, 3, "cu3", kNotWired},
    QASM2GateWord{63, Fixed, 2, 0, "cx", kNotWired},
    QASM2GateWord{64, Fixed, 2, 0, "cx", kNotWired},
    QASM2GateWord{65, Fixed, 2, 0, "cy", kNotWired},
    QASM2GateWord{66, Fixed, 2, 0, "cz", kNotWired},
    QASM2GateWord{67, Fixed, 2, 0, "ecr", kNotWired},
    QASM2GateWord{69, Broadcast, 1, 0, "h", kNotWired},
    QASM2GateWord{70, Broadcast, 1, 0, "i", kNotWired},
    QASM2GateWord{72, Measure, 1, 0, "measure", kNotWired},
    QASM2GateWord{74, Fixed, 1, 1, "p", kNotWired},
    QASM2GateWord{75, Fixed, 4, 0, "rc3x", kNotWired},
    QASM2GateWord{76, Fixed, 3, 0, "rccx", kNotWired},
    QASM2GateWord{77, Broadcast, 1, 0, "reset", kNotWired},
    QASM2GateWord{78, Fixed, 1, 1, "rx", kNotWired},
    QASM2GateWord{79, Fixed, 2, 1, "rxx", kNotWired},
    QASM2GateWord{80, Fixed, 1, 1, "ry", kNotWired},
    QASM2GateWord{81, Fixed, 1, 1, "rz", kNotWired},
    QASM2GateWord{85, Fixed, 2, 1, "rzz", kNotWired},
    QASM2GateWord{86, Broadcast, 1, 0, "s", kNotWired},
    QASM2GateWord{87, Broadcast, 1, 0, "sdg", kNotWired},
    QASM2GateWord{88, Fixed, 2, 0, "swap", kNotWired},
    QASM2GateWord{89, Broadcast, 1, 0, "sx", kNotWired},
    QASM2GateWord{90, Broadcast, 1, 0, "sxdg", kNotWired},
    QASM2GateWord{91, Broadcast, 1, 0, "t", kNotWired},
    QASM2GateWord{92, Broadcast, 1, 0, "tdg", kNotWired},
    QASM2GateWord{93, Fixed, 1, 3, "u", kNotWired},
    QASM2GateWord{94, Fixed, 1, 3, "u3", kNotWired},
    QASM2GateWord{95, Fixed, 1, 1, "u0", kNotWired},
    QASM2GateWord{96, Fixed, 1, 1, "u1", kNotWired},
    QASM2GateWord{97, Fixed, 1, 2, "u2", kNotWired},
    QASM2GateWord{98, Fixed, 1, 3, "u3", kNotWired},
    QASM2GateWord{99, Broadcast, 1, 0, "x", kNotWired},
    QASM2GateWord{100, Broadcast, 1, 0, "y", kNotWired},
    QASM2GateWord{101, Broadcast, 1, 0, "z", kNotWired},
    QASM2GateWord{102, Fixed, 2, 0, "iswap", kNotWired},
    QASM2GateWord{103, Delay, 1, 1, "delay", kNotWired},
};

}  // namespace

const QASM2GateWord* FindQASM2GateWord(int32_t kind) {
  for (const QASM2GateWord& word : kGateWords) {
    if (word.kind == kind) return &word;
  }
  return nullptr;
}

}  // namespace zentrix
