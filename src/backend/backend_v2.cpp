/*
 * Runs circuits for a backend, either on the calling thread or on a worker thread that each
 * backend feeds through a shared queue. PrepareRun copies the circuit and applies the request's
 * values, and MakeJobAndResult builds the job and its result under a number unique in the process.
 * SubmitRun then runs the job at once (RunSync) or queues it for QueueWorker (EnqueueJob). Both
 * routes end in ExecuteJob, which makes the engine, runs the shots, optionally writes the data
 * file, records usage and sets DONE or ERROR. A process-wide list of weak pointers lets the exit
 * hook find every live backend.
 */
#include "backend/backend_v2.hpp"

#include <pthread.h>

#include <algorithm>
#include <fstream>

#include "backend/core_engine.hpp"
#include "backend/job_v1.hpp"
#include "backend/result.hpp"
#include "backend/run_execution.hpp"
#include "backend/run_failure.hpp"
#include "backend/shot_storage.hpp"
#include "circuit/circuit_copy.hpp"
#include "circuit/circuit_statistics.hpp"
#include "gates/gate_kinds.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/run_preparation.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/instruction_budget.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/text_formatting.hpp"
#include "foundation/thread_counts.hpp"
#include "qasm/program_run_outcome.hpp"
#include "qasm/program_bits.hpp"
#include "telemetry/telemetry.hpp"
#include "telemetry/usage_records.hpp"

namespace zentrix {

const std::vector<std::string>& BackendBasisGates() {
  // The list is built once, on the first call; initialisation of a function-local static is
  // thread-safe in C++.
  static const std::vector<std::string> names = BasisGateNames();
  return names;
}

namespace {

// Live backends, for the exit hook; entries of released backends are pruned on the way.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::weak_ptr<BackendV2>>& Registry() {
  // Allocated with new and never deleted, so the vector is still valid if it is reached during
  // static destruction at process exit.
  static auto* registry = new std::vector<std::weak_ptr<BackendV2>>();
  return *registry;
}

// The number the process's next job gets at least, whichever backend runs it.
std::atomic<int64_t>& NextProcessJobNumber() {
  // Shared by every backend; TakeJobNumber advances it past each number it hands out.
  static std::atomic<int64_t> next{0};
  return next;
}

}  // namespace

void RecordUsage(Telemetry& telemetry, const QuantumCircuit& circuit, uint64_t shots, const RunSettings& settings,
                 const std::string& start, const std::string& end, uint64_t peakMemory, bool incremental) {
  // Counts and complexity stay zero when the instruction budget is exceeded, so a large circuit
  // still gets a record.
  OperationCounts counts;
  int64_t complexity = 0;
  try {
    CountOpsRecursive(circuit.instruction_list, counts);
    complexity = GetCircuitComplexity(&circuit);
  } catch (const InstructionBudgetError&) {
    // A body too large to make is not itemised: the run itself has succeeded.
    counts.clear();
    complexity = 0;
  }
  CircuitInformation info;
  info.start_time = start;
  info.end_time = end;
  info.circuit_name = circuit.name;
  info.qubits = circuit.num_qubits;
  info.shots = static_cast<int64_t>(shots);
  info.threshold = circuit.max_bond_dimension;
  info.accuracy_level = static_cast<uint64_t>(circuit.performance_mode);
  info.gate_map = GateMapText(counts);
  // A negative complexity is clamped to zero before the cast, so it cannot wrap to a huge unsigned
  // value.
  info.circuit_complexity = static_cast<uint64_t>(std::max<int64_t>(0, complexity));
  info.peak_simulation_size = peakMemory;
  info.incremental_execution = incremental;
  telemetry.RecordCircuitInformation(info, settings);
}

namespace {

// The steps both paths share once the job is RUNNING: engine record, data
// file, shots, usage record, hand-over. A failed engine leaves the job ERROR;
// a failure of the shots leaves it ERROR without a record and is rethrown.
void ExecuteJob(BackendV2& backend, JobV1& job, QuantumCircuit& circuit, bool synchronous) {
  const JobSubmission& submission = job.submission;
  std::shared_ptr<Result> result = job.ResultRecord();
  // Progress output is printed only for synchronous, non-quiet runs whose circuit was not marked
  // asynchronous.
  const bool printing = synchronous && !submission.settings.quiet && !circuit.asynchronous_run;

  RunEngine engine;
  try {
    // Unlike a failure of the shots, a failure to make the engine is not rethrown: the job ends
    // ERROR and the call returns normally.
    engine = EngineRecordForRun(circuit, submission.settings);
  } catch (const std::exception&) {
    result->SetCoreEngine(nullptr);
    job.SetStatus(ERROR);
    return;
  }
  engine.record->job = job.weak_from_this();
  engine.record->result = result;
  // Cleared first, so the record carries program bits only when this submission has them.
  engine.record->program_bits.reset();
  if (submission.program_bits) engine.record->program_bits = *submission.program_bits;

  std::ofstream stream;
  // A file that cannot be opened does not stop the run; the shots still go into the result,
  // without the data file.
  const bool fileInUse = OpenMeasurementDataFile(submission.output_file, stream);
  if (!fileInUse && !submission.output_file.empty() && printing) PrintToUser("Error opening file.\n");
  // The data file shares the backend's file_mutex, so runs on the same backend write their lines
  // one at a time.
  MeasurementDataFile file{stream, backend.file_mutex, submission.settings.generate_amplitude};

  const std::string start = GetTimestampText();
  try {
    RunShotsIntoResult(engine, circuit, submission.shots, *result, fileInUse ? &file : nullptr);
  } catch (...) {
    // The engine's state after a failed step is not trusted: the result keeps no record.
    result->SetCoreEngine(nullptr);
    job.SetStatus(ERROR);
    RethrowRunFailure();
  }
  const std::string end = GetTimestampText();
  if (printing) PrintToUser("\n");
  // A failed close only marks the stream; the shots are already stored in the result.
  if (fileInUse) stream.close();
  // A backend without telemetry records no usage.
  if (backend.telemetry) {
    RecordUsage(*backend.telemetry, circuit, submission.shots, submission.settings, start, end,
                result->get_peakmemorysize(), false);
  }
  // DONE is set only after the file is closed and usage is recorded.
  job.SetStatus(DONE);
}

}  // namespace

void WatchUnchosenMode(Result& result, const QuantumCircuit& circuit, const RunRequest& request) {
  // A caller who chose the performance mode gets no truncation warning.
  if (request.performance_given) return;
  result.WatchUnchosenMode(std::string(PerformanceModeName(circuit.performance_mode)), circuit.max_bond_dimension);
}

// The qubit count is read once, when the backend is built.
BackendV2::BackendV2() { num_qubits = static_cast<int32_t>(ProcessRunSettings().Snapshot().qubit_count); }

std::shared_ptr<BackendV2> BackendV2::Make() {
  // Built with new because the constructor is private and std::make_shared cannot reach it.
  std::shared_ptr<BackendV2> backend(new BackendV2());
  backend->StartWorker();
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& registry = Registry();
  // Expired entries are pruned each time a backend is made, so the list does not grow with
  // released backends.
  std::erase_if(registry, [](const std::weak_ptr<BackendV2>& entry) { return entry.expired(); });
  registry.push_back(backend);
  return backend;
}

std::vector<std::shared_ptr<BackendV2>> BackendV2::LiveBackends() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  std::vector<std::shared_ptr<BackendV2>> live;
  for (const auto& entry : Registry()) {
    // A backend that is already being destroyed fails to lock and is left out.
    if (auto backend = entry.lock()) live.push_back(std::move(backend));
  }
  return live;
}

void BackendV2::StartWorker() {
  // The thread gets a copy of the queue's shared_ptr, not this, so the worker co-owns only the
  // queue and never keeps the backend alive itself.
  worker_ = std::thread(&BackendV2::QueueWorker, queue_);
  // Best effort: the default policy's highest priority.
  pthread_attr_t attributes;
  // The default policy is read from freshly initialised attributes and the worker is raised to
  // that policy's highest priority; every failure is ignored.
  if (pthread_attr_init(&attributes) == 0) {
    int policy = SCHED_OTHER;
    if (pthread_attr_getschedpolicy(&attributes, &policy) == 0) {
      sched_param parameter{};
      parameter.sched_priority = sched_get_priority_max(policy);
      pthread_setschedparam(worker_.native_handle(), policy, &parameter);
    }
    pthread_attr_destroy(&attributes);
  }
}

BackendV2::~BackendV2() {
  queue_->stop_requested = true;
  {
    // Notifying under the queue mutex means a worker between checking its wait predicate and
    // blocking cannot miss the stop.
    std::lock_guard<std::mutex> lock(queue_->mutex);
    queue_->signal.notify_all();
  }
  // The thread is not joinable if StopAndCancelQueued has already joined it.
  if (!worker_.joinable()) return;
  // The worker may release the last link to its own backend.
  if (worker_.get_id() == std::this_thread::get_id()) {
    // A thread cannot join itself (std::thread::join would throw), so the worker is detached;
    // afterwards it touches only the queue it co-owns.
    worker_.detach();
  } else {
    worker_.join();
  }
}

size_t BackendV2::QueuedJobCount() const {
  std::lock_guard<std::mutex> lock(queue_->mutex);
  return queue_->items.size();
}

void BackendV2::StopAndCancelQueued() {
  std::deque<std::unique_ptr<QueueItem>> remaining;
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    queue_->stop_requested = true;
    // Waiting items are taken out under the lock and cancelled after it is released, so the queue
    // mutex is not held during Cancel.
    remaining.swap(queue_->items);
    queue_->signal.notify_all();
  }
  for (const auto& item : remaining) item->job->Cancel();
  remaining.clear();
  // The worker checks for stop only between items, so this join waits for the job it is running to
  // finish; it is skipped on the worker thread itself.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void BackendV2::QueueWorker(std::shared_ptr<JobQueue> queue) {
  ArmMemoryReserve();  // this thread's data for a failure path, while memory is at hand
  while (!queue->stop_requested) {
    std::unique_ptr<QueueItem> item;
    {
      std::unique_lock<std::mutex> lock(queue->mutex);
      queue->signal.wait(lock, [&] { return !queue->items.empty() || queue->stop_requested; });
      // After a stop, any items still waiting are not run.
      if (queue->stop_requested) return;
      item = std::move(queue->items.front());
      queue->items.pop_front();
    }
    JobV1& job = *item->job;
    // A job that StartRunning refuses is dropped without running.
    if (job.StartRunning()) {
      // Holding the backend here keeps it alive for the whole run, even if every other owner has
      // let it go.
      std::shared_ptr<BackendV2> backend = job.Backend();
      QuantumCircuit& circuit = *job.submission.circuit;
      try {
        ExecuteJob(*backend, job, circuit, false);
      } catch (...) {
        // A failure outside the shots (memory for the data file or the usage
        // record) must not leave the job RUNNING for ever: waiters would never return.
        if (!job.InFinalState()) {
          const std::shared_ptr<Result> result = job.ResultRecord();
          // The final status follows the result: DONE if it reports success, otherwise ERROR.
          job.SetStatus(result && result->Success() ? DONE : ERROR);
        }
      }
    }
    // May release the last link to the backend (whose destructor then detaches this thread).
    item.reset();
  }
}

// For example, if the process counter is 5 and next_job_number is 2, the job gets 5 and both
// counters become 6. A restored backend with next_job_number 10 gets 10, and the process counter
// moves to 11. If another backend moves the process counter first, compare_exchange_weak reloads
// current and the loop retries. The mutex serialises callers on this backend only.
int32_t BackendV2::TakeJobNumber() {
  std::lock_guard<std::mutex> lock(job_number_mutex_);
  std::atomic<int64_t>& processNext = NextProcessJobNumber();
  int64_t current = processNext.load();
  int64_t number = 0;
  do {
    number = std::max<int64_t>(current, next_job_number.load());
  } while (!processNext.compare_exchange_weak(current, number + 1));
  next_job_number = static_cast<int32_t>(number + 1);
  return static_cast<int32_t>(number);
}

std::shared_ptr<JobV1> BackendV2::MakeJobAndResult(std::shared_ptr<QuantumCircuit> circuit, RunSettings settings,
                                                   std::string outputFile) {
  const int32_t number = TakeJobNumber();
  const std::string text = std::to_string(number);
  auto job = std::make_shared<JobV1>(text);
  job->submission.number = number;
  auto result = std::make_shared<Result>(name, backend_version, text, text, GetTimestampText(), "Functional", "");
  result->KeepCircuit(circuit);
  job->submission.settings = std::move(settings);
  job->submission.output_file = std::move(outputFile);
  job->submission.shots = circuit->shots;
  // The program's bits are taken now, on the preparing thread, and only when the circuit has a
  // program with a run outcome.
  if (const ProgramRunOutcome* program = circuit->qasm_program ? circuit->qasm_program->RunOutcome() : nullptr) {
    job->submission.program_bits = std::make_shared<const ProgramBits>(program->BitsForRun());
  }
  // The circuit is moved last, because the lines above still read through it.
  job->submission.circuit = std::move(circuit);
  job->SetStatus(INITIALIZING);
  job->SetBackend(shared_from_this());
  job->SetResult(std::move(result));
  return job;
}

std::shared_ptr<JobV1> BackendV2::EnqueueJob(std::shared_ptr<JobV1> job) {
  // The item copies the job's number next to the job itself.
  auto item = std::make_unique<QueueItem>(QueueItem{job->submission.number, job});
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    // The status is set under the queue mutex, so the worker cannot take the job before it is
    // QUEUED.
    job->SetStatus(QUEUED);
    queue_->items.push_back(std::move(item));
    queue_->signal.notify_one();
  }
  return job;
}

std::shared_ptr<JobV1> BackendV2::RunSync(std::shared_ptr<JobV1> job) {
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    if (!queue_->items.empty()) {
      // A synchronous run is refused while jobs are waiting; the job is then never set RUNNING.
      throw RunTimeError("The execution queue is not empty. Wait for completion or execute in async mode.");
    }
  }
  // The synchronous path sets RUNNING directly instead of calling StartRunning as the worker does.
  job->SetStatus(RUNNING);
  ExecuteJob(*this, *job, *job->submission.circuit, true);
  return job;
}

std::shared_ptr<JobV1> BackendV2::PrepareRun(const QuantumCircuit& circuit, const RunRequest& request) {
  // The run's own copy: Python may change the circuit while the run works.
  return PrepareOwnedRun(CopyCircuitForRun(circuit), request);
}

std::shared_ptr<JobV1> BackendV2::PrepareOwnedRun(std::shared_ptr<QuantumCircuit> copy, const RunRequest& request) {
  ArmMemoryReserve();
  // The layout is checked before anything on the copy or the backend is changed, so a bad layout
  // leaves both as they were.
  if (!request.final_layout.empty()) CheckFinalLayout(request.final_layout, copy->total_qubits);
  output_file = request.file;
  DoublePrecisionEnabled = request.double_precision;
  RefuseUnassignedParameters(*copy);
  copy->shots = request.shots;
  // ExecuteJob prints no progress for a circuit marked as an asynchronous run.
  copy->asynchronous_run = !request.sync;
  SetPerformanceMode(*copy, request.performance, request.CustomBondCap());
  if (request.global_phase) copy->global_phase = *request.global_phase;
  copy->final_layout = LayoutForRun(*copy, request.final_layout);
  FindTerminalMeasurements(*copy);
  if (request.program) {
    // Only an OpenQASM 3 program is kept on the copy; a program in any other language is replaced
    // by nullptr.
    copy->qasm_program = request.program->GetLanguageName() == "OpenQASM 3" ? request.program : nullptr;
  }
  RunSettings settings = request.SettingsFor(ProcessRunSettings().Snapshot(), HardwareThreadCount());
  // The reference stays valid after the move, because the job's submission now holds the
  // shared_ptr that owns the copy.
  const QuantumCircuit& circuit = *copy;
  std::shared_ptr<JobV1> job = MakeJobAndResult(std::move(copy), std::move(settings), request.file);
  WatchUnchosenMode(*job->ResultRecord(), circuit, request);
  return job;
}

std::shared_ptr<JobV1> BackendV2::SubmitRun(const QuantumCircuit& circuit, const RunRequest& request) {
  std::shared_ptr<JobV1> job = PrepareRun(circuit, request);
  return request.sync ? RunSync(std::move(job)) : EnqueueJob(std::move(job));
}

}  // namespace zentrix
