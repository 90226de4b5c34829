/*
 * Lays a circuit's registers out into circuit-wide bit numbers and names, and answers name-based
 * lookups for the importers. LayoutRegisters numbers the quantum registers first, places the
 * ancilla registers after them, and numbers the classical registers from 0. It names unnamed
 * registers from per-kind counters and refuses clashing explicit names. Every path that changes
 * the layout first takes a LayoutSnapshot and restores it if anything throws, so the counts,
 * counters, starts and names in shared register records return to their earlier values. AddClBits
 * and ReplaceClassicalRegisters rerun only the classical layout and then tell any attached engine
 * the new bit count.
 */
#include "circuit/quantum_circuit.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

std::atomic<uint64_t> CircuitNameCounter{0};

namespace {

template <class RegisterPtr>
bool AnyNamed(const std::vector<RegisterPtr>& registers, const std::string& name, size_t end) {
  end = std::min(end, registers.size());
  return std::any_of(registers.begin(), registers.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](const RegisterPtr& reg) { return reg->name == name; });
}

template <class RegisterPtr>
bool AnyNamed(const std::vector<RegisterPtr>& registers, const std::string& name) {
  return AnyNamed(registers, name, registers.size());
}

template <class RegisterPtr>
int64_t SizeSum(const std::vector<RegisterPtr>& registers) {
  int64_t sum = 0;
  for (const RegisterPtr& reg : registers) sum += reg->size;
  return sum;
}

// Counter 0 gives the bare base, anything else appends separator and counter: ("q", "", 2) gives
// "q2" and ("meas", "_", 1) gives "meas_1".
std::string DefaultName(const char* base, const char* separator, int64_t counter) {
  return counter == 0 ? std::string(base) : std::string(base) + separator + std::to_string(counter);
}

[[noreturn]] void RefuseRegisterName(const std::string& name) {
  throw RunTimeError(name + " Register name already defined.");
}

template <class RegisterPtr>
const RegisterPtr* FindNamed(const std::vector<RegisterPtr>& registers, const std::string& name) {
  // The first register with the name wins; the returned pointer points into the vector and is
  // valid only while the list is unchanged.
  for (const RegisterPtr& reg : registers) {
    if (reg->name == name) return &reg;
  }
  return nullptr;
}

}  // namespace

// Everything a layout pass may change, so that a refused name leaves the circuit
// and its shared register records as they were.
class QuantumCircuit::LayoutSnapshot {
 public:
  // Only names and starts are captured because the layout edits register records in place through
  // shared pointers, which the caller and circuit copies also hold.
  explicit LayoutSnapshot(const QuantumCircuit& circuit)
      : quantum_(Capture(circuit.quantum_registers)),
        ancilla_(Capture(circuit.ancilla_registers)),
        classical_(Capture(circuit.classical_registers)),
        classical_register_count_(circuit.classical_registers.size()),
        totals_{circuit.quantum_layout_total, circuit.ancilla_layout_total, circuit.classical_layout_total},
        counts_{circuit.num_qubits, circuit.num_ancillas, circuit.num_clbits},
        counters_{circuit.quantum_register_counter, circuit.ancilla_register_counter,
                  circuit.classical_register_counter},
        first_measure_index_(circuit.first_measure_index),
        terminal_measurements_(circuit.terminal_measurements),
        sequential_measurements_(circuit.sequential_measurements) {}

  void RestoreTo(QuantumCircuit& circuit) const {
    // Truncating first drops a register appended by AddClBits, so the indexed restores below write
    // only into records that existed when the snapshot was taken.
    circuit.classical_registers.resize(classical_register_count_);
    Restore(circuit.quantum_registers, quantum_);
    Restore(circuit.ancilla_registers, ancilla_);
    Restore(circuit.classical_registers, classical_);
    circuit.quantum_layout_total = totals_[0];
    circuit.ancilla_layout_total = totals_[1];
    circuit.classical_layout_total = totals_[2];
    circuit.num_qubits = counts_[0];
    circuit.num_ancillas = counts_[1];
    circuit.num_clbits = counts_[2];
    circuit.quantum_register_counter = counters_[0];
    circuit.ancilla_register_counter = counters_[1];
    circuit.classical_register_counter = counters_[2];
    circuit.first_measure_index = first_measure_index_;
    circuit.terminal_measurements = terminal_measurements_;
    circuit.sequential_measurements = sequential_measurements_;
  }

 private:
  struct NameAndStart {
    std::string name;
    int32_t start;
  };

  template <class RegisterPtr>
  static std::vector<NameAndStart> Capture(const std::vector<RegisterPtr>& registers) {
    std::vector<NameAndStart> captured;
    captured.reserve(registers.size());
    for (const RegisterPtr& reg : registers) captured.push_back({reg->name, reg->start});
    return captured;
  }

  template <class RegisterPtr>
  static void Restore(const std::vector<RegisterPtr>& registers, const std::vector<NameAndStart>& captured) {
    for (size_t i = 0; i < captured.size(); ++i) {
      registers[i]->name = captured[i].name;
      registers[i]->start = captured[i].start;
    }
  }

  std::vector<NameAndStart> quantum_, ancilla_, classical_;
  size_t classical_register_count_;
  uint64_t totals_[3];
  uint64_t counts_[3];
  int64_t counters_[3];
  int64_t first_measure_index_;
  bool terminal_measurements_;
  bool sequential_measurements_;
};

QuantumCircuit::QuantumCircuit() = default;

QuantumCircuit::QuantumCircuit(std::vector<QuantumRegisterPtr> quantum, std::vector<AncillaRegisterPtr> ancilla,
                               std::vector<ClassicalRegisterPtr> classical, const std::string& name,
                               double global_phase) {
  const int64_t qubits = SizeSum(quantum) + SizeSum(ancilla);
  const int64_t clbits = SizeSum(classical);
  RequireCircuitQubitCount(static_cast<uint64_t>(qubits));
  total_qubits = qubits;
  // A negative classical total is clamped to 0 before it sizes anything.
  clbit_values.assign(static_cast<size_t>(std::max<int64_t>(clbits, 0)), 0);
  qubit_used.assign(static_cast<size_t>(qubits), 0);
  num_clbits = static_cast<uint64_t>(std::max<int64_t>(clbits, 0));
  quantum_registers = std::move(quantum);
  ancilla_registers = std::move(ancilla);
  classical_registers = std::move(classical);
  this->global_phase = global_phase;
  if (name.empty()) {
    SetDefaultName();
  } else {
    this->name = name;
  }
  // Runs last, after the register lists are in place; a name clash here makes construction throw.
  LayoutRegisters();
}

QuantumCircuit::~QuantumCircuit() = default;

void QuantumCircuit::SetDefaultName() { name = "circuit_" + std::to_string(CircuitNameCounter.fetch_add(1)); }

bool QuantumCircuit::IsAncillaOrClassicalRegisterNameUsed(const std::string& name, size_t position,
                                                          RegisterListKind list) const {
  // Only the list named by `list` is cut at position, and the other is searched whole. With
  // NoRegisterList both are searched whole. A classical register k thus checks every quantum and
  // ancilla register but only classical registers 0 .. k-1.
  const size_t ancilla_end = list == AncillaRegisterList ? position : ancilla_registers.size();
  const size_t classical_end = list == ClassicalRegisterList ? position : classical_registers.size();
  return AnyNamed(ancilla_registers, name, ancilla_end) || AnyNamed(classical_registers, name, classical_end);
}

bool QuantumCircuit::IsRegisterNameUsed(const std::string& name, size_t classical_position) const {
  return AnyNamed(quantum_registers, name) ||
         IsAncillaOrClassicalRegisterNameUsed(name, classical_position, ClassicalRegisterList);
}

void QuantumCircuit::LayoutRegisters() {
  const LayoutSnapshot before(*this);
  try {
    num_qubits = 0;
    num_ancillas = 0;
    num_clbits = 0;
    quantum_layout_total = 0;
    // The measurement bookkeeping is reset with the layout; on a refusal the snapshot brings it
    // back.
    first_measure_index = -1;
    terminal_measurements = false;
    sequential_measurements = false;

    for (size_t i = 0; i < quantum_registers.size(); ++i) {
      QuantumRegister& reg = *quantum_registers[i];
      num_qubits += reg.size;
      // start is the running total before this register's size is added, so sizes 3 and 2 start at
      // 0 and 3, and an ancilla register that follows starts at 5.
      reg.start = static_cast<int32_t>(quantum_layout_total);
      if (reg.name.empty()) {
        reg.name = DefaultName("q", "", quantum_register_counter);
      } else if (AnyNamed(quantum_registers, reg.name, i) ||
                 IsAncillaOrClassicalRegisterNameUsed(reg.name, i, NoRegisterList)) {
        RefuseRegisterName(reg.name);
      }
      // The counter advances for named registers too, so [x, unnamed] names the second register
      // "q1", not "q". Counters are not reset by the layout.
      ++quantum_register_counter;
      quantum_layout_total += reg.size;
    }

    ancilla_layout_total = 0;
    for (size_t i = 0; i < ancilla_registers.size(); ++i) {
      AncillaRegister& reg = *ancilla_registers[i];
      // Ancilla qubits are numbered after every quantum qubit.
      reg.start = static_cast<int32_t>(quantum_layout_total + ancilla_layout_total);
      num_ancillas += reg.size;
      if (reg.name.empty()) {
        reg.name = DefaultName("a", "", ancilla_register_counter);
      } else if (AnyNamed(quantum_registers, reg.name) ||
                 IsAncillaOrClassicalRegisterNameUsed(reg.name, i, AncillaRegisterList)) {
        RefuseRegisterName(reg.name);
      }
      ++ancilla_register_counter;
      ancilla_layout_total += reg.size;
    }

    LayoutClassicalRegisters();
    // resize keeps the existing bit values and sets only new bits to 0.
    clbit_values.resize(num_clbits, 0);
  } catch (...) {
    before.RestoreTo(*this);
    throw;
  }
  // Times of the top-level instructions only; composite bodies keep theirs.
  for (const InstructionPtr& instruction : instruction_list) {
    // Instruction times are cleared only after the layout has succeeded.
    instruction->start_time = 0;
    instruction->end_time = 0;
  }
}

void QuantumCircuit::LayoutClassicalRegisters() {
  num_clbits = 0;
  classical_layout_total = 0;
  for (size_t k = 0; k < classical_registers.size(); ++k) {
    ClassicalRegister& reg = *classical_registers[k];
    reg.start = static_cast<int32_t>(classical_layout_total);
    if (reg.name.empty()) {
      reg.name = DefaultName("meas", "_", classical_register_counter);
    } else if (IsRegisterNameUsed(reg.name, k)) {
      RefuseRegisterName(reg.name);
    }
    ++classical_register_counter;
    num_clbits += reg.size;
    classical_layout_total += reg.size;
  }
}

void QuantumCircuit::AddClBits(int64_t count, const std::string& reg_name) {
  // The count is checked before the snapshot, so a bad count changes nothing at all.
  if (count < 0 || count > std::numeric_limits<int32_t>::max())
    throw std::invalid_argument("Invalid number of classical bits passed.");
  const LayoutSnapshot before(*this);
  try {
    // Its share of the running total goes back with the record if the layout refuses a name.
    classical_registers.push_back(std::make_shared<ClassicalRegister>(static_cast<int32_t>(count), reg_name));
    LayoutClassicalRegisters();
    clbit_values.resize(num_clbits, 0);
  } catch (...) {
    before.RestoreTo(*this);
    throw;
  }
  // The engine learns the new bit count only after the layout has succeeded; if no engine is
  // attached, or it has expired, this is skipped.
  if (const std::shared_ptr<AttachedEngine> engine = LockAttachedEngine()) engine->SetNumClbits(num_clbits);
}

void QuantumCircuit::ReplaceClassicalRegisters(std::vector<ClassicalRegisterPtr> registers) {
  const LayoutSnapshot before(*this);
  // The old list is kept aside so it can be put back on a refusal; the counter is reset so unnamed
  // registers are named meas, meas_1, ... afresh.
  std::vector<ClassicalRegisterPtr> previous = std::move(classical_registers);
  classical_registers = std::move(registers);
  classical_register_counter = 0;
  try {
    LayoutClassicalRegisters();
  } catch (...) {
    // The old list goes back before RestoreTo, so the indexed restore writes into the original
    // records.
    classical_registers = std::move(previous);
    before.RestoreTo(*this);
    throw;
  }
  // Unlike AddClBits, every bit value is reset to 0, not only the new ones.
  clbit_values.assign(num_clbits, 0);
  if (const std::shared_ptr<AttachedEngine> engine = LockAttachedEngine()) engine->SetNumClbits(num_clbits);
}

ClassicalRegisterPtr QuantumCircuit::FindClassicalRegister(const std::string& register_name) const {
  const ClassicalRegisterPtr* found = FindNamed(classical_registers, register_name);
  return found != nullptr ? *found : nullptr;
}

int64_t QuantumCircuit::GetQubitIndex(const std::string& register_name, int64_t index) const {
  // Quantum registers are searched before ancilla ones; index is added without any bounds check.
  if (const QuantumRegisterPtr* reg = FindNamed(quantum_registers, register_name)) return (*reg)->start + index;
  if (const AncillaRegisterPtr* reg = FindNamed(ancilla_registers, register_name)) return (*reg)->start + index;
  return -1;
}

int64_t QuantumCircuit::GetClbitIndex(const std::string& register_name, int64_t index) const {
  // Index -1 yields -1 before any lookup, whatever the register name.
  if (index == -1) return -1;
  if (const ClassicalRegisterPtr* reg = FindNamed(classical_registers, register_name)) return (*reg)->start + index;
  return -1;
}

int64_t QuantumCircuit::GetQuantumRegisterSize(const std::string& register_name) const {
  if (const QuantumRegisterPtr* reg = FindNamed(quantum_registers, register_name)) return (*reg)->size;
  if (const AncillaRegisterPtr* reg = FindNamed(ancilla_registers, register_name)) return (*reg)->size;
  return -1;
}

bool QuantumCircuit::IsValidQubit(uint64_t qubit) const {
  // A default-constructed circuit has total_qubits 0, so it accepts no qubit.
  return total_qubits > 0 && qubit < static_cast<uint64_t>(total_qubits) && qubit < qubit_used.size();
}

}  // namespace zentrix
