#include "telemetry/telemetry.hpp"

#include <utility>

#include "telemetry/machine_description.hpp"

namespace zentrix {

namespace {

Telemetry::BatchSender HttpsSender(std::string endpoint_url, std::string ca_file) {
  if (endpoint_url.empty()) return nullptr;
  return [endpoint = TelemetryEndpoint{std::move(endpoint_url), std::move(ca_file)}](
             const std::string& batch) { PostJson(endpoint, batch); };
}

}  // namespace

Telemetry::Telemetry(std::string endpoint_url, std::string ca_file)
    : Telemetry(HttpsSender(std::move(endpoint_url), std::move(ca_file))) {}

Telemetry::Telemetry(BatchSender sender) : sender_(std::move(sender)) {
  if (sender_) worker_ = std::thread([this] { Run(); });
}

Telemetry::~Telemetry() {
  Push(std::string());
  if (worker_.joinable()) worker_.join();
}

void Telemetry::Push(const std::string& record) {
  if (!sender_) return;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (stop_requested_) return;  // the worker is gone or about to go
    if (record.empty()) stop_requested_ = true;
    records_.push_back(record);
  }
  queue_not_empty_.notify_one();
}

void Telemetry::RecordCircuitInformation(const CircuitInformation& run,
                                         const RunSettings& settings) {
  if (!sender_) return;
  Push(CircuitInformationRecord(run, settings, PhysicalMemoryBytes()));
}

std::string Telemetry::TakeBatch(bool& stop) {
  std::string batch;
  while (!records_.empty()) {
    std::string record = std::move(records_.front());
    records_.pop_front();
    if (record.empty()) {  // always the last: Push refuses records after it
      stop = true;
      break;
    }
    batch += batch.empty() ? "[" : ",";
    batch += record;
  }
  if (!batch.empty()) batch += "]";
  return batch;
}

void Telemetry::Run() {
  bool stop = false;
  while (!stop) {
    std::string batch;
    {
      std::unique_lock<std::mutex> lock(queue_mutex_);
      queue_not_empty_.wait(lock, [this] { return !records_.empty(); });
      batch = TakeBatch(stop);
    }
    if (batch.empty()) continue;
    // Sent without the lock, so a Push never waits for a transfer. A batch that
    // cannot be sent is dropped, whatever the reason.
    try {
      sender_(batch);
    } catch (...) {
    }
  }
}

}  // namespace zentrix
