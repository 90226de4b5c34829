#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentrix {

class JobV1;
class QuantumCircuit;
class Telemetry;

// One entry of a backend's job queue.
struct QueueItem {
  QuantumCircuit* circuit = nullptr;
  int32_t job_number = 0;
  std::shared_ptr<JobV1> job;
};

// The gate names a backend reports, in their order.
const std::vector<std::string>& BackendBasisGates();

// The backend on which Python runs circuits: what it reports, its job queue
// and worker, and the mutex its runs hold while they write a line of the
// measurement data file.
class BackendV2 {
 public:
  int32_t version = 2;
  int32_t dt = 1;
  int32_t dtm = 1;
  int32_t max_circuits = 1;
  int32_t num_qubits = 0;
  std::string name;
  std::string description;
  std::string online_date = "9/12/2023";
  std::string backend_version = "0.12.2";
  int32_t next_job_number = 0;
  // The measurement data file of the current run; empty for none.
  std::string output_file;
  std::vector<std::string> _basis_gates = BackendBasisGates();
  std::deque<std::unique_ptr<QueueItem>> job_queue;
  std::mutex queue_mutex;
  std::condition_variable queue_signal;
  std::atomic<bool> stop_requested{false};
  // Where usage records go; none sends none.
  std::shared_ptr<Telemetry> telemetry;
  std::thread worker;
  std::mutex file_mutex;
  std::vector<std::vector<int64_t>> coupling_map;
};

}  // namespace zentrix
