#pragma once
// The engine tests that hold for both engines run as typed tests over
// BothEngines: the CPU engine and the GPU engine on the host stand-in, each in
// both precisions.
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "cu_engine_test_support.hpp"
#include "engine_test_support.hpp"

namespace zentrix::testing {

// What the tests need of an engine beyond the engine interface: its making, its
// tolerance against the dense reference, and the views of its chain that the two
// engines name differently.
template <class E>
struct Chain;

template <class T>
struct Chain<CpuCoreEngine<T>> {
  using Real = T;
  template <class Other>
  using Like = CpuCoreEngine<Other>;
  static constexpr bool kOnDevice = false;
  static constexpr double kTolerance = kStateTolerance<T>;
  static RunSettings Settings() { return EngineRunSettings(); }
  static auto Make(size_t n, size_t cap = 64, const RunSettings& settings = Settings()) {
    return MakeEngine<T>(n, cap, settings);
  }
  static std::vector<size_t> Sequence(const CpuCoreEngine<T>& engine) { return engine.State().QubitSequenceVector; }
  static bool CutFlag(const CpuCoreEngine<T>& engine) { return engine.State().canonical_form_lost; }
  static MpsState<T> Stage(const CpuCoreEngine<T>& engine) { return engine.State(); }
  static void Install(CpuCoreEngine<T>& engine, const MpsState<T>& state) { engine.InstallState(state); }
  static double SiteWeight(CpuCoreEngine<T>& engine, size_t p, size_t v) { return engine.GetSiteProbabilityWeight(p, v); }
  static void Settle(CpuCoreEngine<T>& engine) { engine.SettleQubitOrder(); }
  static std::vector<std::complex<T>> Values(const CpuCoreEngine<T>& engine) {
    std::vector<std::complex<T>> values;
    for (const auto& tensor : engine.State().tensors) {
      for (const auto& component : tensor.components) values.insert(values.end(), component.data(), component.data() + component.size());
    }
    return values;
  }
};

template <class T>
struct Chain<CuCoreEngine<T>> {
  using Real = T;
  template <class Other>
  using Like = CuCoreEngine<Other>;
  static constexpr bool kOnDevice = true;
  static constexpr double kTolerance = kCuStateTolerance<T>;
  static RunSettings Settings() { return CuEngineRunSettings(); }
  static auto Make(size_t n, size_t cap = 64, const RunSettings& settings = Settings()) {
    return MakeCuEngine<T>(n, cap, settings);
  }
  static std::vector<size_t> Sequence(const CuCoreEngine<T>& engine) { return engine.GetQubitSequenceVector(); }
  static bool CutFlag(const CuCoreEngine<T>& engine) { return engine.CanonicalFormLost(); }
  static MpsState<T> Stage(const CuCoreEngine<T>& engine) { return engine.StageToHost(); }
  static void Install(CuCoreEngine<T>& engine, const MpsState<T>& state) { engine.InstallHostState(MpsState<T>(state)); }
  static double SiteWeight(CuCoreEngine<T>& engine, size_t p, size_t v) { return engine.SiteProbability(p, v); }
  static void Settle(CuCoreEngine<T>& engine) { engine.RestoreQubitOrder(); }
  static std::vector<std::complex<T>> Values(const CuCoreEngine<T>& engine) {
    std::vector<std::complex<T>> values;
    for (const auto& site : engine.GetSites()) {
      for (const auto& slice : site->Slices) {
        std::vector<std::complex<T>> host(slice->GetRows() * slice->GetCols());
        EXPECT_TRUE(leaf::Memcpy(host.data(), slice->GetData(), host.size() * sizeof(std::complex<T>),
                                 CopyKind::DeviceToHost)
                        .Ok());
        values.insert(values.end(), host.begin(), host.end());
      }
    }
    return values;
  }
};

// A random entangled state of n qubits (brickwork of neighbouring gates, qubit order
// kept), in the engine and in the reference.
template <class Engine>
std::pair<std::unique_ptr<Engine>, DenseState> Entangled(size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  auto engine = Chain<Engine>::Make(n);
  DenseState dense(n);
  for (int layer = 0; layer < 4; ++layer) {
    for (size_t q = layer % 2; q + 1 < n; q += 2) {
      const auto gate = RandomUnitary<4>(rng);
      ApplyTwoQubit(*engine, gate, GateCu, q, q + 1);
      dense.Apply(gate, q, q + 1);
    }
  }
  return {std::move(engine), std::move(dense)};
}

// Same sites and bonds, bit for bit.
template <class T>
bool SameTensors(const MpsState<T>& a, const MpsState<T>& b) {
  if (a.tensors.size() != b.tensors.size()) return false;
  for (size_t p = 0; p < a.tensors.size(); ++p)
    if (a.tensors[p].components != b.tensors[p].components) return false;
  return a.bonds == b.bonds;
}

using BothEngines = ::testing::Types<CpuCoreEngine<float>, CpuCoreEngine<double>, CuCoreEngine<float>, CuCoreEngine<double>>;

}  // namespace zentrix::testing
