#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/run_settings.hpp"
#include "telemetry/json_poster.hpp"
#include "telemetry/usage_records.hpp"

namespace zentrix {

// Usage-record reporter: any thread queues JSON object texts, one worker thread
// joins whatever is queued at each wake-up into one JSON array and sends it.
// Sending never blocks a caller and never reports a failure: a batch that cannot
// be sent is dropped. Held by std::shared_ptr by the provider and its backends;
// destruction stops the worker after the records queued before it and joins it.
class Telemetry {
 public:
  // Receives each batch text on the worker thread.
  using BatchSender = std::function<void(const std::string& batch)>;

  // Posts to an HTTPS endpoint. With an empty URL no worker is started and
  // every record is dropped: nothing leaves the machine.
  explicit Telemetry(std::string endpoint_url = DefaultTelemetryEndpoint(),
                     std::string ca_file = {});
  // Hands batches to the given sender instead.
  explicit Telemetry(BatchSender sender);
  ~Telemetry();

  Telemetry(const Telemetry&) = delete;
  Telemetry& operator=(const Telemetry&) = delete;

  // Queues a copy of the record. The empty text is the stop request: records
  // queued before it are still sent, records pushed after it never are.
  void Push(const std::string& record);

  // Builds the run's circuit_information record and queues it; does not wait.
  void RecordCircuitInformation(const CircuitInformation& run, const RunSettings& settings);

  // False when records are dropped on this machine (no endpoint).
  bool SendsRecords() const { return static_cast<bool>(sender_); }

 private:
  void Run();
  // Takes every queued record, up to a stop request, as one batch text ("" for
  // none); sets stop when the request was among them. Caller holds queue_mutex_.
  std::string TakeBatch(bool& stop);

  BatchSender sender_;
  std::deque<std::string> records_;
  bool stop_requested_ = false;
  std::mutex queue_mutex_;
  std::condition_variable queue_not_empty_;
  std::thread worker_;  // last: started once everything above exists
};

}  // namespace zentrix
