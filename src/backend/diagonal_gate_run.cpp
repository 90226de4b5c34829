/*
 * Decides which gates may join a run of commuting diagonal two-qubit gates and chooses the order
 * such a run is applied in. A gate qualifies by its matrix in the run's own precision, a run is
 * held to a fan around one shared qubit, and ApplyNearestFirst repeatedly takes the remaining gate
 * whose qubits are closest, asking the caller for distances anew each time.
 */
#include "backend/diagonal_gate_run.hpp"

#include <algorithm>
#include <vector>

namespace zentrix {

namespace {

template <class Matrix>
bool IsDiagonal4x4(const Matrix& matrix) {
  // Any matrix that is not 4x4, an empty one included, is rejected before entries are read.
  if (matrix.rows() != 4 || matrix.cols() != 4) return false;
  for (Eigen::Index r = 0; r < 4; ++r) {
    for (Eigen::Index c = 0; c < 4; ++c) {
      // The comparison with zero is exact, so even a tiny off-diagonal entry rejects the gate.
      if (r != c && matrix(r, c) != typename Matrix::Scalar(0)) return false;
    }
  }
  return true;
}

}  // namespace

bool IsDiagonalTwoQubitGate(const Instruction& instruction, bool doublePrecision) {
  // Conditioned gates and composite blocks never qualify, whatever their matrix fields hold.
  if (instruction.condition.is_set || instruction.IsComposite() || instruction.qubits.size() != 2) return false;
  return doublePrecision ? IsDiagonal4x4(instruction.matrix) : IsDiagonal4x4(instruction.matrix_float);
}

bool SharesAQubitWithAll(const Instruction& gate, const std::vector<Instruction*>& fan) {
  for (const int64_t qubit : gate.qubits) {
    const bool inEvery = std::all_of(fan.begin(), fan.end(), [qubit](const Instruction* other) {
      return std::find(other->qubits.begin(), other->qubits.end(), qubit) != other->qubits.end();
    });
    if (inEvery) return true;
  }
  return false;
}

void ApplyNearestFirst(size_t count, const std::function<size_t(size_t)>& distance,
                       const std::function<void(size_t)>& apply) {
  std::vector<size_t> left(count);
  for (size_t i = 0; i < count; ++i) left[i] = i;
  while (!left.empty()) {
    size_t best = 0;
    size_t bestDistance = distance(left[0]);
    // The scan stops once the best distance is 1 or less, and the strict comparison keeps ties on
    // the earlier gate: distances {3, 2, 2} pick the second gate.
    for (size_t k = 1; k < left.size() && bestDistance > 1; ++k) {
      const size_t d = distance(left[k]);
      if (d < bestDistance) {
        best = k;
        bestDistance = d;
      }
    }
    const size_t gate = left[best];
    // Erasing keeps the remaining gates in circuit order, so later ties still go to the earlier
    // gate.
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    apply(gate);
  }
}

}  // namespace zentrix
