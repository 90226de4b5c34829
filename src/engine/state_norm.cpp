/*
 * Computes the chain's squared norm by contracting it with its own conjugate from left to right,
 * one environment matrix per site, always in double precision.
 */
#include "engine/state_norm.hpp"

#include <Eigen/Core>
#include <cmath>
#include <complex>
#include <utility>

namespace zentrix {

// psi = A0[s0] L0 A1[s1] L1 ...: the environment of the sites to the left, carried site by site.
template <class T>
double StateSquaredNorm(const MpsState<T>& state) {
  // An empty chain returns 1 without contracting anything.
  if (state.tensors.empty()) return 1.0;
  Eigen::MatrixXcd environment = Eigen::MatrixXcd::Ones(1, 1);
  for (size_t p = 0; p < state.tensors.size(); ++p) {
    Eigen::MatrixXcd next;
    for (const auto& component : state.tensors[p].components) {
      Eigen::MatrixXcd weighted = component.template cast<std::complex<double>>();
      // A bond is multiplied in only when its length matches the component's column count, so a
      // site with no bond after it is used as it stands.
      if (p < state.bonds.size() && static_cast<Eigen::Index>(state.bonds[p].size()) == weighted.cols()) {
        weighted = weighted * BondVector(state.bonds[p]).template cast<double>().asDiagonal();
      }
      // Each component adds A^H E A, so the new environment sums over every value of that site's
      // qubit.
      const Eigen::MatrixXcd term = weighted.adjoint() * environment * weighted;
      next = next.size() == 0 ? term : Eigen::MatrixXcd(next + term);
    }
    environment = std::move(next);
  }
  // The trace closes the chain on its right end.
  return std::abs(environment.trace().real());
}

template double StateSquaredNorm<float>(const MpsState<float>&);
template double StateSquaredNorm<double>(const MpsState<double>&);

}  // namespace zentrix
