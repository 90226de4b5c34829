#pragma once
// Gray-code synthesis of a gate controlled by any number of qubits: the walk of
// circuit/gray_code_walk.hpp, its gates appended to a circuit's lists.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "circuit/parameter.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/gates.hpp"

namespace zentrix {

// Status of a synthesis asked for a kind it has no step for (nothing appended).
inline constexpr int32_t kUnsupportedSynthesisKind = static_cast<int32_t>(0x80000012u);
// Status of a synthesis asked for more controls than it walks (nothing appended).
inline constexpr int32_t kTooManySynthesisControls = static_cast<int32_t>(0x80000013u);
// 2^30 words already take far more memory than any machine has for the steps.
inline constexpr size_t kMaxSynthesisControls = 30;

// Appends one step from the word's lead control to the target; odd_word says
// whether the word holds an odd number of ones. Returns a status, 0 for success.
using SynthesisStep = std::function<int32_t(uint64_t lead_control, bool odd_word)>;

// The walk itself: the cx gates among the controls and one step per word, all
// appended to `target` with `label`. No controls: nothing, status 0. More than
// kMaxSynthesisControls: kTooManySynthesisControls. Gates past the instruction
// budget: InstructionBudgetError before the first. A nonzero step status ends
// the walk and is returned.
int32_t WalkGrayCodeWords(QuantumCircuit& circuit, const std::vector<int64_t>& controls, InstructionList& target,
                          const std::string& label, const SynthesisStep& step);

// Appends the gate `opcode` with `values` on the target of a body synthesised
// for `controls`: into the body's description while it is kept as one (see
// circuit/phase_walk_body.hpp), else as AppendGateKind appends it.
int32_t AppendTargetGate(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                         Gates opcode, std::vector<double> values, InstructionList& target, const std::string& label);

// The numeric form. Kinds and their odd-word step (alpha = theta / 2^(n-1)):
//   25 cp(alpha); 46 cu1(alpha); 32 cu(alpha, phi, lambda, gamma) with
//   (phi, lambda, gamma) = values (at least three, else std::out_of_range), its
//   adjoint cu(-alpha, -lambda, -phi, -gamma) on even words;
//   the kinds whose gate table row has a multi-controlled phase (cy, cz, ch, cs,
//   ct): with one control the plain controlled gate; with more the n-controlled
//   gate, the cp walk of the row's phase in the row's target basis (theta unused).
// Other kinds: kUnsupportedSynthesisKind. With two or more valid, distinct
// qubits into an empty list, or a list still kept as the description of a body
// on the same qubits, the walk goes into that description instead of being
// made (circuit/phase_walk_body.hpp). Exceptions of the append primitives
// pass, leaving the instructions appended before them in `target`.
int32_t SynthesizeMultiControlled(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                                  Gates kind, const std::vector<double>& values, InstructionList& target, double theta,
                                  const std::string& label);

// The Parameter form: the same walk with parameterised steps that keep the
// angle's name, the control count n and the word's sign (1 or -1) as texts,
// turned into the numeric steps when values are assigned:
//   25 -> 79 [p, n, s]; 46 -> 82 [p, n, s];
//   32 -> 80 [p, phi, lambda, gamma, n, s] from values, or, when values is empty,
//         the first four of names (std::out_of_range with fewer);
//   83 -> 81 [x1, x2, p, x3, n, s] from three values (std::out_of_range with fewer).
int32_t SynthesizeMultiControlled(QuantumCircuit& circuit, const Parameter& angle, const std::vector<int64_t>& controls,
                                  uint64_t target_qubit, Gates kind, const std::vector<std::string>& names,
                                  const std::vector<double>& values, InstructionList& target, const std::string& label);

}  // namespace zentrix
