#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "backend/job_status.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

class BackendV2;
class QuantumCircuit;
class Result;
struct ProgramBits;

// What a job captured when it was submitted: the run's settings snapshot, its
// data file and shots and, for a queued job, the circuit copy it runs.
struct JobSubmission {
  int32_t number = 0;
  RunSettings settings;
  std::string output_file;
  uint64_t shots = 0;
  std::shared_ptr<QuantumCircuit> circuit;
  // What the program step needs of the circuit's OpenQASM 3 program, copied when
  // the run is prepared; none for a circuit without one.
  std::shared_ptr<const ProgramBits> program_bits;
};

// Word of a status in a job's text form; "Unknown" for other values.
std::string_view JobStatusWord(int32_t status);
bool IsFinalJobStatus(int32_t status);

// One submitted run: its identifier, its state, the backend that runs it and
// the result that collects its outcome. The submission paths and the queue
// worker write the state; Python reads it. Every access to status, backend
// and result takes the job's mutex for that access alone.
class JobV1 : public std::enable_shared_from_this<JobV1> {
 public:
  explicit JobV1(std::string identifier);
  ~JobV1();
  JobV1(const JobV1&) = delete;
  JobV1& operator=(const JobV1&) = delete;

  JobStatus Status() const;
  void SetStatus(JobStatus status);
  // Turns a job that has not started (INITIALIZING, QUEUED, VALIDATING) into
  // CANCELLED; true when it did. Running and final jobs are left as they are.
  bool Cancel();
  // Sets RUNNING unless the job was cancelled first; false when cancelled.
  bool StartRunning();
  // A job keeps its backend alive while Python or the queue holds the job.
  std::shared_ptr<BackendV2> Backend() const;
  void SetBackend(std::shared_ptr<BackendV2> backend);
  std::shared_ptr<Result> ResultRecord() const;
  void SetResult(std::shared_ptr<Result> result);

  bool Done() const { return Status() == DONE; }
  bool Running() const { return Status() == RUNNING; }
  bool Cancelled() const { return Status() == CANCELLED; }
  bool InFinalState() const { return IsFinalJobStatus(Status()); }

  // Job(backend_name = <name>,backend_version = <version>,Job ID = <id>,Job Status = <word>);
  // a job without backend shows empty name and version.
  std::string Text() const;

  std::string id;
  std::string job_id;
  std::atomic<bool> waiting{false};
  int32_t version = 1;
  bool _async = true;  // NOLINT(readability-identifier-naming)
  // Written before the job is queued; read by the run's thread only.
  JobSubmission submission;

 private:
  mutable std::mutex mutex_;
  JobStatus status_ = INITIALIZING;
  std::shared_ptr<BackendV2> backend_;
  // Name and version survive the release of the backend link, for the text form.
  std::string backend_name_;
  std::string backend_version_;
  std::shared_ptr<Result> result_;
};

// Waits until the job is final. Each round reads the status, calls the
// callback with it (when given; its exceptions end the wait), returns on a
// final status, checks the timeout (0: none; otherwise RunTimeError "Timeout
// while waiting for job: <id> <s>seconds passed\n " once the whole seconds
// passed exceed the truncated timeout) and pauses for `wait` seconds in
// slices of a tenth of a second, ending early when the job becomes final. The
// calling thread's run interruption check runs before each slice.
void WaitForFinalState(JobV1& job, double timeout, double wait,
                       const std::function<void(JobStatus)>& callback);

// The text job_monitor shows for a status.
std::string_view JobMonitorText(int32_t status);

// Polls the job until it is final: every `interval` seconds (none when
// negative; 0.1 s quiet, 1 s otherwise when 0). Unless quiet, the text of each
// new status is printed on its own line. The calling thread's run
// interruption check runs before each pause.
void MonitorJob(const JobV1& job, int32_t interval, bool quiet);

}  // namespace zentrix
