/*
 * Turns a parsed OpenQASM 2 tree into a circuit in stages: CollectDeclarations gathers the header,
 * include and register facts, CheckDeclarations refuses a program with nothing to build,
 * MakeCircuit creates the declared registers, and a TreeWalker appends the statements. Each kind
 * of problem lands in its own ImportOutcome field. A located failure in the declarations sets
 * before_walk, a refusal carries only a code and text, and a walk failure leaves the circuit null.
 */
#include "qasm/qasm2/tree_import.hpp"

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix::qasm2_import {

namespace {

// The refusals of a program that declares no circuit to build, in the order they are checked.
std::optional<EntryRefusal> CheckDeclarations(const Declarations& declarations, const ImportSettings& settings) {
  // The strict checks come first, header before include; outside strict mode neither is required.
  if (settings.strict && !declarations.header_seen) {
    return EntryRefusal{qasm_code::kNotQasm2Compliant, "Error: The given file is not QASM 2.0 standard source file.\n"};
  }
  if (settings.strict && !declarations.qelib1_included) {
    // Only text input names qelib1.inc in the message; file input reports a shorter text.
    return EntryRefusal{qasm_code::kDefaultIncludeFileExpected,
                        settings.from_file ? "Error: Default include file is not included.\n"
                                           : "Error: Default include file \"qelib1.inc\" is not included.\n"};
  }
  if (declarations.quantum.empty()) {
    return EntryRefusal{qasm_code::kQuantumRegisterExpected, "Error: At least one quantum register must be defined.\n"};
  }
  // Reached when registers exist but all have size 0; for example, a lone "qreg q[0];" passes the
  // previous check and fails here.
  if (declarations.TotalQubits() == 0) {
    return EntryRefusal{qasm_code::kAtLeastOneQubitExpected, "Error: At least one qubit must be defined.\n"};
  }
  return std::nullopt;
}

std::unique_ptr<QuantumCircuit> MakeCircuit(const Declarations& declarations, const std::string& name) {
  std::vector<QuantumRegisterPtr> quantum;
  std::vector<ClassicalRegisterPtr> classical;
  for (const RegisterEntry& entry : declarations.quantum) {
    // The narrowing to int32_t relies on CollectDeclarations having already failed any register
    // total past its bounds.
    quantum.push_back(std::make_shared<QuantumRegister>(static_cast<int32_t>(entry.size), entry.name));
  }
  for (const RegisterEntry& entry : declarations.classical) {
    classical.push_back(std::make_shared<ClassicalRegister>(static_cast<int32_t>(entry.size), entry.name));
  }
  return std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{},
                                          std::move(classical), name, 0.0);
}

}  // namespace

ImportOutcome ImportTree(const qasm_syntax::SyntaxTree& tree, const ImportSettings& settings,
                         const GateWordHook& hook) {
  ImportOutcome outcome;
  Declarations declarations;
  // A declaration failure returns before any refusal check, so it takes precedence over a missing
  // header or register.
  if (Failure failure = CollectDeclarations(tree.statements, declarations, settings.interrupt_check)) {
    outcome.failure = std::move(failure);
    outcome.before_walk = true;
    return outcome;
  }
  if (std::optional<EntryRefusal> refusal = CheckDeclarations(declarations, settings)) {
    outcome.refusal = std::move(refusal);
    return outcome;
  }
  // An empty circuit_name leaves the circuit its default name.
  std::unique_ptr<QuantumCircuit> circuit = MakeCircuit(declarations, settings.circuit_name);
  TreeWalker walker(declarations, *circuit);
  walker.gate_word_hook = hook;
  walker.interrupt_check = settings.interrupt_check;
  walker.held_bytes = tree.held_bytes;
  // The walk runs under ReleasingOnInterrupt with the circuit, so an interrupt thrown by the
  // walker passes through it. On a returned failure the local circuit is destroyed at return, and
  // outcome.circuit stays null.
  outcome.failure = ReleasingOnInterrupt(circuit, [&] { return walker.Walk(tree.statements); });
  if (!outcome.failure) outcome.circuit = std::move(circuit);
  return outcome;
}

}  // namespace zentrix::qasm2_import
