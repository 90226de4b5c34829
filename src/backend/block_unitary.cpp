#include "backend/block_unitary.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <complex>
#include <iterator>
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

template <class Matrix>
bool SameEntries(const Matrix& kept, const Matrix& given) {
  return kept.rows() == given.rows() && kept.cols() == given.cols() &&
         std::equal(kept.data(), kept.data() + kept.size(), given.data());
}

bool Within(const Instruction& block, const Instruction& inner) {
  return std::all_of(inner.qubits.begin(), inner.qubits.end(),
                     [&](int64_t qubit) { return BlockIndex(block, qubit) != kNotInBlock; });
}

// A block within the first block's qubits whose body a run can take in. A body still kept
// as its description has a one-step path of its own, and reading it would make its gates.
bool BodyCanJoin(const Instruction& block, const Instruction& inner) {
  return inner.IsComposite() && inner.param_names.empty() && inner.clbits.empty() && !inner.nested.PendingWalk() &&
         Within(block, inner);
}

// Calls take(gate, shape) for each gate `instruction` applies (itself, or a block's body)
// while each is one the run's matrix can hold; false at the first that is not.
template <class Take>
bool EachGate(const Instruction& block, const Instruction& instruction, bool inDouble, Take&& take) {
  if (!instruction.IsComposite()) {
    GateShape shape;
    if (!ShapeOf(block, instruction, inDouble, shape)) return false;
    take(instruction, shape);
    return true;
  }
  if (!BodyCanJoin(block, instruction)) return false;
  for (const InstructionPtr& gate : instruction.nested) {
    GateShape shape;
    if (!ShapeOf(block, *gate, inDouble, shape)) return false;
    take(*gate, shape);
  }
  return true;
}

bool Absorbable(const Instruction& block, const Instruction& next, bool inDouble) {
  return !next.condition.is_set && EachGate(block, next, inDouble, [](const Instruction&, const GateShape&) {});
}

bool DistinctQubits(const Instruction& block) {
  const auto& q = block.qubits;
  for (size_t a = 0; a < q.size(); ++a) {
    for (size_t b = a + 1; b < q.size(); ++b) {
      if (q[a] == q[b]) return false;
    }
  }
  return true;
}

}  // namespace

bool BlockUnitaryCache::Matches(const Entry& entry, InstructionList::const_iterator at,
                                InstructionList::const_iterator end, int64_t limit, bool inDouble) const {
  if (entry.double_precision != inDouble || entry.block_qubits != (*at)->qubits.size() ||
      static_cast<int64_t>(entry.pieces.size()) > limit) {
    return false;
  }
  const Instruction& block = **at;
  auto step = entry.steps.begin();
  // What ShapeOf checks, for a gate of the kind the step was made from (whose row was
  // checked then); the kind first, as it tells most runs apart.
  const auto matches = [&](const Instruction& gate) {
    const Step& kept = *step++;
    if (gate.opcode != kept.opcode || gate.qubits.size() != kept.qubit_count ||
        gate.qubits[0] != block.qubits[kept.first] ||
        (kept.qubit_count == 2 && gate.qubits[1] != block.qubits[kept.second]) || gate.condition.is_set ||
        !gate.clbits.empty() || !gate.param_names.empty()) {
      return false;
    }
    if (!kept.reads_own_matrix) return true;
    return inDouble ? SameEntries(kept.matrix, gate.matrix) : SameEntries(kept.own_float, gate.matrix_float);
  };
  for (size_t k = 0; k < entry.pieces.size(); ++k, ++at) {
    if (at == end) return false;
    const Instruction& instruction = **at;
    // The first block runs because its condition held; the others must have none.
    if (k > 0 && instruction.condition.is_set) return false;
    if (!entry.pieces[k].block) {
      if (!matches(instruction)) return false;
      continue;
    }
    // The phase is compared bit for bit, as the gates' own matrices are.
    if (!BodyCanJoin(block, instruction) || instruction.nested.size() != entry.pieces[k].steps ||
        std::bit_cast<uint64_t>(instruction.global_phase) != std::bit_cast<uint64_t>(entry.pieces[k].global_phase)) {
      return false;
    }
    for (const InstructionPtr& gate : instruction.nested) {
      if (!matches(*gate)) return false;
    }
  }
  // The run ends where the kept one ended: a longer one is a run of its own.
  return static_cast<int64_t>(entry.pieces.size()) == limit || at == end || !Absorbable(block, **at, inDouble);
}

BlockUnitaryCache::Run BlockUnitaryCache::Find(InstructionList::const_iterator at, InstructionList::const_iterator end,
                                               int64_t limit, bool inDouble) {
  const Instruction& block = **at;
  const size_t qubits = block.qubits.size();
  if (!block.IsComposite() || qubits < 2 || qubits > 3 || !block.param_names.empty() || block.nested.PendingWalk() ||
      block.nested.empty() || !DistinctQubits(block) || limit < 1) {
    return {};
  }
  const auto found = [](const Entry& entry) {
    return Run{&entry.unitary, &entry.unitary_float, static_cast<int64_t>(entry.pieces.size())};
  };
  for (const Entry& entry : entries_) {
    if (Matches(entry, at, end, limit, inDouble)) return found(entry);
  }

  Entry made;
  made.double_precision = inDouble;
  made.block_qubits = qubits;
  const auto take = [&](const Instruction& gate, const GateShape& shape) {
    Step step{gate.opcode, shape.first, shape.second, shape.qubit_count, shape.reads_own_matrix, {}, {}};
    if (!shape.reads_own_matrix) {
      step.matrix = BuildGateMatrix<double>(GateKindOf(gate.opcode), gate.params);
    } else if (inDouble) {
      step.matrix = gate.matrix;
    } else {
      step.own_float = gate.matrix_float;
      step.matrix = step.own_float.cast<std::complex<double>>();
    }
    made.steps.push_back(std::move(step));
  };
  // The block itself ran only if its condition held.
  if (!EachGate(block, block, inDouble, take)) return {};
  made.pieces.push_back({true, static_cast<uint32_t>(made.steps.size()), block.global_phase});
  for (auto next = std::next(at); next != end && static_cast<int64_t>(made.pieces.size()) < limit; ++next) {
    const size_t before = made.steps.size();
    if ((*next)->condition.is_set || !EachGate(block, **next, inDouble, take)) {
      made.steps.resize(before);
      break;
    }
    const bool composite = (*next)->IsComposite();
    made.pieces.push_back(
        {composite, static_cast<uint32_t>(made.steps.size() - before), composite ? (*next)->global_phase : 0.0});
  }

  const auto dimension = static_cast<Eigen::Index>(size_t{1} << qubits);
  made.unitary = ComplexMatrixDouble::Identity(dimension, dimension);
  for (const Step& step : made.steps) {
    // Bit `first` of a basis index is the gate's first qubit, as in a gate matrix.
    const std::array<int64_t, 2> positions{step.first, step.second};
    ApplyGateToUnitary(step.matrix, std::span(positions).first(step.qubit_count), made.unitary);
  }
  // Each block's global phase is a scalar on the run's matrix, applied once.
  double phase = 0.0;
  for (const Piece& piece : made.pieces) phase += piece.global_phase;
  if (phase != 0.0) made.unitary *= std::polar(1.0, phase);
  made.unitary_float = made.unitary.cast<std::complex<float>>();
  return found(Keep(std::move(made)));
}

BlockUnitaryCache::Entry& BlockUnitaryCache::Keep(Entry made) {
  if (made.steps.size() > kMaxKeptSteps) {
    unkept_ = std::move(made);
    return unkept_;
  }
  if (entries_.size() < kMaxKeptBlocks) {
    entries_.push_back(std::move(made));
    return entries_.back();
  }
  Entry& replaced = entries_[next_replaced_];
  next_replaced_ = (next_replaced_ + 1) % kMaxKeptBlocks;
  replaced = std::move(made);
  return replaced;
}

}  // namespace zentrix
