#pragma once
#include <atomic>
#include <complex>
#include <condition_variable>
#include <functional>
#include <future>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/engine_factory.hpp"
#include "backend/run_request.hpp"
#include "foundation/run_interruption.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

class JobV1;
class QuantumCircuit;
struct ParsedProgramFile;
struct ProgramRunPlan;
class Result;
class Telemetry;

// One entry of a backend's job queue: the job (which holds its result, its
// settings and the circuit copy it runs). No Python object is held.
struct QueueItem {
  int32_t job_number = 0;
  std::shared_ptr<JobV1> job;
};

// The queue a backend shares with its worker thread. After the worker has
// released a finished item (possibly the last link to its backend) it touches
// only this block, which it co-owns.
struct JobQueue {
  std::deque<std::unique_ptr<QueueItem>> items;
  std::mutex mutex;
  std::condition_variable signal;
  std::atomic<bool> stop_requested{false};
};

// What a file run lets its caller (the binding, tests) choose.
struct FileRunHooks {
  // Hardware threads the worker formulas see; below 0 the machine's.
  int64_t hardware_threads = -1;
  // Makes the engines of the program run's mid-circuit runs.
  EngineMaker make_engine = MakeEngine;
  // The calling thread's interruption check for circuit runs (none: no check).
  RunInterruptionCheck interruption = nullptr;
  // The interrupt check of the readers on the calling thread, also asked between
  // its executions and while it waits for QASM shot workers; an interrupt ends
  // the call with QASMInterrupt. Workers get none.
  std::function<bool()> reader_interrupt;
  // Called before each execution of a program run with its shot index, on the
  // thread of the execution; what it throws fails that execution.
  std::function<void(uint64_t shot)> before_execution;
};

// What one QASM shot worker hands back, one entry per shot in shot order.
struct ProgramShotData {
  std::vector<std::string> bits;
  std::vector<std::complex<double>> amplitudes;
};

// The usage record of one run.
void RecordUsage(Telemetry& telemetry, const QuantumCircuit& circuit, uint64_t shots, const RunSettings& settings,
                 const std::string& start, const std::string& end, uint64_t peakMemory, bool incremental);

// The gate names a backend reports, in their order.
const std::vector<std::string>& BackendBasisGates();

// A run whose performance mode the caller did not choose has its result warn
// when it truncates (Result::WatchUnchosenMode), with the circuit's mode and cap.
void WatchUnchosenMode(Result& result, const QuantumCircuit& circuit, const RunRequest& request);

// The backend on which Python runs circuits: what it reports, its job queue
// and worker, and the mutex its runs hold while they write a line of the
// measurement data file. Always held by std::shared_ptr (see Make): a queued
// job keeps its backend alive until it has run.
class BackendV2 : public std::enable_shared_from_this<BackendV2> {
 public:
  // A backend with its worker running.
  static std::shared_ptr<BackendV2> Make();
  ~BackendV2();
  BackendV2(const BackendV2&) = delete;
  BackendV2& operator=(const BackendV2&) = delete;

  // PrepareRun, then RunSync or EnqueueJob as the request asks.
  std::shared_ptr<JobV1> SubmitRun(const QuantumCircuit& circuit, const RunRequest& request);
  // On the thread that owns the circuit: refuses a bad layout or unassigned
  // parameters, then makes the job (INITIALIZING) with its submission: a copy
  // of the circuit carrying the run's values, the settings snapshot with the
  // request's values, the program's bits. Neither the circuit nor the
  // process-wide settings are written; the backend's output_file is.
  std::shared_ptr<JobV1> PrepareRun(const QuantumCircuit& circuit, const RunRequest& request);
  // PrepareRun for a circuit no one else holds: the run takes it as its copy.
  std::shared_ptr<JobV1> PrepareOwnedRun(std::shared_ptr<QuantumCircuit> circuit, const RunRequest& request);
  // Queues a prepared job; the job is QUEUED.
  std::shared_ptr<JobV1> EnqueueJob(std::shared_ptr<JobV1> job);
  // Runs a prepared job on the calling thread, which needs no interpreter
  // lock for it; the job is DONE.
  std::shared_ptr<JobV1> RunSync(std::shared_ptr<JobV1> job);

  // The file form of run: an OpenQASM 2.0 file or an OpenQASM 3 file without
  // measurement-dependent classical code becomes a circuit and is submitted;
  // a program that reads measured values runs shot by shot (RunProgram).
  std::shared_ptr<JobV1> RunFile(const std::string& fileName, const RunRequest& request,
                                 const FileRunHooks& hooks = {});
  // An OpenQASM program run: the file is read and parsed once (or parsed is
  // the file already parsed) and every shot executes the tree, the first on
  // the calling thread, later ones there or on QASM shot workers.
  // Synchronous; the job is DONE or ERROR.
  std::shared_ptr<JobV1> RunProgram(const std::string& fileName, const RunRequest& request,
                                    const FileRunHooks& hooks = {},
                                    std::shared_ptr<const ParsedProgramFile> parsed = nullptr);
  // One QASM shot worker: shots first .. first + count - 1 of plan, each
  // working from settings, until stop is set; the outcomes, or the failure, go
  // to promise.
  static void QasmWorker(const std::string& fileName, uint64_t count, uint64_t first, double phase,
                         std::vector<InputParam> inputs, RunSettings settings, std::string dataFile,
                         const FileRunHooks& hooks, std::atomic<bool>& stop,
                         std::promise<ProgramShotData>& promise, std::shared_ptr<const ProgramRunPlan> plan);

  // Stops the worker after its current job, marks the jobs still queued
  // CANCELLED and joins the worker (interpreter exit).
  void StopAndCancelQueued();
  // Every live backend, for the exit hook.
  static std::vector<std::shared_ptr<BackendV2>> LiveBackends();

  int32_t version = 2;
  int32_t dt = 1;
  int32_t dtm = 1;
  int32_t max_circuits = 1;
  int32_t num_qubits = 0;
  std::string name;
  std::string description;
  std::string online_date = "9/12/2023";
  std::string backend_version = "0.12.2";
  // The number this backend's next job gets at least (a restored backend
  // continues its own count); job numbers are unique in the process.
  std::atomic<int32_t> next_job_number{0};
  // The measurement data file of the latest prepared run; empty for none.
  std::string output_file;
  std::vector<std::string> _basis_gates = BackendBasisGates();  // NOLINT(readability-identifier-naming)
  // Where usage records go; none sends none.
  std::shared_ptr<Telemetry> telemetry;
  std::mutex file_mutex;
  std::vector<std::vector<int64_t>> coupling_map;

  // For tests: the number of jobs waiting in the queue.
  size_t QueuedJobCount() const;

 private:
  BackendV2();
  void StartWorker();
  // RunFile of an OpenQASM 3 file: the file is read and parsed once.
  std::shared_ptr<JobV1> RunFileThroughTree(const std::string& fileName, const RunRequest& request,
                                            const FileRunHooks& hooks);
  // The next job number: unique in the process, not below next_job_number.
  int32_t TakeJobNumber();
  // A program run's job, in INITIALIZING, with its new result (backend_v2_file_runs.cpp).
  std::shared_ptr<JobV1> MakeProgramJob(const RunSettings& settings, const std::string& outputFile, uint64_t shots);
  std::shared_ptr<JobV1> MakeJobAndResult(std::shared_ptr<QuantumCircuit> circuit, RunSettings settings,
                                          std::string outputFile);
  static void QueueWorker(std::shared_ptr<JobQueue> queue);

  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>();
  std::mutex job_number_mutex_;
  std::thread worker_;
};

}  // namespace zentrix
