#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrix {

class BackendV2;
class Telemetry;

// What get_backend reads from its keyword arguments, already converted.
struct BackendRequest {
  std::string name;
  std::optional<std::string> precision;  // as given; checked here
  std::optional<int64_t> gpu;
};

// The object through which a program obtains backends. Construction sets the
// process-wide thread counts and machine description and makes the telemetry
// reporter its backends share.
class ZentrixProvider {
 public:
  ZentrixProvider();
  explicit ZentrixProvider(std::shared_ptr<Telemetry> telemetry);
  ~ZentrixProvider();

  // Resolves the name (empty: the CPU backend), applies precision and gpu to
  // the process-wide settings, selects a device for the GPU backends (falling
  // back to the CPU backend with a printed message) and builds the backend.
  std::shared_ptr<BackendV2> GetBackend(const BackendRequest& request);
  static std::vector<std::string> Backends();
  // ZentrixProvider(version = 1,'backends': ['<latest selected backend>'])
  std::string Text() const;

  int32_t version = 1;
  std::shared_ptr<Telemetry> telemetry;
};

// Both orderings of every pair of distinct qubits below n, as the provider lists them.
std::vector<std::vector<int64_t>> AllToAllCouplingMap(int64_t n);

}  // namespace zentrix
