#pragma once
#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/attached_engine.hpp"
#include "circuit/gate_classes.hpp"
#include "circuit/instruction_list.hpp"
#include "circuit/lifetime_token.hpp"
#include "circuit/parameter.hpp"
#include "circuit/qubit_limit.hpp"
#include "circuit/qubit_selection.hpp"
#include "circuit/registers.hpp"
#include "foundation/gates.hpp"
#include "foundation/matrix_types.hpp"
#include "foundation/performance_mode.hpp"

namespace zentrix {

class QASMCommon;

// Process-wide counter behind the default circuit names circuit_0, circuit_1, ...
extern std::atomic<uint64_t> CircuitNameCounter;

// Where a circuit-wide bit lives: its index within its register and the register's name.
struct BitLocation {
  int64_t index;
  std::string register_name;
};

// Which register list a name check stops early in (IsAncillaOrClassicalRegisterNameUsed).
enum RegisterListKind : int32_t { NoRegisterList = 0, AncillaRegisterList = 1, ClassicalRegisterList = 2 };

// A circuit: its registers and the bit layout derived from them, the operations
// appended so far, its name and phase, and the settings of its next run.
//
// Qubits of the quantum registers take the circuit-wide indices 0 .. num_qubits-1
// in list order, ancilla qubits follow; classical bits are numbered 0 ..
// num_clbits-1. The circuit owns its InstructionList; register records are
// shared with the caller that made them and with copies of the circuit.
class QuantumCircuit {
 public:
  // Every member at its construction value: no registers, no name, not laid out.
  // The copy and restore paths start from it.
  QuantumCircuit();
  // The importers' constructor. Refuses a qubit total outside 1 .. 1000
  // (RequireCircuitQubitCount); an empty name draws the
  // default name; then lays the registers out.
  QuantumCircuit(std::vector<QuantumRegisterPtr> quantum, std::vector<AncillaRegisterPtr> ancilla,
                 std::vector<ClassicalRegisterPtr> classical, const std::string& name, double global_phase);
  virtual ~QuantumCircuit();

  // Copies are made by the copy operations, which decide member by member what a copy takes.
  QuantumCircuit(const QuantumCircuit&) = delete;
  QuantumCircuit& operator=(const QuantumCircuit&) = delete;

  // Numbers every register, names the unnamed ones (q, q1, ...; a, a1, ...;
  // meas, meas_1, ...) and refuses an explicit name used twice with RunTimeError
  // "<name> Register name already defined."; a refusal changes nothing.
  void LayoutRegisters();
  // Appends a classical register of num_clbits bits and lays the classical
  // registers out again; an attached engine follows the new bit count. A count
  // outside 0 .. 2^31-1 is std::invalid_argument "Invalid number of classical
  // bits passed.", a name clash RunTimeError as in the layout; a refusal changes nothing.
  void AddClBits(int64_t num_clbits, const std::string& reg_name);
  // The classical registers become these, laid out from bit 0 as a new
  // circuit's are, every bit value 0; an attached engine follows the new bit
  // count. A name clash is refused as in the layout and changes nothing.
  void ReplaceClassicalRegisters(std::vector<ClassicalRegisterPtr> registers);
  // name = "circuit_" + CircuitNameCounter, and the counter advances.
  void SetDefaultName();

  bool IsRegisterNameUsed(const std::string& name, size_t classical_position) const;
  bool IsAncillaOrClassicalRegisterNameUsed(const std::string& name, size_t position, RegisterListKind list) const;

  // Lookups by register name for the importers; the first register with the name wins.
  ClassicalRegisterPtr FindClassicalRegister(const std::string& name) const;
  // Start of the quantum (else ancilla) register plus index, unchecked; -1 for an unknown name.
  int64_t GetQubitIndex(const std::string& register_name, int64_t index) const;
  // Start of the classical register plus index, unchecked; -1 for an unknown name or index -1.
  int64_t GetClbitIndex(const std::string& register_name, int64_t index) const;
  // Size of the quantum (else ancilla) register; -1 for an unknown name.
  int64_t GetQuantumRegisterSize(const std::string& register_name) const;

  // Register and index of a circuit-wide qubit / classical bit. RunTimeError
  // "Invalid Qubit Index: <i>" / "Invalid Classical Bit Index: <i>" when no
  // register holds it.
  BitLocation GetQubitName(int64_t qubit) const;
  BitLocation GetClbitName(int64_t clbit) const;

  // Append primitives: every gate with a matrix enters a list through one of
  // them. Each refuses a qubit not below total_qubits (and two equal qubits)
  // with RunTimeError "Invalid qubit passed to the gate instruction." without
  // changing anything; otherwise it stores the matrix in both precisions (the
  // given one authoritative), marks the qubits used in this circuit and appends
  // the new Instruction at the back of target, which may be a composite body.
  // Two-qubit forms keep the qubits in argument order. They return 0.
  int32_t AppendOneQubitInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix, uint64_t qubit,
                                          const std::vector<double>& params, InstructionList& target,
                                          const std::string& label);
  int32_t AppendOneQubitInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix, uint64_t qubit,
                                         const std::vector<double>& params, InstructionList& target,
                                         const std::string& label);
  int32_t AppendOneQubitParameterizedInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix,
                                                       uint64_t qubit, const std::vector<std::string>& param_names,
                                                       InstructionList& target, const std::string& label);
  int32_t AppendOneQubitParameterizedInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix,
                                                      uint64_t qubit, const std::vector<std::string>& param_names,
                                                      InstructionList& target, const std::string& label);
  int32_t AppendTwoQubitInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix, uint64_t qubit_a,
                                          uint64_t qubit_b, const std::vector<double>& params,
                                          InstructionList& target, const std::string& label);
  int32_t AppendTwoQubitInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix, uint64_t qubit_a,
                                         uint64_t qubit_b, const std::vector<double>& params,
                                         InstructionList& target, const std::string& label);
  int32_t AppendTwoQubitParameterizedInstructionDouble(Gates opcode, const ComplexMatrixDouble& matrix,
                                                       uint64_t qubit_a, uint64_t qubit_b,
                                                       const std::vector<std::string>& param_names,
                                                       InstructionList& target, const std::string& label);
  int32_t AppendTwoQubitParameterizedInstructionFloat(Gates opcode, const ComplexMatrixFloat& matrix,
                                                      uint64_t qubit_a, uint64_t qubit_b,
                                                      const std::vector<std::string>& param_names,
                                                      InstructionList& target, const std::string& label);

  // Fixed-gate appenders: a gate whose matrix is a constant, appended through the
  // primitive of the precision DoublePrecisionEnabled chooses at the moment of the
  // call. Two-qubit ones take the control first. They return the primitive's status.
  int32_t AppendH(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendX(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendT(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendS(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendTdg(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendSdg(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendSX(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendSXdg(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendY(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendZ(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendCX(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);
  int32_t AppendCY(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);
  int32_t AppendCZ(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);
  int32_t AppendCH(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);
  int32_t AppendCS(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);
  int32_t AppendCSdg(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);
  int32_t AppendCSX(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);
  int32_t AppendCT(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label);

  // One-qubit matrix builders: the matrix is made per call, in the precision
  // DoublePrecisionEnabled chooses at that moment, and the angles become the
  // instruction's params. The Parameterized forms store the parameter names and a
  // placeholder matrix instead, resolved when values are bound. Same status and
  // failures as the appenders.
  int32_t AppendI(uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendP(uint64_t qubit, InstructionList& target, const std::string& label, double theta);
  int32_t AppendRX(uint64_t qubit, InstructionList& target, const std::string& label, double theta);
  int32_t AppendRY(uint64_t qubit, InstructionList& target, const std::string& label, double theta);
  int32_t AppendRZ(uint64_t qubit, InstructionList& target, const std::string& label, double phi);
  int32_t AppendR(uint64_t qubit, InstructionList& target, const std::string& label, double theta, double phi);
  int32_t AppendRV(uint64_t qubit, InstructionList& target, const std::string& label, double vx, double vy,
                   double vz);
  int32_t AppendU(uint64_t qubit, InstructionList& target, const std::string& label, double theta, double phi,
                  double lambda);
  int32_t AppendU2(uint64_t qubit, InstructionList& target, const std::string& label, double phi, double lambda);
  int32_t AppendU1(uint64_t qubit, InstructionList& target, const std::string& label, double lambda);
  int32_t AppendU0(uint64_t qubit, InstructionList& target, const std::string& label, double gamma);
  int32_t AppendPParameterized(const std::string& theta, uint64_t qubit, InstructionList& target,
                               const std::string& label);
  int32_t AppendRXParameterized(const std::string& theta, uint64_t qubit, InstructionList& target,
                                const std::string& label);
  int32_t AppendRYParameterized(const std::string& theta, uint64_t qubit, InstructionList& target,
                                const std::string& label);
  int32_t AppendRZParameterized(const std::string& phi, uint64_t qubit, InstructionList& target,
                                const std::string& label);
  int32_t AppendRParameterized(const std::string& theta, const std::string& phi, uint64_t qubit,
                               InstructionList& target, const std::string& label);
  int32_t AppendRVParameterized(const std::string& vx, const std::string& vy, const std::string& vz, uint64_t qubit,
                                InstructionList& target, const std::string& label);
  int32_t AppendUParameterized(const std::string& theta, const std::string& phi, const std::string& lambda,
                               uint64_t qubit, InstructionList& target, const std::string& label);
  int32_t AppendU2Parameterized(const std::string& phi, const std::string& lambda, uint64_t qubit,
                                InstructionList& target, const std::string& label);
  int32_t AppendU1Parameterized(const std::string& lambda, uint64_t qubit, InstructionList& target,
                                const std::string& label);
  int32_t AppendU0Parameterized(const std::string& gamma, uint64_t qubit, InstructionList& target,
                                const std::string& label);
  // A barrier instruction (no matrix) on the qubit at the tail of instruction_list;
  // refuses a qubit as the primitives do.
  int32_t AppendBarrier(uint64_t qubit, const std::string& label);
  // Two-qubit matrix builders, control first, with the same precision choice,
  // status and failures; the Parameterized forms store names and a placeholder.
  int32_t AppendCP(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label,
                   double theta);
  int32_t AppendCRX(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label,
                    double theta);
  int32_t AppendCRY(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label,
                    double theta);
  int32_t AppendCRZ(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label,
                    double theta);
  // Entry (3,3) holds theta itself, not its phase factor: consumers take E(theta) from it.
  int32_t AppendCU1(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label,
                    double theta);
  int32_t AppendCU(uint64_t control, uint64_t target_qubit, InstructionList& target, const std::string& label,
                   double theta, double phi, double lambda, double gamma);
  int32_t AppendCPParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                InstructionList& target, const std::string& label);
  int32_t AppendCRXParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                 InstructionList& target, const std::string& label);
  int32_t AppendCRYParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                 InstructionList& target, const std::string& label);
  int32_t AppendCRZParameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                 InstructionList& target, const std::string& label);
  int32_t AppendCU1Parameterized(const std::string& theta, uint64_t control, uint64_t target_qubit,
                                 InstructionList& target, const std::string& label);
  int32_t AppendCUParameterized(const std::string& theta, const std::string& phi, const std::string& lambda,
                                const std::string& gamma, uint64_t control, uint64_t target_qubit,
                                InstructionList& target, const std::string& label);
  // One measurement of qubit into clbit at the tail of instruction_list: no
  // matrix, and the qubit is not marked used. RunTimeError "Invalid qubit passed
  // to the gate instruction." first, then "Invalid classical bit passed to the
  // gate instruction.", before anything changes. Returns 0.
  int32_t AppendMeasurement(uint64_t qubit, uint64_t clbit, const std::string& label);

  // Gate methods, one per Python name (gate_methods_*.cpp). Each appends one
  // instruction per addressed qubit, in order, to instruction_list and returns one
  // gate naming them all, labelled and named by `label`. A refused qubit throws
  // RunTimeError "Invalid qubit passed to the gate instruction."; what a list or
  // register appended before it stays. Angles are numbers or Parameters, never mixed.
  std::unique_ptr<HGate> h(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<XGate> x(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<IGate> i(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<IGate> id(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<TGate> t(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<SGate> s(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<TdgGate> tdg(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<SdgGate> sdg(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<SXGate> sx(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<SXdgGate> sxdg(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<YGate> y(const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<ZGate> z(const QubitSelection& qubits, const std::string& label = "");

  std::unique_ptr<PhaseGate> p(double theta, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<PhaseGate> p(const Parameter& theta, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RGate> r(double theta, double phi, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RGate> r(const Parameter& theta, const Parameter& phi, const QubitSelection& qubits,
                           const std::string& label = "");
  std::unique_ptr<RVGate> rv(double vx, double vy, double vz, const QubitSelection& qubits,
                             const std::string& label = "");
  std::unique_ptr<RVGate> rv(const Parameter& vx, const Parameter& vy, const Parameter& vz,
                             const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RXGate> rx(double theta, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RXGate> rx(const Parameter& theta, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RYGate> ry(double theta, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RYGate> ry(const Parameter& theta, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RZGate> rz(double phi, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<RZGate> rz(const Parameter& phi, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<UGate> u(double theta, double phi, double lambda, const QubitSelection& qubits,
                           const std::string& label = "");
  std::unique_ptr<UGate> u(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                           const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U0Gate> u0(double gamma, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U0Gate> u0(const Parameter& gamma, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U1Gate> u1(double lambda, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U1Gate> u1(const Parameter& lambda, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U1Gate> r1(double lambda, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U1Gate> r1(const Parameter& lambda, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U2Gate> u2(double phi, double lambda, const QubitSelection& qubits, const std::string& label = "");
  std::unique_ptr<U2Gate> u2(const Parameter& phi, const Parameter& lambda, const QubitSelection& qubits,
                             const std::string& label = "");
  std::unique_ptr<U3Gate> u3(double theta, double phi, double lambda, const QubitSelection& qubits,
                             const std::string& label = "");
  std::unique_ptr<U3Gate> u3(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                             const QubitSelection& qubits, const std::string& label = "");

  // Waits `duration` units ("s", "ms", "us", "ns", "ps", "dt"; any case) on each
  // qubit; the instruction holds the nanoseconds. An unknown unit is refused at each
  // qubit before its qubit check.
  std::unique_ptr<DelayGate> delay(int32_t duration, const QubitSelection& qubits, const std::string& unit = "dt",
                                   const std::string& label = "");
  std::unique_ptr<DelayGate> delay(const Parameter& duration, const QubitSelection& qubits,
                                   const std::string& unit = "dt", const std::string& label = "");
  // The 2x2 matrix [[element00, element0], [element10, element11]]; one that is not
  // unitary within the precision's tolerance is refused (NonUnitaryMatrixError, a
  // ValueError) before anything changes.
  std::unique_ptr<UnitaryGate> unitary(std::complex<double> element00, std::complex<double> element0,
                                       std::complex<double> element10, std::complex<double> element11,
                                       uint64_t qubit, const std::string& label = "");
  // One composite instruction applying letter i of pauli_operator (I, X, Y, Z in
  // any case) to qubit_list[n-1-i], which holds at least one qubit (RunTimeError
  // "The qubit list is empty."). Everything is checked before anything changes.
  std::unique_ptr<PAULIGate> pauli(const std::vector<int64_t>& qubit_list, const std::string& pauli_operator,
                                   const std::string& label = "");
  // Out-of-range qubits are skipped, never refused; a single one gives no gate.
  std::unique_ptr<ResetGate> reset(const QubitSelection& qubits, const std::string& label = "");
  // Every qubit of the circuit.
  std::unique_ptr<BarrierGate> barrier(const std::string& label = "");
  // A register refuses an out-of-range qubit; a list stops quietly at the first one.
  std::unique_ptr<BarrierGate> barrier(const QubitSelection& qubits, const std::string& label = "");

  // Two-qubit gate methods: one instruction on the pair in argument order (the
  // control first), refused with RunTimeError "Invalid qubit passed to the gate
  // instruction." when the qubits are equal or either is outside the circuit;
  // a refusal appends nothing. The gate has num_qubits 2.
  std::unique_ptr<CXGate> cx(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CXGate> cnot(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CYGate> cy(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CZGate> cz(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CHGate> ch(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CSGate> cs(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CSdgGate> csdg(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CSXGate> csx(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  // Controlled T; the multi-controlled constructions use it, Python does not.
  std::unique_ptr<CTGate> ct(uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<DCXGate> dcx(uint64_t qubit1, uint64_t qubit2, const std::string& label = "");
  std::unique_ptr<ECRGate> ecr(uint64_t qubit1, uint64_t qubit2, const std::string& label = "");
  std::unique_ptr<ISWAPGate> iswap(uint64_t qubit1, uint64_t qubit2, const std::string& label = "");
  std::unique_ptr<SWAPGate> swap(uint64_t qubit1, uint64_t qubit2, const std::string& label = "");

  std::unique_ptr<CPGate> cp(double theta, uint64_t control_qubit, uint64_t target_qubit,
                             const std::string& label = "");
  std::unique_ptr<CPGate> cp(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                             const std::string& label = "");
  std::unique_ptr<CRXGate> crx(double theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CRXGate> crx(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CRYGate> cry(double theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CRYGate> cry(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CRZGate> crz(double theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CRZGate> crz(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CUGate> cu(double theta, double phi, double lambda, double gamma, uint64_t control_qubit,
                             uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CUGate> cu(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                             const Parameter& gamma, uint64_t control_qubit, uint64_t target_qubit,
                             const std::string& label = "");
  std::unique_ptr<CU1Gate> cu1(double theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CU1Gate> cu1(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  // cu1 under a second name.
  std::unique_ptr<CU1Gate> cr1(double theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CU1Gate> cr1(const Parameter& theta, uint64_t control_qubit, uint64_t target_qubit,
                               const std::string& label = "");
  std::unique_ptr<CU3Gate> cu3(double theta, double phi, double lambda, uint64_t control_qubit,
                               uint64_t target_qubit, const std::string& label = "");
  std::unique_ptr<CU3Gate> cu3(const Parameter& theta, const Parameter& phi, const Parameter& lambda,
                               uint64_t control_qubit, uint64_t target_qubit, const std::string& label = "");

  // exp(-i theta/2 P) for P = XX, YY, ZX (Z on qubit1) and ZZ.
  std::unique_ptr<RXXGate> rxx(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label = "");
  std::unique_ptr<RXXGate> rxx(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                               const std::string& label = "");
  std::unique_ptr<RYYGate> ryy(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label = "");
  std::unique_ptr<RYYGate> ryy(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                               const std::string& label = "");
  std::unique_ptr<RZXGate> rzx(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label = "");
  std::unique_ptr<RZXGate> rzx(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                               const std::string& label = "");
  std::unique_ptr<RZZGate> rzz(double theta, uint64_t qubit1, uint64_t qubit2, const std::string& label = "");
  std::unique_ptr<RZZGate> rzz(const Parameter& theta, uint64_t qubit1, uint64_t qubit2,
                               const std::string& label = "");

  // Measurements, one instruction per qubit and classical bit pair (see
  // AppendMeasurement). Forms without classical bits measure each qubit into the
  // classical bit of the same index. A pair of registers of different sizes, or
  // lists of different lengths, is refused before anything is appended; a bad
  // pair inside the walk ends it, keeping the measurements before it. The gate
  // is named and tied to the circuit even when it names nothing; num_qubits and
  // num_clbits are the number of pairs.
  std::unique_ptr<MeasGate> measure(uint64_t qubit, uint64_t classical_bit, const std::string& label = "");
  std::unique_ptr<MeasGate> measure(uint64_t qubit, const std::string& label = "");
  std::unique_ptr<MeasGate> measure(const QuantumRegister& qr, const std::string& label = "");
  std::unique_ptr<MeasGate> measure(const QuantumRegister& qr, const ClassicalRegister& cr,
                                    const std::string& label = "");
  std::unique_ptr<MeasGate> measure(const AncillaRegister& ar, const std::string& label = "");
  std::unique_ptr<MeasGate> measure(const AncillaRegister& ar, const ClassicalRegister& cr,
                                    const std::string& label = "");
  std::unique_ptr<MeasGate> measure(const std::vector<int64_t>& qubit_list, const std::string& label = "");
  std::unique_ptr<MeasGate> measure(const std::vector<int64_t>& qubit_list, const std::vector<int64_t>& cbit_list,
                                    const std::string& label = "");
  // Measures every qubit (measure_active: every qubit marked used) into the
  // classical bit of the same index, after adding a classical register "meas"
  // (else meas_0 .. meas_999, the first name no register of the circuit has)
  // sized for all qubits when there are fewer classical bits than qubits; an
  // attached engine follows the new bit count. With in_place the circuit changes
  // and the result is nullptr; otherwise the circuit is left exactly as it was
  // and a copy (named as it) changes and is returned. RunTimeError "Unable to
  // create additional classical register. Limit exceeded." when every name is
  // taken, before anything changes. add_bits is accepted and has no effect.
  std::unique_ptr<QuantumCircuit> measure_all(bool in_place = true, bool add_bits = true);
  std::unique_ptr<QuantumCircuit> measure_active(bool in_place = true);

  // Whether an append primitive accepts the qubit.
  bool IsValidQubit(uint64_t qubit) const;

  // The engine record of the last run, held weakly: the run's result owns it.
  // Runs attach it from their own thread, hence the atomic.
  void AttachEngine(const std::shared_ptr<AttachedEngine>& engine) { attached_engine.store(engine); }
  std::shared_ptr<AttachedEngine> LockAttachedEngine() const { return attached_engine.load().lock(); }

  // Observers (gates) test this before they use a plain pointer to the circuit.
  std::weak_ptr<const void> LifetimeWatch() const { return lifetime_.Watch(); }

  // Members in their traditional order; construction values as given.
  int64_t total_qubits = 0;             // qubits of quantum and ancilla registers: the bound of every qubit index
  uint64_t shots = 1;
  std::vector<int64_t> clbit_values;    // one entry per classical bit
  std::vector<int64_t> qubit_used;      // per qubit, 1 once an instruction on it was appended
  std::vector<QuantumRegisterPtr> quantum_registers;
  std::vector<AncillaRegisterPtr> ancilla_registers;
  std::vector<ClassicalRegisterPtr> classical_registers;
  std::atomic<std::weak_ptr<AttachedEngine>> attached_engine;
  uint64_t quantum_layout_total = 0;
  uint64_t ancilla_layout_total = 0;
  uint64_t classical_layout_total = 0;
  uint64_t num_qubits = 0;
  uint64_t num_ancillas = 0;
  uint64_t num_clbits = 0;
  std::string header = "OPENQASM 2.0;";
  int32_t instances = 153;
  double global_phase = 0.0;
  std::string prefix = "circuit";
  InstructionList instruction_list;
  std::string name;
  uint64_t max_bond_dimension = kDefaultBondCap;
  uint8_t engine_setting = 0;
  int64_t first_measure_index = -1;
  bool terminal_measurements = false;
  bool sequential_measurements = false;
  int64_t num_ctrl_qubits = 0;
  bool asynchronous_run = true;
  std::vector<int64_t> final_layout;
  // The layout optimiser's renumbering of the measurement-free prefix (entry q:
  // the index that stands for qubit q there); empty when not optimised. Unlike
  // final_layout no run consumes it: LayoutForRun hands it to every run.
  std::vector<int64_t> optimized_layout;
  PerformanceMode performance_mode = PerformanceMode::HIGHESTEFFICIENCY;
  bool restored_state = false;
  // The engine record the circuit owns (attached_engine points at it): a circuit restored
  // from a state file, or one whose program ran it part by part (mid-circuit runs).
  std::shared_ptr<AttachedEngine> restored_engine;
  int64_t quantum_register_counter = 0;
  int64_t ancilla_register_counter = 0;
  int64_t classical_register_counter = 0;
  // The OpenQASM program the circuit came from, shared with whoever else runs it.
  std::shared_ptr<QASMCommon> qasm_program;

 private:
  class LayoutSnapshot;

  void LayoutClassicalRegisters();
  template <class Matrix, class Parameters>
  int32_t AppendGate(Gates opcode, const Matrix& matrix, std::vector<int64_t> qubits, const Parameters& parameters,
                     InstructionList& target, const std::string& label);

  LifetimeToken lifetime_;
};

}  // namespace zentrix
