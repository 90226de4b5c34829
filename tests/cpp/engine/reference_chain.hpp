#pragma once
// A chain of sites and bond values split with Eigen's Jacobi decomposition, the
// independent reference for the weight a run's cuts discard. Each neighbour gate's
// pair is split, the values whose square is above 1e-8 kept, at most the cap of
// them, and renormalised; a split drops the share of its pair's weight it cuts and
// keeps 1 - share of what the splits before it kept.
#include <Eigen/Core>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "reference_svd.hpp"

namespace zentrix::testing {

class ReferenceChain {
 public:
  ReferenceChain(size_t qubits, size_t cap) : cap_(cap), sites_(qubits), bonds_(qubits + 1, Eigen::VectorXd::Ones(1)) {
    for (auto& site : sites_) site = {Eigen::MatrixXcd::Ones(1, 1), Eigen::MatrixXcd::Zero(1, 1)};
  }

  // Basis states of the gate are 2*b2 + b1, b1 the value of qubit low; high is low + 1.
  void Apply(const Eigen::Matrix4cd& gate, size_t low) {
    const Eigen::VectorXd& left = bonds_[low];
    const Eigen::VectorXd& right = bonds_[low + 2];
    const auto rows = left.size();
    const auto cols = right.size();
    // theta[b1][b2] = L(low) A(low)[b1] L(low + 1) A(high)[b2] L(high + 1), changed by the gate.
    std::array<std::array<Eigen::MatrixXcd, 2>, 2> theta;
    for (int b1 = 0; b1 < 2; ++b1)
      for (int b2 = 0; b2 < 2; ++b2)
        theta[b1][b2] = left.asDiagonal() * sites_[low][b1] * bonds_[low + 1].asDiagonal() * sites_[low + 1][b2] *
                        right.asDiagonal();
    Eigen::MatrixXcd stacked = Eigen::MatrixXcd::Zero(2 * rows, 2 * cols);
    for (int out = 0; out < 4; ++out)
      for (int in = 0; in < 4; ++in)
        stacked.block((out & 1) * rows, (out >> 1) * cols, rows, cols) += gate(out, in) * theta[in & 1][in >> 1];

    const ThinSvd<double> split = EigenJacobiThinSvd(ComplexMatrix<double>(stacked));
    const Eigen::VectorXd squares = split.values.array().square();
    const auto passing = static_cast<size_t>((squares.array() > 1e-8).count());
    const auto count = static_cast<Eigen::Index>(std::max<size_t>(1, std::min(passing, cap_)));
    kept_ *= 1 - squares.tail(squares.size() - count).sum() / squares.sum();

    const Eigen::VectorXd inverseLeft = left.cwiseInverse();
    const Eigen::VectorXd inverseRight = right.cwiseInverse();
    for (int b = 0; b < 2; ++b) {
      sites_[low][b] = inverseLeft.asDiagonal() * split.u.block(b * rows, 0, rows, count);
      sites_[low + 1][b] = split.v.block(b * cols, 0, cols, count).adjoint() * inverseRight.asDiagonal();
    }
    bonds_[low + 1] = split.values.head(count).normalized();
  }

  double DiscardedWeight() const { return 1 - kept_; }

 private:
  size_t cap_;
  std::vector<std::array<Eigen::MatrixXcd, 2>> sites_;  // site q's matrices for its values 0 and 1
  std::vector<Eigen::VectorXd> bonds_;                  // bonds_[q] sits left of site q
  double kept_ = 1;
};

}  // namespace zentrix::testing
