/*
 * Builds a thousand random circuits from one seeded generator and draws each with CircuitDrawing
 * at a random fold and barrier setting. It checks that construction does not throw, that
 * OutputLines returns rowCount lines per fold segment, and that each line in a segment is as long
 * as the segment's first. RandomCircuits owns the only generator. Next picks registers, a global
 * phase and up to sixty instructions through AddInstruction, which draws a kind from Kinds and
 * hands composites to MakeBlock. The test then draws fold and barrier flag from the same
 * generator, so each circuit depends on the order and number of all earlier draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_drawing.hpp"

// Random circuits of every drawable kind: the drawing must succeed, the two
// passes must agree on every width (the drawing checks that itself), every
// write must stay inside the grid, and every line of a segment must be equally long.
namespace zentrix {
namespace {

// One drawable kind: how many distinct qubits AddInstruction must find for it, and whether its
// parameters are names or values; the composite kind has zero qubits because MakeBlock picks its
// own count.
struct KindShape {
  Gates opcode;
  size_t qubits;
  bool named;  // takes parameter names instead of values
};

// Built once, on the first call, by the lambda below; the order of entries fixes which kind each
// uniform index selects, so reordering them changes every generated circuit.
const std::vector<KindShape>& Kinds() {
  static const std::vector<KindShape> kinds = [] {
    std::vector<KindShape> list;
    for (Gates g : {GateH, GateX, GateI, GateId, GateT, GateS, GateTdg, GateSdg, GateSx, GateSxdg, GateP, GateR,
                    GateRv, GateRx, GateRy, GateRz, GateU, GateY, GateZ, GateReset, GateU1, GateU2, GateU0,
                    GateBarrier, GateBarrierAlt, GateDelay, GateMeasure, GateUnitary}) {
      list.push_back({g, 1, false});
    }
    for (Gates g : {GatePParam, GateRParam, GateRvParam, GateRxParam, GateRyParam, GateRzParam, GateUParam,
                    GateU0Param, GateU1Param, GateU2Param, GateDelayParam, GateUnitaryAlt}) {
      list.push_back({g, 1, true});
    }
    for (Gates g : {GateCx, GateCy, GateCz, GateCh, GateCxAlt, GateCp, GateCrx, GateCry, GateCrz, GateCs, GateCsdg,
                    GateCsx, GateCu, GateCu1, GateCu3, GateCt, GateDcx, GateEcr, GateIswap, GateRxx, GateRyy,
                    GateRzx, GateRzz, GateSwap}) {
      list.push_back({g, 2, false});
    }
    for (Gates g : {GateCpParam, GateCrxParam, GateCryParam, GateCrzParam, GateCu1Param, GateCu3Param, GateCuParam,
                    GateRxxParam, GateRyyParam, GateRzxParam, GateRzzParam}) {
      list.push_back({g, 2, true});
    }
    for (Gates g : {GateCswap, GateCcx, GateCcz}) list.push_back({g, 3, false});
    // A qubit count of zero means the composite kind is never skipped for lack of qubits.
    list.push_back({GateComposite, 0, false});
    return list;
  }();
  return kinds;
}

class RandomCircuits {
 public:
  explicit RandomCircuits(uint32_t seed) : random_(seed) {}

  std::unique_ptr<QuantumCircuit> Next() {
    std::vector<QuantumRegisterPtr> quantum;
    std::vector<AncillaRegisterPtr> ancilla;
    std::vector<ClassicalRegisterPtr> classical;
    // The names are shuffled and only the first one or two are used, so register names vary in
    // length and sometimes contain escaped non-ASCII bytes.
    std::vector<std::string> names = {"q", "qr", "long_register_name", "\xcf\x88", "r\xff"};
    std::shuffle(names.begin(), names.end(), random_);
    // One or two quantum registers of 1 to 5 qubits each, so 1 to 10 qubits before any ancillas;
    // Uniform includes both ends.
    for (int i = 0, n = Uniform(1, 2); i < n; ++i) {
      quantum.push_back(std::make_shared<QuantumRegister>(Uniform(1, 5), names[i]));
    }
    // An ancilla register appears in one circuit in five, with 1 to 11 qubits. Then come 0 to 2
    // classical registers, the first named c and the second creg, so a circuit may have no bits at
    // all.
    if (Chance(0.2)) ancilla.push_back(std::make_shared<AncillaRegister>(Uniform(1, 11), "anc"));
    for (int i = 0, n = Uniform(0, 2); i < n; ++i) {
      classical.push_back(std::make_shared<ClassicalRegister>(Uniform(1, 12), i == 0 ? "c" : "creg"));
    }
    // Half the circuits have an empty name.
    auto circuit = std::make_unique<QuantumCircuit>(quantum, ancilla, classical, Chance(0.5) ? "" : "rnd", 0.0);
    // Three circuits in ten get a nonzero global phase drawn from [-1, 7).
    circuit->global_phase = Chance(0.3) ? Real(-1.0, 7.0) : 0.0;
    // Up to 60 attempts; AddInstruction may return without adding, so a circuit can end with fewer
    // instructions or none.
    for (int i = 0, n = Uniform(0, 60); i < n; ++i) AddInstruction(*circuit);
    return circuit;
  }

  // Usually the fold of 80; otherwise any value from -5 to 150, so zero, negative and very narrow
  // folds are drawn too.
  int32_t Fold() { return Chance(0.4) ? Uniform(-5, 150) : 80; }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

 private:
  // Both bounds are inclusive; callers pass container sizes minus one, narrowed to int.
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

  // Shuffles every qubit index and keeps the first count, so the result has no repeats; count must
  // not exceed total_qubits, which AddInstruction and MakeBlock check before calling.
  std::vector<int64_t> DistinctQubits(const QuantumCircuit& circuit, size_t count) {
    std::vector<int64_t> all(static_cast<size_t>(circuit.total_qubits));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int64_t>(i);
    std::shuffle(all.begin(), all.end(), random_);
    all.resize(count);
    return all;
  }

  // Adds 0 to 3 parameters. Names are theta_0, theta_1 and so on, or an escaped-byte name one time
  // in five. Values are pi divided by 1, 2, 4, 8 or 16 half the time and otherwise uniform in
  // [-1e6, 1e6), so both symbolic and long numeric labels reach the drawing.
  void AddParameters(Instruction& instruction, bool named) {
    const int count = Uniform(0, 3);
    for (int i = 0; i < count; ++i) {
      if (named) {
        instruction.param_names.push_back(Chance(0.2) ? "\xce\xb8" : "theta_" + std::to_string(i));
      } else {
        instruction.params.push_back(Chance(0.5) ? std::numbers::pi / (1 << Uniform(0, 4)) : Real(-1e6, 1e6));
      }
    }
  }

  // Chooses one labelled block shape. If the circuit has fewer qubits than the shape's minimum,
  // the block falls back to label blk on one qubit, as when c4x, needing 5, meets a 3-qubit
  // circuit.
  void MakeBlock(const QuantumCircuit& circuit, Instruction& block) {
    struct BlockShape {
      const char* label;
      size_t min_qubits;
      size_t max_qubits;
    } shapes[] = {
        {"ccx", 3, 3},     {"CCZ", 3, 3},    {"cy", 2, 2},     {"cswap", 3, 3},  {"c3sqrtx", 4, 4},
        {"mcphase", 2, 6}, {"mcrx", 2, 6},   {"MCRY", 2, 6},   {"mcrz", 2, 6},   {"mcx", 2, 7},
        {"c3x", 4, 4},     {"c4x", 5, 5},    {"Rc3x", 4, 4},   {"blk", 1, 6},    {"\xc3\x9cnic", 1, 6},
        {"bad\xfe", 1, 4}, {"pauli", 1, 6},  {"gms", 0, 0},
    };
    const BlockShape& shape = shapes[Uniform(0, std::size(shapes) - 1)];
    const size_t available = static_cast<size_t>(circuit.total_qubits);
    if (shape.min_qubits > available) {
      block.label = "blk";
      block.qubits = DistinctQubits(circuit, 1);
      return;
    }
    // The count lies between the shape's minimum and the smaller of its maximum and the circuit's
    // qubits: for mcx on a 4-qubit circuit that is 2 to 4, and gms always gets 0 qubits.
    const size_t count = Uniform(shape.min_qubits, std::min(shape.max_qubits, available));
    block.label = shape.label;
    block.qubits = DistinctQubits(circuit, count);
    // A pauli block gets one letter from IXYZ per qubit and no control count. Any other block with
    // qubits gets from 0 up to all of its qubits as controls, while gms, with no qubits, gets
    // neither.
    if (std::string(shape.label) == "pauli") {
      for (size_t i = 0; i < count; ++i) block.pauli_letters.push_back(std::string(1, "IXYZ"[Uniform(0, 3)]));
    } else if (!block.qubits.empty()) {
      block.control_count = Uniform(0, static_cast<int>(count));
    }
    AddParameters(block, Chance(0.5));
  }

  // Skips kinds needing more qubits than the circuit has, and measurement when there are no bits,
  // because its bit index is drawn from 0 to num_clbits - 1.
  void AddInstruction(QuantumCircuit& circuit) {
    const KindShape& kind = Kinds()[Uniform(0, Kinds().size() - 1)];
    if (kind.qubits > static_cast<size_t>(circuit.total_qubits)) return;
    if (kind.opcode == GateMeasure && circuit.num_clbits == 0) return;
    auto instruction = std::make_shared<Instruction>();
    instruction->opcode = kind.opcode;
    if (kind.opcode == GateComposite) {
      MakeBlock(circuit, *instruction);
    } else {
      instruction->qubits = DistinctQubits(circuit, kind.qubits);
      // Only the name-taking kinds and the valued kinds listed here get parameters; every other
      // kind is drawn with none.
      const bool takes_angles = kind.named || kind.opcode == GateDelay || kind.opcode == GateU ||
                                kind.opcode == GateRx || kind.opcode == GateCp || kind.opcode == GateRxx ||
                                kind.opcode == GateRzz || kind.opcode == GateCu3;
      if (takes_angles) AddParameters(*instruction, kind.named);
      if (kind.opcode == GateMeasure) instruction->clbits = {Uniform(0, static_cast<int>(circuit.num_clbits) - 1)};
      // Half the unitaries carry the single letter U, and none is given a matrix here.
      if (kind.opcode == GateUnitary && Chance(0.5)) instruction->pauli_letters = {"U"};
    }
    // One instruction in five gets a condition when bits exist. Its value is all ones one time in
    // ten, the widest value, and 0 to 9 otherwise. The condition names either a whole classical
    // register, copying its name, start and size, or a single bit.
    if (circuit.num_clbits > 0 && Chance(0.2)) {
      ClassicalCondition& condition = instruction->condition;
      condition.is_set = true;
      condition.value = Chance(0.1) ? ~uint64_t{0} : static_cast<uint64_t>(Uniform(0, 9));
      if (Chance(0.5)) {
        condition.kind = ConditionOnRegister;
        const ClassicalRegister& reg = *circuit.classical_registers[Uniform(0, circuit.classical_registers.size() - 1)];
        condition.classical_register = {reg.name, reg.start, reg.size};
      } else {
        condition.kind = ConditionOnClbit;
        condition.clbit = Uniform(0, static_cast<int>(circuit.num_clbits) - 1);
      }
    }
    circuit.instruction_list.push_back(instruction);
  }

  // Every draw advances this one generator, so reproducing a failing circuit needs the same seed
  // and the same sequence of calls.
  std::mt19937 random_;
};

TEST(RandomCircuitDrawing, EveryKindDrawsAtAnyFold) {
  RandomCircuits circuits(20240607);
  for (int n = 0; n < 1000; ++n) {
    auto circuit = circuits.Next();
    const int32_t fold = circuits.Fold();
    const bool plot_barriers = circuits.Chance(0.8);
    SCOPED_TRACE("circuit " + std::to_string(n) + ", fold " + std::to_string(fold));
    std::unique_ptr<CircuitDrawing> drawing;
    // ASSERT stops this test at the first failing circuit, so no later circuit is drawn after a
    // failure.
    ASSERT_NO_THROW(drawing = std::make_unique<CircuitDrawing>(*circuit, true, plot_barriers, fold));
    const std::vector<CellText> lines = drawing->OutputLines();
    // Lines come segment by segment, each segment holding rowCount lines, so segment s starts at
    // line s * rowCount.
    ASSERT_EQ(lines.size(), drawing->rowCount * drawing->foldColumns.size());
    for (size_t segment = 0; segment < drawing->foldColumns.size(); ++segment) {
      const size_t first = segment * drawing->rowCount;
      // Row 0 of each segment sets the length its other rows must match.
      for (size_t row = 1; row < drawing->rowCount; ++row) {
        ASSERT_EQ(lines[first + row].size(), lines[first].size()) << "segment " << segment << " row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace zentrix
