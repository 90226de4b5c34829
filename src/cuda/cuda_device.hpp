#pragma once
#include <cstddef>
#include <string>

namespace zentrix {

// Device choice and properties. None of these throw: a failure is printed to
// standard error and reported through the result.

// Makes deviceId (device 0 for a negative id) the calling thread's current
// device. Returns the id, -1 when the device count or the selection fails, or
// -3 when the id is not below the device count.
int SelectCudaDevice(int deviceId);

// A device the GPU engines can use: the id SelectCudaDevice gives, refused
// (-1) when the build holds no code the device can run. `reason` tells why no
// device was chosen, in the lines printed to standard error.
struct DeviceChoice {
  int id = -1;
  std::string reason;
};
DeviceChoice ChooseUsableCudaDevice(int deviceId);

// Read from the device's properties on every call; "" or 0 when they cannot be read.
std::string GetCudaDeviceName(int device);
std::string GetCudaComputeCapability(int device);  // "major.minor"
size_t GetCudaDeviceMemoryMB(int device);           // total global memory in MiB, rounded down

// Makes a device current on the calling thread for its lifetime and restores
// the thread's previous device afterwards. Throws std::runtime_error when the
// device cannot be made current.
class ScopedCudaDevice {
 public:
  explicit ScopedCudaDevice(int device);
  ~ScopedCudaDevice();
  ScopedCudaDevice(const ScopedCudaDevice&) = delete;
  ScopedCudaDevice& operator=(const ScopedCudaDevice&) = delete;

 private:
  int previous_ = -1;
};

// The number of CUDA devices, or -1 when the count cannot be read.
int InitializeCuda();

}  // namespace zentrix
