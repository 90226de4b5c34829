/*
 * Records each shot's outcome. Store appends the bit string to the result and, when the run has a
 * data file, WriteLine appends one flushed line to it under the file's mutex, so shot workers
 * never interleave their lines. Amplitudes are written in printf's "%.8e" form only when the file
 * asks for them. A failure in either place is reported on standard error and the run goes on.
 */
#include "backend/shot_storage.hpp"

#include <cstdio>
#include <exception>
#include <iostream>

#include "backend/result.hpp"
#include "foundation/file_system.hpp"

namespace zentrix {

namespace {

std::string Scientific(double value) {
  // A first call with no buffer only measures the text; the second writes into a string of exactly
  // that length, and its final null byte lands on the string's own terminator.
  const int length = std::snprintf(nullptr, 0, "%.*e", 8, value);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.*e", 8, value);
  return text;
}

}  // namespace

namespace detail {

std::string MeasurementLine(const std::string& bits, std::complex<double> amplitude, bool withAmplitude) {
  if (!withAmplitude) return bits;
  return bits + " " + Scientific(amplitude.real()) + " " + Scientific(amplitude.imag());
}

}  // namespace detail

bool OpenMeasurementDataFile(const std::string& name, std::ofstream& stream) {
  // An empty name means the run has no data file; the stream is left untouched.
  if (name.empty()) return false;
  try {
    if (CreateDirectoryIfMissing(name)) stream.open(name, std::ios::out | std::ios::app);
    return stream.is_open();
  } catch (const std::exception&) {
    return false;
  }
}

void ShotStorage::Store(const std::string& bits, const std::complex<double>& amplitude) {
  try {
    result_.AppendShot(bits);
  } catch (const std::exception& error) {
    std::cerr << "Error storing measurement data :" << error.what()
              << "\nProvide a file in the run method to save the measurement data: run(..., file=<YOUR_FILE> )\n"
              << std::endl;
  }
  // The data file still gets the line when the result refused the shot.
  if (file_ != nullptr) WriteLine(bits, amplitude);
}

void ShotStorage::WriteLine(const std::string& bits, const std::complex<double>& amplitude) {
  std::lock_guard<std::mutex> lock(file_->mutex);
  try {
    file_->stream << detail::MeasurementLine(bits, amplitude, file_->with_amplitude) << "\n";
    file_->stream.flush();
  } catch (const std::exception& error) {
    std::cerr << "Error Writing to file :" << error.what() << std::endl;
  }
  // The stream's state is checked after the lock's scope too, so errors that set a flag without
  // throwing are also reported.
  if (file_->stream.fail() || file_->stream.bad()) std::cerr << "❌ Error: Write failed.\n";
}

}  // namespace zentrix
