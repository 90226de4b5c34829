#include "backend/shot_runner.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <complex>
#include <exception>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/core_engine.hpp"
#include "backend/measurement_batch.hpp"
#include "backend/result.hpp"
#include "backend/shot_storage.hpp"
#include "backend/shot_worker_count.hpp"
#include "circuit/circuit_copy.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/run_preparation.hpp"
#include "engine/backup_sampler.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/run_interruption.hpp"

namespace zentrix {

namespace {

constexpr uint64_t kSequentialShotLimit = 100;
constexpr const char* kShotsRunInFullWarning =
    "Every later shot of this run runs the whole circuit again: the state before its first measurement could not "
    "be kept for them (no memory for a copy of it).";
constexpr const char* kMeasuresFirstWarning =
    "Every later shot of this run runs the whole circuit again: its first instruction measures or resets a state "
    "the shots cannot share, and gates follow it.";
// A shot worker drawing its shots looks at the stop flag after each this many;
// a synchronous run drawing on its own thread looks for a request to stop as often.
constexpr uint64_t kDrawnShotsPerStopCheck = 4096;
// How often the run's thread, waiting for its shot workers, looks for a request to stop.
constexpr std::chrono::milliseconds kStopCheckInterval{20};

// Later shots of a run whose terminal measurements the engine can draw from
// its backup: each drawn shot has the outcome distribution of a shot that
// restores the backup and measures, and nothing else of such a shot is seen
// (no progress line, no amplitude, no program, no layout to apply).
struct ShotDrawer {
  BackupSampler& sampler;
  MeasurementBatch batch;

  // Whether the run's last shot can be drawn too: its measurements then leave a
  // basis state the engine puts in place without measuring qubit by qubit.
  bool CanDrawLast() { return sampler.CanMeasureFromBackup(batch.Qubits(), batch.Clbits()); }

  // Draws one shot and leaves the engine in the state its measurements would;
  // returns its bits. Failures read as in Draw.
  std::string DrawLast() {
    try {
      return sampler.MeasureFromBackup(batch.Qubits(), batch.Clbits());
    } catch (const InvalidStateError&) {
      throw;
    } catch (const std::exception&) {
      throw RunTimeError("Exception in Measurequbits\n");
    }
  }

  // Draws `shots` shots, each given to take as its bits; an engine failure
  // reads as the failure of the measurement it stands for.
  void Draw(uint64_t shots, const std::function<void(const std::string&)>& take) {
    std::exception_ptr takeFailure;
    auto keep = [&](const std::string& bits) {
      try {
        take(bits);
      } catch (...) {
        takeFailure = std::current_exception();
        throw;
      }
    };
    try {
      sampler.SampleFromBackup(batch.Qubits(), batch.Clbits(), shots, keep);
    } catch (const InvalidStateError&) {
      throw;
    } catch (const std::exception&) {
      // Failures of storing a shot pass on as they are.
      if (takeFailure) std::rethrow_exception(takeFailure);
      throw RunTimeError("Exception in Measurequbits\n");
    }
  }
};

// lastShotOnly: only the last shot is left, which is drawn only when every qubit is measured.
std::optional<ShotDrawer> DrawerFor(CoreEngine& holder, const QuantumCircuit& circuit, bool generateAmplitude,
                                    bool lastShotOnly = false) {
  const bool printing = !holder.Settings().quiet && !circuit.asynchronous_run;
  if (!holder.initialized || generateAmplitude || printing || circuit.qasm_program || !circuit.final_layout.empty()) {
    return std::nullopt;
  }
  auto* sampler = dynamic_cast<BackupSampler*>(&holder.Engine());
  if (sampler == nullptr) return std::nullopt;
  std::optional<MeasurementBatch> batch = TerminalMeasurementBatch(circuit);
  if (!batch || (lastShotOnly && batch->Qubits().size() != holder.Engine().GetNumQubits())) return std::nullopt;
  if (!sampler->CanSampleFromBackup(batch->Qubits(), batch->Clbits())) return std::nullopt;
  return ShotDrawer{*sampler, std::move(*batch)};
}

// What one worker hands back, in its shot order.
struct ShotData {
  std::vector<std::string> bits;
  std::vector<std::complex<double>> amplitudes;
};

// A worker's engine record and circuit copy belong to it from its start; the
// run's thread frees whatever is left once the worker is joined.
struct ShotWorker {
  std::shared_ptr<CoreEngine> holder;
  std::unique_ptr<QuantumCircuit> circuit;
  ShotRange range;
  // OpenMP team size of the worker's engine operations.
  int team_size = 1;
  std::promise<ShotData> promise;
  std::thread thread;
};

// Joins every started worker however the run's thread leaves.
class WorkerJoiner {
 public:
  explicit WorkerJoiner(std::vector<std::unique_ptr<ShotWorker>>& workers) : workers_(workers) {}
  ~WorkerJoiner() {
    for (auto& worker : workers_) {
      if (worker->thread.joinable()) worker->thread.join();
    }
  }

 private:
  std::vector<std::unique_ptr<ShotWorker>>& workers_;
};

void RunWorkerShots(ShotWorker& worker, bool generateAmplitude, const std::atomic<bool>& stop) {
  omp_set_num_threads(worker.team_size);
  try {
    ArmMemoryReserve();  // this thread's data for a failure path, while memory is at hand
    ShotData data;
    const uint64_t end = worker.range.first + worker.range.count;
    data.bits.reserve(worker.range.count);
    data.amplitudes.reserve(worker.range.count);
    std::optional<ShotDrawer> drawer = DrawerFor(*worker.holder, *worker.circuit, generateAmplitude);
    for (uint64_t shot = worker.range.first; shot < end;) {
      if (stop.load()) throw RunTimeError("Shot worker stopped.");
      if (drawer) {
        const uint64_t count = std::min(kDrawnShotsPerStopCheck, end - shot);
        drawer->Draw(count, [&](const std::string& bits) {
          data.bits.push_back(bits);
          data.amplitudes.emplace_back();
        });
        shot += count;
        worker.holder->Engine().shotNumber = shot - 1;
        continue;
      }
      worker.holder->Engine().shotNumber = shot;
      ShotOutcome outcome = worker.holder->RunCircuit(*worker.circuit, generateAmplitude, 0, 0);
      data.bits.push_back(std::move(outcome.bits));
      data.amplitudes.push_back(outcome.amplitude);
      ++shot;
    }
    worker.promise.set_value(std::move(data));
  } catch (...) {
    worker.promise.set_exception(std::current_exception());
  }
  worker.circuit.reset();
  worker.holder.reset();
}

// The terminal measurements of the circuit, with their conditions, as a
// circuit of its own that starts measuring at once.
std::unique_ptr<QuantumCircuit> TerminalMeasurementCircuit(const QuantumCircuit& circuit) {
  auto copy = CopyCircuitEmptyLike(circuit, "");
  const auto boundary = circuit.first_measure_index;
  const auto count = static_cast<int64_t>(circuit.instruction_list.size());
  if (boundary >= 0 && boundary < count) {
    int64_t index = 0;
    for (const InstructionPtr& instruction : circuit.instruction_list) {
      if (index++ >= boundary && instruction->opcode == GateMeasure) {
        copy->instruction_list.push_back(std::make_shared<Instruction>(*instruction));
      }
    }
    copy->first_measure_index = 0;
  }
  // Workers never print a progress line.
  copy->asynchronous_run = true;
  return copy;
}

std::unique_ptr<ShotWorker> PrepareWorker(CoreEngine& holder, const QuantumCircuit& circuit, ShotRange range,
                                          const RunSettings& workerSettings, const EngineMaker& makeWorkerEngine) {
  auto worker = std::make_unique<ShotWorker>();
  worker->range = range;
  const size_t qubits = static_cast<size_t>(circuit.num_qubits + circuit.num_ancillas);
  auto engine = makeWorkerEngine(holder.Kind(), qubits, static_cast<size_t>(circuit.num_clbits), circuit.global_phase,
                                 workerSettings);
  worker->holder = std::make_shared<CoreEngine>(std::move(engine), holder.Kind(), workerSettings);
  worker->holder->job = holder.job;
  worker->holder->result = holder.result;
  worker->holder->program_bits = holder.program_bits;
  EngineClass& workerEngine = worker->holder->Engine();
  if (holder.Engine().HasBackup()) {
    workerEngine.CopyStateFromEngine(holder.Engine());
    if (!workerEngine.HasBackup()) throw RunTimeError("A shot worker could not take over the state of the run.");
  }
  worker->holder->initialized = true;
  workerEngine.shotBase = range.first;
  const auto& guide = workerSettings.guide;
  if (range.first + range.count <= guide.size()) {
    const auto first = guide.begin() + static_cast<ptrdiff_t>(range.first);
    workerEngine.guideStrings.insert(workerEngine.guideStrings.end(), first,
                                     first + static_cast<ptrdiff_t>(range.count));
  }
  worker->circuit = TerminalMeasurementCircuit(circuit);
  return worker;
}

// Why a later shot runs the whole circuit again, or nullptr when it does not: the run
// measures after some gates, yet kept no backup to resume from; or it measures first
// and runs gates after that.
const char* WhyShotsRunInFull(CoreEngine& holder, const QuantumCircuit& circuit) {
  const auto count = static_cast<int64_t>(circuit.instruction_list.size());
  if (circuit.first_measure_index == 0 && !circuit.terminal_measurements && count > 0) return kMeasuresFirstWarning;
  const bool runsPrefix = circuit.first_measure_index > 0 && circuit.first_measure_index < count;
  return runsPrefix && !holder.Engine().HasBackup() ? kShotsRunInFullWarning : nullptr;
}

// Whether an instruction at the very start leaves the zero state as it is: a reset does,
// and so does a measurement no guide chooses, which reads 0 into a bit that holds 0.
bool KeepsZeroState(const Instruction& instruction, bool guided) {
  return instruction.opcode == GateReset || (instruction.opcode == GateMeasure && !guided);
}

// A run that starts from the zero state moves its boundary past the resets and
// measurements it begins with: the first shot runs them and the gates after them, and
// later shots resume from (or draw on) the state before the next measurement or reset.
// A restored state is no zero state: its first reset or measurement stays the boundary.
void MoveBoundaryPastZeroStateSteps(QuantumCircuit& circuit, const RunSettings& settings, uint64_t shots) {
  if (shots < 2 || circuit.restored_state || circuit.first_measure_index != 0) return;
  const bool guided = settings.guide_enabled || !settings.guide.empty();
  int64_t leading = 0;
  for (const InstructionPtr& instruction : circuit.instruction_list) {
    if (!KeepsZeroState(*instruction, guided)) break;
    ++leading;
  }
  if (leading > 0) FindTerminalMeasurements(circuit, leading);
}

void RunShotsInSequence(CoreEngine& holder, QuantumCircuit& circuit, uint64_t firstShot, uint64_t shots,
                        ShotStorage& storage) {
  bool drawerSought = false;
  for (uint64_t shot = firstShot; shot < shots; ++shot) {
    CheckRunInterruption();
    // Once the first shot has left its backup, the later shots may be drawn.
    // The engine ends the run in the measured state of its last shot, as a run
    // of full shots leaves it: the last is drawn too where the engine can put
    // that state in place, and runs in full otherwise.
    if (holder.initialized && !drawerSought) {
      drawerSought = true;
      if (std::optional<ShotDrawer> drawer = DrawerFor(holder, circuit, storage.NeedsAmplitude(), shot + 1 == shots)) {
        const bool drawLast = drawer->CanDrawLast();
        uint64_t drawn = 0;
        if (shot + 1 < shots) {
          drawer->Draw(shots - 1 - shot, [&](const std::string& bits) {
            storage.Store(bits, {});
            if (++drawn % kDrawnShotsPerStopCheck == 0) CheckRunInterruption();
          });
        }
        shot = shots - 1;
        if (drawLast) {
          CheckRunInterruption();
          holder.Engine().shotNumber = shot;
          storage.Store(drawer->DrawLast(), {});
          holder.peakMemoryBytes = std::max<uint64_t>(holder.peakMemoryBytes, holder.Engine().GetMemoryUsage());
          break;
        }
      }
    }
    if (shot == 1) {
      if (const char* reason = WhyShotsRunInFull(holder, circuit)) WarnUser(reason);
    }
    holder.Engine().shotNumber = shot;
    const ShotOutcome outcome = holder.RunCircuit(circuit, storage.NeedsAmplitude(), 0, 0);
    storage.Store(outcome.bits, outcome.amplitude);
  }
}

// The workers' outcomes stored in shot order (each worker's range follows the previous
// one's) as they come; the first failure, or a request to stop seen while waiting, goes
// to failure and stops the others.
void StoreWorkerShots(std::vector<std::future<ShotData>>& futures, ShotStorage& storage, std::atomic<bool>& stop,
                      std::exception_ptr& failure) {
  for (auto& future : futures) {
    try {
      while (!failure && future.wait_for(kStopCheckInterval) != std::future_status::ready) {
        try {
          CheckRunInterruption();
        } catch (...) {
          failure = std::current_exception();
          stop.store(true);
        }
      }
      ShotData data = future.get();
      if (failure) continue;
      for (size_t n = 0; n < data.bits.size(); ++n) storage.Store(data.bits[n], data.amplitudes.at(n));
    } catch (const std::exception& error) {
      if (failure) continue;
      std::cerr << error.what() << std::endl;
      failure = std::current_exception();
      stop.store(true);
    }
  }
}

void RunShotsInParallel(CoreEngine& holder, QuantumCircuit& circuit, uint64_t shots, ShotStorage& storage,
                        const EngineMaker& makeWorkerEngine) {
  const RunSettings& settings = holder.Settings();
  const ShotWorkerBudget budget{std::thread::hardware_concurrency(), AvailableMemoryBytes(settings),
                                holder.Engine().GetMemoryUsage(), settings.worker_threads, shots};
  RunSettings workerSettings = settings;
  workerSettings.sync = false;
  const bool generateAmplitude = storage.NeedsAmplitude();

  std::vector<std::unique_ptr<ShotWorker>> workers;
  std::vector<std::future<ShotData>> futures;
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  {
    WorkerJoiner joiner(workers);
    try {
      const std::vector<ShotRange> ranges = SplitShots(shots, ShotWorkerCount(budget));
      // The workers share the run's threads, so their teams together do not oversubscribe them.
      const int workerCount = static_cast<int>(std::max<size_t>(1, ranges.size()));
      const int teamSize = std::max(1, omp_get_max_threads() / workerCount);
      // Reserved, so that a started worker is always recorded.
      workers.reserve(ranges.size());
      futures.reserve(ranges.size());
      for (const ShotRange& range : ranges) {
        auto worker = PrepareWorker(holder, circuit, range, workerSettings, makeWorkerEngine);
        worker->team_size = teamSize;
        auto future = worker->promise.get_future();
        worker->thread = std::thread(RunWorkerShots, std::ref(*worker), generateAmplitude, std::cref(stop));
        workers.push_back(std::move(worker));
        futures.push_back(std::move(future));
      }
    } catch (const std::exception& error) {
      std::cerr << error.what() << std::endl;
      failure = std::current_exception();
      stop.store(true);
    }
    StoreWorkerShots(futures, storage, stop, failure);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void RunShots(CoreEngine& holder, QuantumCircuit& circuit, uint64_t shots, ShotStorage& storage,
              const EngineMaker& makeWorkerEngine) {
  const RunSettings& settings = holder.Settings();
  MoveBoundaryPastZeroStateSteps(circuit, settings, shots);
  // A circuit without measurement or reset repeats its first shot: nothing to spread.
  const bool measures = circuit.first_measure_index < static_cast<int64_t>(circuit.instruction_list.size());
  const bool parallelWanted = circuit.terminal_measurements && measures && shots > kSequentialShotLimit &&
                              settings.parallel_shots && settings.worker_threads > 1;
  EngineClass& engine = holder.Engine();
  engine.shotBase = 0;
  engine.guideStrings = settings.guide;
  if (!parallelWanted) {
    RunShotsInSequence(holder, circuit, 0, shots, storage);
  } else {
    RunShotsInSequence(holder, circuit, 0, 1, storage);
    // Workers start from the state before the measurements; without a copy of
    // it they could only measure the initial state.
    if (holder.Engine().HasBackup() || circuit.first_measure_index == 0) {
      RunShotsInParallel(holder, circuit, shots, storage, makeWorkerEngine);
    } else {
      RunShotsInSequence(holder, circuit, 1, shots, storage);
    }
  }
  storage.Target().SetPeakMemory(holder.peakMemoryBytes);
}

}  // namespace zentrix
