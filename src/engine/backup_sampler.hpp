#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentrix {

// An engine that can draw the outcomes of a run's terminal measurements
// straight from its backup, without restoring the state and collapsing it
// shot by shot. Each drawn shot has exactly the outcome distribution that
// RestoreBackup followed by Measurequbits (qubits, clbits) would give, and its
// classical bits start from 0 as after InitializeState. The live state, the
// classical bits and the backup are left as they are, but for MeasureFromBackup.
class BackupSampler {
 public:
  virtual ~BackupSampler() = default;

  // Whether SampleFromBackup can serve this measurement batch (an engine may
  // decline a batch or a state it cannot sample exactly; the caller then runs
  // the shots one by one).
  virtual bool CanSampleFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) = 0;
  // Draws `shots` outcomes and hands each shot's classical bits, as
  // GetClbitsText would give them, to take, in shot order.
  virtual void SampleFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits, uint64_t shots,
                                const std::function<void(const std::string&)>& take) = 0;

  // Whether MeasureFromBackup can serve this batch: SampleFromBackup can, and the
  // batch measures every qubit, so the measured state is a basis state.
  virtual bool CanMeasureFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) = 0;
  // Draws one shot as SampleFromBackup does and leaves the engine as RestoreBackup
  // followed by Measurequbits (qubits, clbits) with that outcome leaves it: the
  // state is the basis state of the drawn bits times the phase of the backup's
  // amplitude there, the classical bits hold the outcome (the others 0). Returns
  // those bits as GetClbitsText gives them; the backup is left as it is.
  virtual std::string MeasureFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) = 0;
};

}  // namespace zentrix
