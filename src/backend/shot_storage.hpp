#pragma once
#include <complex>
#include <fstream>
#include <mutex>
#include <string>

namespace zentrix {

class Result;

namespace detail {

// One line of the measurement data file, without its line end: the bits, and
// with amplitudes a blank, the real part, a blank and the imaginary part, each
// as printf's "%.8e" writes it.
std::string MeasurementLine(const std::string& bits, std::complex<double> amplitude, bool withAmplitude);

}  // namespace detail

// The measurement data file of a run: a stream the caller opened for
// appending, written one flushed line per shot under the backend's file mutex.
struct MeasurementDataFile {
  std::ofstream& stream;
  std::mutex& mutex;
  // Lines carry the shot's amplitude.
  bool with_amplitude = false;
};

// Opens the named measurement data file for appending, making its missing
// folders first; false (and nothing thrown) when it cannot be opened.
bool OpenMeasurementDataFile(const std::string& name, std::ofstream& stream);

// Where a run's shots go: the result's outcome list (up to its limit) and,
// when the run has one, the data file. Failures to store are reported on
// standard error and the run goes on.
class ShotStorage {
 public:
  ShotStorage(Result& result, MeasurementDataFile* file) : result_(result), file_(file) {}

  // Whether the runner must compute each shot's amplitude.
  bool NeedsAmplitude() const { return file_ != nullptr && file_->with_amplitude; }
  void Store(const std::string& bits, const std::complex<double>& amplitude);
  Result& Target() { return result_; }

 private:
  void WriteLine(const std::string& bits, const std::complex<double>& amplitude);

  Result& result_;
  MeasurementDataFile* file_;
};

}  // namespace zentrix
