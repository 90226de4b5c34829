/*
 * Builds circuits in three forms: from qubit and classical-bit counts, from a qubit count alone,
 * or from the caller's register objects. Each form checks its arguments before any circuit exists.
 * It then sizes total_qubits together with the qubit-used flags, fills clbit_values and the
 * register records, and hands off to FinishConstruction, which lays the registers out only after
 * every register has been pushed. The register form works on copies of the caller's registers,
 * then writes each laid-out copy back to the caller's object, matched by position within its kind.
 */
#include "circuit/circuit_constructors.hpp"

#include <limits>
#include <stdexcept>
#include <type_traits>

#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

// Upper bound on qubit and classical-bit totals, the largest int32_t, because the constructors
// narrow the counts to int32_t register sizes.
constexpr int64_t kMaxBits = std::numeric_limits<int32_t>::max();

// Phase and name are set first and LayoutRegisters runs last, so the layout sees every register
// the caller pushed. An empty name draws a default through SetDefaultName rather than leaving the
// circuit unnamed.
void FinishConstruction(QuantumCircuit& circuit, const std::string& name, double global_phase) {
  circuit.global_phase = global_phase;
  if (name.empty()) {
    circuit.SetDefaultName();
  } else {
    circuit.name = name;
  }
  circuit.LayoutRegisters();
}

// Keeps qubit_used exactly as long as total_qubits, with every flag starting at 0.
void SetQubitCount(QuantumCircuit& circuit, int64_t qubits) {
  circuit.total_qubits = qubits;
  circuit.qubit_used.assign(static_cast<size_t>(qubits), 0);
}

[[noreturn]] void RefuseArguments() { throw std::invalid_argument("Invalid argument passed to constructor."); }

struct RegisterTotals {
  int64_t qubits = 0;
  int64_t clbits = 0;
};

// Sums register sizes by kind: quantum and ancilla registers add to qubits, classical registers to
// clbits. For example, quantum 3, ancilla 2 and classical 4 give qubits 5 and clbits 4. Each size
// is checked as it is visited, and the totals once all are summed.
RegisterTotals CheckRegisterArguments(const std::vector<RegisterArgument>& registers) {
  RegisterTotals totals;
  for (const RegisterArgument& argument : registers) {
    std::visit(
        [&](auto* reg) {
          // decltype(reg) is the pointer type of the alternative being visited, so the target
          // total is chosen at compile time for each alternative.
          if (reg->size < 0) RefuseArguments();
          (std::is_same_v<decltype(reg), ClassicalRegister*> ? totals.clbits : totals.qubits) += reg->size;
        },
        argument);
  }
  // This runs before the caller allocates anything, so a refusal leaves no partial circuit behind.
  if (totals.qubits > kMaxBits || totals.clbits > kMaxBits) RefuseArguments();
  return totals;
}

}  // namespace

// The qubit count is refused by RequireCircuitQubitCount before num_cbits is looked at. With
// num_cbits 0, clbit_values ends up empty and no classical register is added, but the quantum
// register is always added.
std::unique_ptr<QuantumCircuit> MakeCircuitFromCounts(uint64_t num_qubits, uint64_t num_cbits, const std::string& name,
                                                      double global_phase) {
  RequireCircuitQubitCount(num_qubits);
  if (num_cbits > static_cast<uint64_t>(kMaxBits))
    throw std::invalid_argument("Invalid number of classical bits passed.");
  auto circuit = std::make_unique<QuantumCircuit>();
  SetQubitCount(*circuit, static_cast<int64_t>(num_qubits));
  circuit->clbit_values.assign(num_cbits, 0);
  circuit->quantum_registers.push_back(std::make_shared<QuantumRegister>(static_cast<int32_t>(num_qubits), ""));
  if (num_cbits != 0)
    circuit->classical_registers.push_back(std::make_shared<ClassicalRegister>(static_cast<int32_t>(num_cbits), ""));
  FinishConstruction(*circuit, name, global_phase);
  return circuit;
}

std::unique_ptr<QuantumCircuit> MakeCircuitFromQubitCount(uint64_t num_qubits, const std::string& name,
                                                          double global_phase) {
  // Checked before the narrowing to int32_t below, so the cast only ever sees an accepted count.
  RequireCircuitQubitCount(num_qubits);
  const auto count = static_cast<int32_t>(num_qubits);
  auto circuit = std::make_unique<QuantumCircuit>();
  SetQubitCount(*circuit, count);
  circuit->quantum_registers.push_back(std::make_shared<QuantumRegister>(count, ""));
  circuit->clbit_values.assign(static_cast<size_t>(count), 0);
  circuit->classical_registers.push_back(std::make_shared<ClassicalRegister>(count, ""));
  FinishConstruction(*circuit, name, global_phase);
  // The notice is printed only after construction has succeeded, so a refused count prints
  // nothing.
  PrintClassicalBitsNotice();
  return circuit;
}

std::unique_ptr<QuantumCircuit> MakeCircuitFromRegisters(const std::vector<RegisterArgument>& registers,
                                                         const std::string& name, double global_phase) {
  // The register form sets no bound on the qubits: large registers are what a
  // matrix-product state is for (the readers keep their own limit).
  RegisterTotals totals = CheckRegisterArguments(registers);
  // Copies are made only after CheckRegisterArguments has accepted every register.
  auto circuit = std::make_unique<QuantumCircuit>();
  for (const RegisterArgument& argument : registers) {
    if (auto* const* reg = std::get_if<QuantumRegister*>(&argument)) {
      circuit->quantum_registers.push_back(std::make_shared<QuantumRegister>(**reg));
    } else if (auto* const* reg = std::get_if<AncillaRegister*>(&argument)) {
      circuit->ancilla_registers.push_back(std::make_shared<AncillaRegister>(**reg));
    } else {
      circuit->classical_registers.push_back(
          std::make_shared<ClassicalRegister>(*std::get<ClassicalRegister*>(argument)));
    }
  }
  // Ancilla sizes are part of totals.qubits, so they count toward total_qubits and qubit_used.
  SetQubitCount(*circuit, totals.qubits);
  // This branch also runs when classical registers were passed but all have size 0. For example,
  // one quantum register of 3 and nothing else adds a classical register of 3, and clbit_values
  // gets 3 entries.
  if (totals.clbits == 0) {
    circuit->classical_registers.push_back(
        std::make_shared<ClassicalRegister>(static_cast<int32_t>(totals.qubits), ""));
    PrintClassicalBitsNotice();
    totals.clbits = totals.qubits;
  }
  circuit->clbit_values.assign(static_cast<size_t>(totals.clbits), 0);
  FinishConstruction(*circuit, name, global_phase);

  // Hand the laid-out names and starts back: the n-th register of a kind gets its n-th copy's fields.
  size_t next_quantum = 0, next_ancilla = 0, next_classical = 0;
  // The default classical register added above sits after the caller's own, so it never shifts the
  // index a caller's register reads from.
  for (const RegisterArgument& argument : registers) {
    if (auto* const* reg = std::get_if<QuantumRegister*>(&argument)) {
      **reg = *circuit->quantum_registers[next_quantum++];
    } else if (auto* const* reg = std::get_if<AncillaRegister*>(&argument)) {
      **reg = *circuit->ancilla_registers[next_ancilla++];
    } else {
      *std::get<ClassicalRegister*>(argument) = *circuit->classical_registers[next_classical++];
    }
  }
  return circuit;
}

// Three separate PrintToUser calls: the notice, the warning that the form will be removed, and an
// example call.
void PrintClassicalBitsNotice() {
  PrintToUser(
      "You are using a function call which currently creates an equivalent number of classical bits as that of "
      "the qubits.\n");
  PrintToUser(
      "This functionality will be removed in an upcoming version. You have to explicity create the number of "
      "classical bits required.\n");
  PrintToUser(
      "Example:\nnum_qubits = 5\nnum_clbits = 4\nqc = QuantumCircuit(num_qubits, num_clbits, name=\"myCircuit\")\n");
}

}  // namespace zentrix
