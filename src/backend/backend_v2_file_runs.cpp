// The file form of BackendV2.run: OpenQASM 2.0 and OpenQASM 3 files as
// circuits, and OpenQASM program runs with their QASM shot workers.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "backend/backend_v2.hpp"
#include "backend/core_engine.hpp"
#include "backend/job_v1.hpp"
#include "backend/mid_circuit_run.hpp"
#include "backend/result.hpp"
#include "backend/run_failure.hpp"
#include "backend/shot_storage.hpp"
#include "backend/shot_worker_count.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/sized_stack_thread.hpp"
#include "foundation/text_formatting.hpp"
#include "foundation/thread_counts.hpp"
#include "qasm/dialect_choice.hpp"
#include "qasm/execution/call_instruction_cache.hpp"
#include "qasm/execution/tree_program_bits.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/program_bits.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/tree_release.hpp"

namespace zentrix {

namespace {

// The interpreter's nesting budget is sized for this stack.
constexpr size_t kQasmWorkerStackBytes = size_t{8} << 20;
// How often the calling thread asks the interrupt check between executions and
// while it waits for the workers.
constexpr std::chrono::milliseconds kInterruptInterval{20};

int64_t HardwareThreads(const FileRunHooks& hooks) {
  return hooks.hardware_threads < 0 ? HardwareThreadCount() : hooks.hardware_threads;
}

// Submits a circuit read from the file: no one else holds it, so the run takes it as its own.
std::shared_ptr<JobV1> SubmitFileCircuit(BackendV2& backend, std::unique_ptr<QuantumCircuit> read,
                                         RunRequest request, std::shared_ptr<QASMCommon> program,
                                         const FileRunHooks& hooks) {
  request.program = std::move(program);
  std::shared_ptr<JobV1> job = backend.PrepareOwnedRun(std::move(read), request);
  if (!request.sync) return backend.EnqueueJob(std::move(job));
  const RunInterruptionScope interruptible(hooks.interruption);
  try {
    return backend.RunSync(job);
  } catch (...) {
    // A run stopped or failed hands its circuit, a second's freeing for millions of
    // instructions, to a thread of its own: the caller hears at once.
    ReleaseInBackground(std::move(job));
    throw;
  }
}

// One execution of a program file: its outcome and, for the caller that keeps
// it, the circuit with its engine.
struct Execution {
  ProgramOutcome outcome;
  std::unique_ptr<QuantumCircuit> circuit;
  ProgramBits bits;  // the program's bit registers as the execution left them
  uint64_t peak_memory = 0;
};

// The kept circuit shows the program's own global bit registers (names,
// sizes, order) holding the values the execution left in them, in place of
// the one bit per qubit its engine measured into. Its instructions keep the
// bits they measured into: nothing executes them again.
void ShowProgramRegisters(QuantumCircuit& circuit, const ProgramBits& bits) {
  std::vector<ClassicalRegisterPtr> registers;
  std::vector<long> values;
  for (const ProgramBitVariable& variable : bits.variables) {
    if (variable.isAlias) continue;
    const auto size = static_cast<int32_t>(variable.elementCount);
    registers.push_back(std::make_shared<ClassicalRegister>(size, variable.name));
    registers.back()->is_output = variable.isOutput;
    values.insert(values.end(), variable.elements.begin(), variable.elements.end());
  }
  circuit.ReplaceClassicalRegisters(std::move(registers));
  const auto record = std::dynamic_pointer_cast<CoreEngine>(circuit.restored_engine);
  if (!record) return;
  const auto hold = record->LockForUse();
  for (size_t k = 0; k < values.size(); ++k) record->Engine().SetClbit(k, values[k]);
}

// Asks the calling thread's interrupt check at most once an interval.
class InterruptPoll {
 public:
  explicit InterruptPoll(const std::function<bool()>& check) : check_(check) {}
  // Throws QASMInterrupt when the check reports an interrupt.
  void Poll() {
    if (!check_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterruptInterval) return;
    last_ = now;
    if (check_()) throw QASMInterrupt{};
  }

 private:
  const std::function<bool()>& check_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// What every execution of one program run shares.
struct ProgramShots {
  const std::string& file_name;
  double phase;
  const std::vector<InputParam>& inputs;
  const std::string& data_file;
  const FileRunHooks& hooks;
  // Set by the calling thread to stop the workers after their current shot.
  std::atomic<bool>* stop = nullptr;
  // The parsed program every shot runs.
  std::shared_ptr<const ProgramRunPlan> plan;

  // The interrupt check of an execution. Those of worker threads are quiet
  // and ask only the run's stop flag: they have no interpreter to print
  // through or to ask; a run that has ended (interrupted, failed) stops its
  // workers within their statement.
  std::function<bool()> InterruptCheck(bool onWorker) const {
    if (!onWorker) return hooks.reader_interrupt;
    if (stop == nullptr) return {};
    return [flag = stop] { return flag->load(); };
  }

  // What runs the circuits of a thread's executions: its shots share an engine.
  // The first shot's circuit is the result's, with its instructions' times;
  // every later shot's is dropped unread, so those take no times.
  std::shared_ptr<EngineMidCircuitRunner> Runner(bool laterShots) const {
    return std::make_shared<EngineMidCircuitRunner>(hooks.make_engine, HardwareThreads(hooks), true, !laterShots);
  }

  // Shot `shot` working from settings; runner, cache and counts, when given, are the thread's.
  Execution Execute(uint64_t shot, const RunSettings& settings, bool onWorker,
                    std::shared_ptr<EngineMidCircuitRunner> runner = nullptr,
                    qasm_execution::CallInstructionCache* cache = nullptr,
                    qasm_execution::GateCounts* counts = nullptr) const {
    if (onWorker && stop != nullptr && stop->load()) throw RunTimeError("QASM shot worker stopped.");
    if (hooks.before_execution) hooks.before_execution(shot);
    if (!runner) runner = Runner(shot != 0);
    ProgramShotOutcome outcome = RunProgramShot(
        *plan, {inputs, phase, settings, data_file, shot, InterruptCheck(onWorker), onWorker, cache, counts}, *runner);
    Execution execution;
    execution.outcome = std::move(outcome.outcome);
    execution.circuit = std::move(outcome.circuit);
    execution.bits = std::move(outcome.bits);
    if (auto record = std::dynamic_pointer_cast<CoreEngine>(execution.circuit->restored_engine)) {
      execution.peak_memory = record->peakMemoryBytes;
    }
    return execution;
  }
};

// A shot that failed fails its whole run, with the reason.
[[noreturn]] void ThrowShotFailure(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) throw;  // MemoryError
  if (dynamic_cast<const InvalidStateError*>(&error)) throw RunTimeError(CodedRunFailureText(error.what()));
  throw RunTimeError(std::string("Error executing the circuit: ") + error.what());
}

// The shots of the ranges on QASM shot workers, stored in shot order by the
// calling thread. A worker that fails stops the others and fails the run.
void RunOnQasmWorkers(const ProgramShots& program, const std::vector<ShotRange>& ranges, RunSettings settings,
                      ShotStorage& storage) {
  // Workers print nothing and never wait for a run of their own.
  settings.sync = false;
  settings.quiet = true;
  // The workers share the run's threads, so their teams together do not oversubscribe them.
  const int teamSize = std::max(1, omp_get_max_threads() / static_cast<int>(ranges.size()));
  std::vector<std::promise<ProgramShotData>> promises(ranges.size());
  std::vector<std::future<ProgramShotData>> futures;
  // Joined by their destructors however this function is left.
  std::vector<std::unique_ptr<SizedStackThread>> threads;
  for (size_t w = 0; w < ranges.size(); ++w) {
    futures.push_back(promises[w].get_future());
    threads.push_back(std::make_unique<SizedStackThread>());
    const ShotRange range = ranges[w];
    std::promise<ProgramShotData>& promise = promises[w];
    try {
      threads.back()->Start(kQasmWorkerStackBytes, [&program, &settings, &promise, range, teamSize] {
        omp_set_num_threads(teamSize);
        BackendV2::QasmWorker(program.file_name, range.count, range.first, program.phase, program.inputs, settings,
                              program.data_file, program.hooks, *program.stop, promise, program.plan);
      });
    } catch (const std::exception&) {
      promise.set_exception(std::current_exception());
    }
  }
  bool interrupted = false;
  std::exception_ptr failure;
  std::vector<ProgramShotData> shots(futures.size());
  InterruptPoll poll(program.hooks.reader_interrupt);
  for (size_t w = 0; w < futures.size(); ++w) {
    while (!interrupted && futures[w].wait_for(kInterruptInterval) != std::future_status::ready) {
      try {
        poll.Poll();
      } catch (const QASMInterrupt&) {
        interrupted = true;
        program.stop->store(true);
      }
    }
    if (interrupted || failure) continue;
    try {
      shots[w] = futures[w].get();
    } catch (...) {
      failure = std::current_exception();
      program.stop->store(true);  // the run has failed: the others need not go on
    }
  }
  for (auto& thread : threads) thread->Join();
  if (interrupted) throw QASMInterrupt{};
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      ThrowShotFailure(error);
    }
  }
  for (const ProgramShotData& data : shots) {
    for (size_t k = 0; k < data.bits.size(); ++k) storage.Store(data.bits[k], data.amplitudes[k]);
  }
}

// Shot 0, on the calling thread; a failure puts the job in ERROR and fails the run.
Execution RunFirstShot(const ProgramShots& program, const RunSettings& settings, JobV1& job) {
  try {
    Execution first = program.Execute(0, settings, false);
    ShowProgramRegisters(*first.circuit, first.bits);
    return first;
  } catch (const std::exception& error) {
    job.SetStatus(ERROR);
    ThrowShotFailure(error);
  }
}

// The result keeps shot 0's circuit, its engine and its peak memory; every later shot runs
// with that circuit's mode and cap.
std::shared_ptr<QuantumCircuit> KeepFirstShot(Result& result, Execution first, const RunRequest& request) {
  std::shared_ptr<QuantumCircuit> kept(std::move(first.circuit));
  result.KeepCircuit(kept);
  WatchUnchosenMode(result, *kept, request);
  if (auto record = std::dynamic_pointer_cast<CoreEngine>(kept->restored_engine)) result.SetCoreEngine(record);
  result.SetPeakMemory(first.peak_memory);
  return kept;
}

// Shots 1 to shots - 1 on the calling thread, one after another on one runner, the
// result's peak memory kept up to date from the first shot's.
void RunLaterShotsHere(const ProgramShots& program, uint64_t shots, const RunSettings& settings,
                       ShotStorage& storage, Result& result, uint64_t peakMemory) {
  InterruptPoll poll(program.hooks.reader_interrupt);
  const std::shared_ptr<EngineMidCircuitRunner> runner = program.Runner(true);
  qasm_execution::CallInstructionCache cache;
  qasm_execution::GateCounts counts;
  for (uint64_t shot = 1; shot < shots; ++shot) {
    poll.Poll();
    Execution execution;
    try {
      execution = program.Execute(shot, settings, false, runner, &cache, &counts);
    } catch (const std::exception& error) {
      ThrowShotFailure(error);
    }
    storage.Store(execution.outcome.bits, execution.outcome.amplitude);
    peakMemory = std::max(peakMemory, execution.peak_memory);
    result.SetPeakMemory(peakMemory);
  }
}

// True for a run argument that is no file but reads like OpenQASM source: it
// spans lines or holds a statement end. File names are plain paths.
bool LooksLikeProgramText(const std::string& argument) {
  if (argument.find_first_of(";\n") == std::string::npos) return false;
  std::error_code error;
  return !std::filesystem::exists(argument, error);
}

}  // namespace

std::shared_ptr<JobV1> BackendV2::RunFile(const std::string& fileName, const RunRequest& request,
                                          const FileRunHooks& hooks) {
  if (fileName.empty()) throw RunTimeError("Invalid file name passed for qasm_file.\n");
  if (LooksLikeProgramText(fileName)) {
    throw RunTimeError(
        "run() takes a QuantumCircuit or the path of an OpenQASM file, and this looks like OpenQASM source "
        "text: write it to a file and pass the file's path, run(\"program.qasm\"), which also runs programs "
        "that read measured values while they run; or read it with QuantumCircuit.from_qasm_str(text) or "
        "OpenQASM().loads(text), which refuse those with E83, and run the circuit that returns.\n");
  }
  ArmMemoryReserve();
  DoublePrecisionEnabled = request.double_precision;

  if (FileDialect(fileName) == qasm_syntax::Dialect::OpenQasm3) return RunFileThroughTree(fileName, request, hooks);
  std::unique_ptr<QuantumCircuit> circuit;
  qasm2 importer;
  importer.interrupt_check = hooks.reader_interrupt;
  try {
    circuit = importer.LoadFile(fileName, "", "append");
  } catch (const RunTimeError& error) {
    PrintToUser(std::string(error.what()) + "\n");  // the quiet import's report
    throw RunTimeError("Error loading QASM2 file: " + fileName + "\n");
  } catch (const NotImplemented& error) {
    PrintToUser(std::string(error.what()) + "\n");
    throw RunTimeError("Error loading QASM2 file: " + fileName + "\n");
  }
  return SubmitFileCircuit(*this, std::move(circuit), request, nullptr, hooks);
}

std::shared_ptr<JobV1> BackendV2::RunFileThroughTree(const std::string& fileName, const RunRequest& request,
                                                     const FileRunHooks& hooks) {
  // Read and parsed once: the circuit, or every shot of a program run, walks this tree.
  auto program = std::make_shared<const ParsedProgramFile>(ParseProgramFileOnce(fileName, "", hooks.reader_interrupt));
  const RunSettings settings = request.SettingsFor(ProcessRunSettings().Snapshot(), HardwareThreads(hooks));
  ProgramBits bits;
  std::unique_ptr<QuantumCircuit> circuit;
  try {
    circuit = ReleasingOnInterrupt(program, [&] {
      return RunParsedProgramFile(*program, request.inputs, 0.0, settings, hooks.reader_interrupt, true, true, &bits);
    });
  } catch (const ProgramRefusal& refusal) {
    if (refusal.code() == qasm_code::kNeedsMeasuredValues) return RunProgram(fileName, request, hooks, program);
    PrintToUser(refusal.printed());
    throw RunTimeError("Error loading OpenQASM file: " + fileName + "\n");
  }
  // The circuit no longer needs the tree: it is freed before the run, as a stop is heard.
  ReleasingOnInterrupt(circuit, [&] {
    std::shared_ptr<const qasm_syntax::SyntaxTree> tree = program->parsed.tree;
    program.reset();
    qasm_syntax::ReleaseTree(std::move(tree), hooks.reader_interrupt);
  });
  // The circuit carries its program's bits, as a reader would.
  auto reader = std::make_shared<OpenQASM>(settings);
  reader->tree_outcome = std::make_shared<const qasm_execution::TreeProgramOutcome>(std::move(bits));
  return SubmitFileCircuit(*this, std::move(circuit), request, reader, hooks);
}

std::shared_ptr<JobV1> BackendV2::RunProgram(const std::string& fileName, const RunRequest& request,
                                             const FileRunHooks& hooks,
                                             std::shared_ptr<const ParsedProgramFile> parsed) {
  const int64_t hw = HardwareThreads(hooks);
  output_file = request.file;
  DoublePrecisionEnabled = request.double_precision;
  // Every reader of the run works from this one snapshot (or a copy of it).
  const RunSettings settings = request.SettingsFor(ProcessRunSettings().Snapshot(), hw);
  const std::string dataFile = request.file;
  const uint64_t shots = request.shots;
  std::atomic<bool> stop{false};
  if (!parsed) {
    parsed = std::make_shared<const ParsedProgramFile>(ParseProgramFileOnce(fileName, "", hooks.reader_interrupt));
  }
  const auto plan = std::make_shared<const ProgramRunPlan>(
      PlanProgramRun(std::move(parsed), request.inputs, settings, hooks.reader_interrupt));
  const ProgramShots program{fileName, request.global_phase.value_or(0.0), request.inputs, dataFile, hooks, &stop,
                             plan};

  const std::shared_ptr<JobV1> job = MakeProgramJob(settings, dataFile, shots);
  const std::shared_ptr<Result> result = job->ResultRecord();
  std::ofstream stream;
  const bool fileOpen = OpenMeasurementDataFile(dataFile, stream);
  if (!fileOpen && !dataFile.empty() && !settings.quiet) PrintToUser("Error opening file.\n");
  MeasurementDataFile file{stream, file_mutex, settings.generate_amplitude};
  ShotStorage storage(*result, fileOpen ? &file : nullptr);
  job->SetStatus(RUNNING);

  const auto finish = [&](bool success) {
    if (success) result->MarkSucceeded();
    job->SetStatus(success ? DONE : ERROR);
    if (fileOpen) stream.close();
    return job;
  };
  if (shots == 0) return finish(false);

  // The first execution, on the calling thread: the result keeps its circuit and engine.
  const std::string t0 = GetTimestampText();
  Execution first = RunFirstShot(program, settings, *job);
  storage.Store(first.outcome.bits, first.outcome.amplitude);
  const uint64_t peakMemory = first.peak_memory;
  const std::shared_ptr<QuantumCircuit> kept = KeepFirstShot(*result, std::move(first), request);
  if (telemetry) RecordUsage(*telemetry, *kept, shots, settings, t0, GetTimestampText(), peakMemory, true);
  if (shots == 1) return finish(true);

  try {
    if (const uint64_t workers = QasmShotWorkerCount(shots, request.max_threads, hw); workers > 0) {
      RunOnQasmWorkers(program, SplitShots(shots, workers), settings, storage);
      return finish(true);
    }
    RunLaterShotsHere(program, shots, settings, storage, *result, peakMemory);
  } catch (...) {
    // No partial counts: the job ends in ERROR and the caller gets the reason.
    finish(false);
    throw;
  }
  return finish(true);
}

std::shared_ptr<JobV1> BackendV2::MakeProgramJob(const RunSettings& settings, const std::string& outputFile,
                                                 uint64_t shots) {
  const std::string start = GetTimestampText();
  const std::string number = std::to_string(TakeJobNumber());
  auto job = std::make_shared<JobV1>(number);
  job->submission.settings = settings;
  job->submission.output_file = outputFile;
  job->submission.shots = shots;
  job->SetStatus(INITIALIZING);
  job->SetBackend(shared_from_this());
  job->SetResult(std::make_shared<Result>(name, backend_version, number, number, start, "Functional", ""));
  return job;
}

void BackendV2::QasmWorker(const std::string& fileName, uint64_t count, uint64_t first, double phase,
                           std::vector<InputParam> inputs, RunSettings settings, std::string dataFile,
                           const FileRunHooks& hooks, std::atomic<bool>& stop,
                           std::promise<ProgramShotData>& promise, std::shared_ptr<const ProgramRunPlan> plan) {
  try {
    ArmMemoryReserve();  // this thread's data for a failure path, while memory is at hand
    const ProgramShots program{fileName, phase, inputs, dataFile, hooks, &stop, std::move(plan)};
    ProgramShotData data;
    const std::shared_ptr<EngineMidCircuitRunner> runner = program.Runner(true);
    qasm_execution::CallInstructionCache cache;
    qasm_execution::GateCounts counts;
    for (uint64_t shot = first; shot < first + count; ++shot) {
      Execution execution = program.Execute(shot, settings, true, runner, &cache, &counts);
      data.bits.push_back(std::move(execution.outcome.bits));
      data.amplitudes.push_back(execution.outcome.amplitude);
    }
    promise.set_value(std::move(data));
  } catch (...) {
    promise.set_exception(std::current_exception());
  }
}

}  // namespace zentrix
