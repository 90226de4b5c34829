#include "backend/block_unitary.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "circuit/circuit_unitary.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

constexpr uint8_t kNotInBlock = 255;

uint8_t BlockIndex(const Instruction& block, int64_t qubit) {
  for (size_t j = 0; j < block.qubits.size(); ++j) {
    if (block.qubits[j] == qubit) return static_cast<uint8_t>(j);
  }
  return kNotInBlock;
}

// How the executor applies one gate of a body: on which of the block's qubits, and whether
// it reads the gate's own matrix (in the run's precision) or applies the kind by a kernel,
// whose matrix is the row's. false for a gate it does not apply that way.
struct GateShape {
  uint8_t first = 0;
  uint8_t second = 0;
  uint8_t qubit_count = 0;
  bool reads_own_matrix = false;
};

bool ShapeOf(const Instruction& block, const Instruction& gate, bool inDouble, GateShape& shape) {
  if (gate.IsComposite() || gate.condition.is_set || !gate.clbits.empty() || !gate.param_names.empty()) return false;
  const GateKind& row = GateKindOf(gate.opcode);
  // Measurements, resets, barriers, delays and user matrices have no row matrix.
  if (row.matrix.form != MatrixForm::Constant && row.matrix.form != MatrixForm::Angles) return false;
  const size_t count = gate.qubits.size();
  if (count < 1 || count > 2) return false;
  shape.qubit_count = static_cast<uint8_t>(count);
  shape.first = BlockIndex(block, gate.qubits[0]);
  shape.second = count == 2 ? BlockIndex(block, gate.qubits[1]) : 0;
  if (shape.first == kNotInBlock || shape.second == kNotInBlock || (count == 2 && shape.first == shape.second)) {
    return false;
  }
  if (count == 1) {
    const OneQubitKernel kernel = row.kernel;
    shape.reads_own_matrix = kernel == OneQubitKernel::None || kernel == OneQubitKernel::Unset;
  } else {
    const PairKernel kernel = row.pair;
    // A phase kept in one entry is not its matrix.
    if (kernel == PairKernel::Refused || kernel == PairKernel::Unset || kernel == PairKernel::PhaseFromEntry) {
      return false;
    }
    shape.reads_own_matrix = kernel == PairKernel::Matrix;
  }
  if (!shape.reads_own_matrix) return row.matrix.form == MatrixForm::Constant;
  const Eigen::Index dimension = Eigen::Index{1} << count;
  const Eigen::Index rows = inDouble ? gate.matrix.rows() : gate.matrix_float.rows();
  const Eigen::Index cols = inDouble ? gate.matrix.cols() : gate.matrix_float.cols();
  return rows == dimension && cols == dimension;
}

bool SameOwnMatrix(const ComplexMatrixDouble& kept, const Instruction& gate, bool inDouble) {
  if (inDouble) return kept == gate.matrix;
  return kept == gate.matrix_float.cast<std::complex<double>>();
}

}  // namespace

const ComplexMatrixDouble* BlockUnitaryCache::FindDouble(const Instruction& block) {
  const Entry* entry = Find(block, true);
  return entry ? &entry->unitary : nullptr;
}

const ComplexMatrixFloat* BlockUnitaryCache::FindFloat(const Instruction& block) {
  const Entry* entry = Find(block, false);
  return entry ? &entry->unitary_float : nullptr;
}

bool BlockUnitaryCache::Matches(const Entry& entry, const Instruction& block, bool inDouble) const {
  if (entry.double_precision != inDouble || entry.block_qubits != block.qubits.size() ||
      entry.steps.size() != block.nested.size()) {
    return false;
  }
  auto step = entry.steps.begin();
  for (const InstructionPtr& gate : block.nested) {
    GateShape shape;
    if (gate->opcode != step->opcode || !ShapeOf(block, *gate, inDouble, shape) || shape.first != step->first ||
        shape.second != step->second || shape.qubit_count != step->qubit_count) {
      return false;
    }
    if (shape.reads_own_matrix && !SameOwnMatrix(step->matrix, *gate, inDouble)) return false;
    ++step;
  }
  return true;
}

const BlockUnitaryCache::Entry* BlockUnitaryCache::Find(const Instruction& block, bool inDouble) {
  const size_t qubits = block.qubits.size();
  if (!block.IsComposite() || qubits < 2 || qubits > 3 || !block.param_names.empty() || block.nested.PendingWalk() ||
      block.nested.empty()) {
    return nullptr;
  }
  for (size_t a = 0; a < qubits; ++a) {
    for (size_t b = a + 1; b < qubits; ++b) {
      if (block.qubits[a] == block.qubits[b]) return nullptr;
    }
  }
  for (const Entry& entry : entries_) {
    if (Matches(entry, block, inDouble)) return &entry;
  }

  Entry made;
  made.double_precision = inDouble;
  made.block_qubits = qubits;
  made.steps.reserve(block.nested.size());
  for (const InstructionPtr& gate : block.nested) {
    GateShape shape;
    if (!ShapeOf(block, *gate, inDouble, shape)) return nullptr;
    Step step{gate->opcode, shape.first, shape.second, shape.qubit_count, {}};
    if (!shape.reads_own_matrix) {
      step.matrix = BuildGateMatrix<double>(GateKindOf(gate->opcode), gate->params);
    } else if (inDouble) {
      step.matrix = gate->matrix;
    } else {
      step.matrix = gate->matrix_float.cast<std::complex<double>>();
    }
    made.steps.push_back(std::move(step));
  }
  const auto dimension = static_cast<Eigen::Index>(size_t{1} << qubits);
  made.unitary = ComplexMatrixDouble::Identity(dimension, dimension);
  for (const Step& step : made.steps) {
    // Bit `first` of a basis index is the gate's first qubit, as in a gate matrix.
    const std::array<int64_t, 2> positions{step.first, step.second};
    ApplyGateToUnitary(step.matrix, std::span(positions).first(step.qubit_count), made.unitary);
  }
  made.unitary_float = made.unitary.cast<std::complex<float>>();

  if (made.steps.size() > kMaxKeptSteps) {
    unkept_ = std::move(made);
    return &unkept_;
  }
  if (entries_.size() < kMaxKeptBlocks) {
    entries_.push_back(std::move(made));
    return &entries_.back();
  }
  Entry& replaced = entries_[next_replaced_];
  next_replaced_ = (next_replaced_ + 1) % kMaxKeptBlocks;
  replaced = std::move(made);
  return &replaced;
}

}  // namespace zentrix
