/*
 * Builds GPU engines of either precision and copies a GPU engine's matrix product state into a new
 * CPU engine of the same precision. CopyGpuStateToCpu picks the precision by dynamic_cast and
 * passes the engine to HandOver. HandOver reads every site's tensor slices, every bond's values,
 * both qubit maps and the discarded weight into an MpsState, then installs that state in a
 * CpuCoreEngine. It then carries over the shot's settings and the GPU engine's remap, guide
 * strings and shot counters. The GPU engine is only read from.
 */
#include "backend/gpu_engine_seam.hpp"

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

template <class T>
std::unique_ptr<EngineClass> HandOver(CuCoreEngine<T>& gpu, const RunSettings& settings,
                                      const ShotEngineSettings& shot) {
  // The whole state is gathered here first and moved into the CPU engine in one InstallState call.
  MpsState<T> state;
  for (size_t i = 0; i < gpu.GetSiteCount(); ++i) {
    QubitTensor<T> tensor(gpu.GetSiteMaxBondDimension(i), gpu.GetTensorThreadCountA(), gpu.GetTensorThreadCountB());
    for (size_t j = 0; j < gpu.GetSliceCount(i); ++j) {
      const size_t rows = gpu.GetSliceRows(i, j);
      const size_t cols = gpu.GetSliceCols(i, j);
      // Each slice is rows × cols, and the GPU read fills rows * cols elements of its storage; for
      // example, a 2×4 slice takes 8 complex values.
      ComplexMatrix<T> slice(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols));
      // The precision picks the typed GPU read at compile time, so each instantiation calls only
      // the function for its own element type.
      if constexpr (std::is_same_v<T, double>) {
        gpu.get_tensor_data_d(i, j, slice.data(), rows * cols);
      } else {
        gpu.get_tensor_data_f(i, j, slice.data(), rows * cols);
      }
      tensor.components.push_back(std::move(slice));
    }
    state.tensors.push_back(std::move(tensor));
  }
  // As many bonds as the GPU engine holds: n after a fresh start, n - 1 after an import.
  for (size_t i = 0; i < gpu.GetBondCount(); ++i) {
    BondValues<T> bond(gpu.GetBondSize(i));
    if constexpr (std::is_same_v<T, double>) {
      gpu.get_bond_data_d(i, bond.data(), bond.size());
    } else {
      gpu.get_bond_data_f(i, bond.data(), bond.size());
    }
    state.bonds.push_back(std::move(bond));
  }
  const size_t q = gpu.GetNumQubits();
  state.QubitIndexVector.resize(q);
  state.QubitSequenceVector.resize(q);
  gpu.CopyQubitIndexTo(state.QubitIndexVector.data(), q);
  gpu.CopyQubitSequenceTo(state.QubitSequenceVector.data(), q);
  // The shot's CPU engine goes on from what the GPU's splits have dropped so far.
  state.discarded_weight = gpu.GetDiscardedWeight();

  // Built with the GPU engine's qubit and clbit counts and a global phase of 0.0, then given the
  // copied state in place of its own.
  auto cpu = std::make_unique<CpuCoreEngine<T>>(q, gpu.GetNumClbits(), 0.0, settings);
  cpu->InstallState(std::move(state));
  // The shot goes on with the run's settings; InitializeState would rebuild |0...0>.
  cpu->SetRunSettings(shot.maxBondDimension, shot.run_flag, shot.async_run_flag);
  cpu->SetSequentialMeasureFlag(shot.sequentialMeasure);
  // The remap, guide strings and shot counters are copied over, so the CPU engine goes on with the
  // same pending layout and shot numbering.
  cpu->QubitRemapVector = gpu.QubitRemapVector;
  cpu->guideStrings = gpu.guideStrings;
  cpu->shotBase = gpu.shotBase;
  cpu->shotNumber = gpu.shotNumber;
  return cpu;
}

}  // namespace

std::unique_ptr<EngineClass> MakeGpuEngine(bool doublePrecision, size_t numQubits, size_t numClbits,
                                           double globalPhase, const RunSettings& settings) {
  if (doublePrecision) return std::make_unique<CuCoreEngine<double>>(numQubits, numClbits, globalPhase, settings);
  return std::make_unique<CuCoreEngine<float>>(numQubits, numClbits, globalPhase, settings);
}

std::unique_ptr<EngineClass> CopyGpuStateToCpu(EngineClass& gpuEngine, bool doublePrecision,
                                               const RunSettings& settings, const ShotEngineSettings& shot) {
  if (doublePrecision) {
    // If the cast for the requested precision fails, control falls through to the throw; an engine
    // of the other precision is never accepted.
    if (auto* gpu = dynamic_cast<CuCoreEngine<double>*>(&gpuEngine)) return HandOver(*gpu, settings, shot);
  } else if (auto* gpu = dynamic_cast<CuCoreEngine<float>*>(&gpuEngine)) {
    return HandOver(*gpu, settings, shot);
  }
  throw RunTimeError("Only a GPU engine of the run's precision can hand its state over to the CPU engine.");
}

}  // namespace zentrix
