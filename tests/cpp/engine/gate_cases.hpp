#pragma once
// The gate kinds both engines accept and what each does, for tests that drive
// an engine and the dense reference side by side.
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "dense_reference.hpp"
#include "engine/engine_class.hpp"
#include "engine_test_support.hpp"

namespace zentrix::testing {

inline const std::complex<double> kI(0, 1);

// Every two-qubit kind the engines accept.
inline const Gates kAcceptedTwoQubitKinds[] = {GateI,   GateId,  GateCx,  GateCz,        GateSwap,  GateCu1, GateCy,
                                               GateCh,  GateCp,  GateCrx, GateCry,       GateCrz,   GateCs,  GateCsdg,
                                               GateCsx, GateCu,  GateDcx, GateEcr,       GateIswap, GateRxx, GateRyy,
                                               GateRzx, GateRzz, GateCu3, GateUnnamed52, GateCt};

// What the engine is given for a kind, and what the gate does.
struct TwoQubitCase {
  Eigen::Matrix4cd given;
  Eigen::Matrix4cd effect;
};

inline TwoQubitCase MakeTwoQubitCase(Gates kind, std::mt19937_64& rng) {
  using Matrix4 = Eigen::Matrix4cd;
  const Matrix4 junk = RandomUnitary<4>(rng);  // must not be read for the fixed kinds
  Matrix4 effect = Matrix4::Identity();
  switch (kind) {
    case GateI:
    case GateId:
      return {junk, effect};
    case GateCx:  // the first qubit (low bit) controls
      effect << 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0;
      return {junk, effect};
    case GateCz:
      effect(3, 3) = -1;
      return {junk, effect};
    case GateSwap:
      effect << 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1;
      return {junk, effect};
    case GateCu1: {  // the angle sits in the real part of entry (3, 3)
      Matrix4 given = junk;
      given(3, 3) = 0.5;
      effect(3, 3) = std::exp(kI * 0.5);
      return {given, effect};
    }
    default: {
      const Matrix4 gate = RandomUnitary<4>(rng);
      return {gate, gate};
    }
  }
}

// The fixed one-qubit operations and the gates they stand for.
struct FixedOneQubitGate {
  const char* name;
  void (EngineClass::*apply)(size_t);
  Eigen::Matrix2cd effect;
};

inline std::vector<FixedOneQubitGate> FixedOneQubitGates() {
  using Matrix2 = Eigen::Matrix2cd;
  const double s = 1 / std::numbers::sqrt2;
  Matrix2 x, t, sg, tdg, sdg, h;
  x << 0, 1, 1, 0;
  t << 1, 0, 0, std::exp(kI * std::numbers::pi / 4.0);
  sg << 1, 0, 0, kI;
  tdg << 1, 0, 0, std::exp(-kI * std::numbers::pi / 4.0);
  sdg << 1, 0, 0, -kI;
  h << s, s, s, -s;
  using E = EngineClass;
  return {{"I", &E::ApplyIdentity, Matrix2::Identity()},
          {"X", &E::ApplyX, x},
          {"T", &E::ApplyT, t},
          {"S", &E::ApplyS, sg},
          {"Tdg", &E::ApplyTdg, tdg},
          {"Sdg", &E::ApplySdg, sdg},
          {"H", &E::ApplyH, h}};
}

// Entangles every neighbouring pair so that later gates act on a general state.
template <template <class> class Engine, class T>
void Scramble(Engine<T>& engine, DenseState& dense, std::mt19937_64& rng, int layers) {
  for (int layer = 0; layer < layers; ++layer) {
    for (size_t q = layer % 2; q + 1 < dense.qubits(); q += 2) {
      const Eigen::Matrix4cd gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(engine, gate, GateCu, q, q + 1);
      dense.Apply(gate, q, q + 1);
    }
  }
}

}  // namespace zentrix::testing
