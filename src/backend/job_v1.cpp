/*
 * Tracks a submitted job's status under a mutex and provides loops for waiting on it and
 * monitoring it. JobV1 guards its status, backend, result and backend name and version with
 * mutex_. Cancel succeeds only before the job runs, and StartRunning fails after a cancel.
 * WaitForFinalState polls the status, applies a timeout in whole seconds, and sleeps in slices
 * that end early when waiting is cleared or the job reaches a final status. MonitorJob prints each
 * status change until it sees a final status. Status values map to words and monitor texts by
 * index.
 */
#include "backend/job_v1.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "backend/backend_v2.hpp"
#include "backend/result.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/run_interruption.hpp"

namespace zentrix {

namespace {
// Both tables are indexed by JobStatus value, so their order follows the enum's 0 to 6.
constexpr std::array<std::string_view, 7> kStatusWords = {"Initializing", "Queued",    "Validating", "Running",
                                                          "Cancelled",    "Done",      "Error"};
constexpr std::array<std::string_view, 7> kMonitorTexts = {"Job Initializing", "Job Queued",   "Job Validating",
                                                           "Job Running",      "Job Cancelled", "Job Done.",
                                                           "Job Error"};

// Short enough for Ctrl-C to end a wait at once, as it ends a synchronous run.
constexpr std::chrono::milliseconds kPauseSlice{100};

// Sleeps for `seconds` on the monotonic clock in short slices; returns early
// once stop() is true. Before each slice the caller's interruption check runs
// (it throws to end the wait; the job itself goes on).
template <class Stop>
void PauseUnless(double seconds, Stop stop) {
  using Clock = std::chrono::steady_clock;
  // Negative seconds clamp to zero, so the loop body never runs.
  const auto total = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
  const auto end = Clock::now() + total;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    CheckRunInterruption();
    if (stop()) return;
    // Sleeps the lesser of the time left and one slice, so the last slice ends at the deadline.
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kPauseSlice));
  }
}

}  // namespace

std::string_view JobMonitorText(int32_t status) {
  // Values outside the table get the fallback text.
  if (status < 0 || status >= static_cast<int32_t>(kMonitorTexts.size())) return "Job Status Unknown";
  return kMonitorTexts[static_cast<size_t>(status)];
}

void WaitForFinalState(JobV1& job, double timeout, double wait, const std::function<void(JobStatus)>& callback) {
  const auto start = std::chrono::system_clock::now();
  for (;;) {
    const JobStatus status = job.Status();
    if (callback) callback(status);
    // The callback sees every polled status, including the final one, before the return.
    if (IsFinalJobStatus(status)) return;
    if (timeout != 0.0) {
      const auto nanoseconds =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - start).count();
      // Whole seconds, truncated; 2.9 s elapsed counts as 2.
      const int64_t elapsed = nanoseconds / 1'000'000'000;
      // NaN counts as already past; values beyond the 64-bit range saturate.
      bool past = true;
      if (!std::isnan(timeout)) {
        const double limit = std::clamp(std::trunc(timeout), -9.0e18, 9.0e18);
        // The timeout is truncated too and counts as past only when strictly below the elapsed
        // seconds. A timeout of 3 throws once 4 whole seconds have passed, and -1 throws on the
        // first check.
        past = static_cast<int64_t>(limit) < elapsed;
      }
      if (past) {
        throw RunTimeError("Timeout while waiting for job: " + job.id + " " + std::to_string(elapsed) +
                           "seconds passed\n ");
      }
    }
    CheckRunInterruption();  // also when `wait` leaves no pause to check in
    // waiting is set on each round; anything that clears it makes the stop check below return
    // true.
    job.waiting = true;
    bool stopped = false;
    PauseUnless(wait, [&] {
      stopped = !job.waiting || job.InFinalState();
      return stopped;
    });
    // An early stop returns without another status read or callback.
    if (stopped) return;
  }
}

void MonitorJob(const JobV1& job, int32_t interval, bool quiet) {
  int32_t shown = -1;
  for (;;) {
    const JobStatus status = job.Status();
    if (!quiet && status != shown) {
      PrintToUser(std::string(JobMonitorText(status)) + "\n");
      shown = status;
    }
    if (IsFinalJobStatus(status)) return;
    // A negative interval polls without sleeping and checks for interruption on each pass.
    if (interval < 0) {
      CheckRunInterruption();
      continue;
    }
    // An interval of 0 picks 0.1 s when quiet and 1 s otherwise.
    const double seconds = interval > 0 ? interval : (quiet ? 0.1 : 1.0);
    PauseUnless(seconds, [] { return false; });
  }
}

std::string_view JobStatusWord(int32_t status) {
  if (status < 0 || status >= static_cast<int32_t>(kStatusWords.size())) return "Unknown";
  return kStatusWords[static_cast<size_t>(status)];
}

bool IsFinalJobStatus(int32_t status) { return status == CANCELLED || status == DONE || status == ERROR; }

JobV1::JobV1(std::string identifier) : id(identifier), job_id(std::move(identifier)) {}

JobV1::~JobV1() {
  // Clearing waiting under the mutex makes a pending wait's stop check return true.
  std::lock_guard<std::mutex> lock(mutex_);
  waiting = false;
}

JobStatus JobV1::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

void JobV1::SetStatus(JobStatus status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
}

bool JobV1::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the three pre-run statuses can be cancelled; a running or finished job returns false and
  // is left unchanged.
  if (status_ != INITIALIZING && status_ != QUEUED && status_ != VALIDATING) return false;
  status_ = CANCELLED;
  return true;
}

bool JobV1::StartRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a cancelled job is refused; any other status, even DONE, becomes RUNNING.
  if (status_ == CANCELLED) return false;
  status_ = RUNNING;
  return true;
}

std::shared_ptr<BackendV2> JobV1::Backend() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return backend_;
}

void JobV1::SetBackend(std::shared_ptr<BackendV2> backend) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null backend clears the pointer but keeps the previously recorded name and version.
  if (backend) {
    backend_name_ = backend->name;
    backend_version_ = backend->backend_version;
  }
  backend_ = std::move(backend);
}

std::shared_ptr<Result> JobV1::ResultRecord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

void JobV1::SetResult(std::shared_ptr<Result> result) {
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = std::move(result);
}

std::string JobV1::Text() const {
  std::string name, backendVersion;
  JobStatus status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status = status_;
    name = backend_name_;
    backendVersion = backend_version_;
  }
  return "Job(backend_name = " + name + ",backend_version = " + backendVersion + ",Job ID = " + id +
         ",Job Status = " + std::string(JobStatusWord(status)) + ")";
}

}  // namespace zentrix
