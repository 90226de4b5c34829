/*
 * Chooses the calling thread's CUDA device and reads device properties through the device leaf.
 * Select counts devices, checks the requested id and makes the device current, gathering each
 * problem line into a reason. SelectCudaDevice keeps only the id, while ChooseUsableCudaDevice
 * also checks that the build's kernels can run and turns every refusal into -1. Property getters
 * query the device afresh on each call, and ScopedCudaDevice switches the device for a scope and
 * restores the previous one.
 */
#include "cuda/cuda_device.hpp"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "cuda/device_leaf.hpp"

namespace zentrix {

namespace {

// A failed query prints to standard error and gives nothing, which the getters turn into "" or 0.
std::optional<DeviceProperties> ReadDeviceProperties(int device) {
  DeviceProperties properties;
  const DeviceStatus status = leaf::GetDeviceProperties(&properties, device);
  if (!status.Ok()) {
    std::cerr << "Unable to get Device Properties: " << leaf::ErrorText(status) << std::endl;
    return std::nullopt;
  }
  return properties;
}

}  // namespace

namespace {

// The selection's steps; each problem is printed to standard error and kept as the reason.
DeviceChoice Select(int deviceId) {
  DeviceChoice choice;
  // Lines are joined with one space into the reason.
  auto report = [&](const std::string& line) {
    std::cerr << line << std::endl;
    choice.reason += (choice.reason.empty() ? "" : " ") + line;
  };
  int count = 0;
  const DeviceStatus countStatus = leaf::GetDeviceCount(&count);
  if (!countStatus.Ok()) {
    report("Unable to get the count of cuda devices: " + leaf::ErrorText(countStatus));
    // The id stays at its default -1.
    return choice;
  }
  // With no device the id rules below still decide which failure is reported.
  if (count == 0) report("No CUDA devices found.");

  const int id = deviceId < 0 ? 0 : deviceId;
  // The requested id is compared, not the clamped one, so a negative id never fails here. With 2
  // devices, id 2 gives -3.
  if (deviceId >= count) {
    report("Requested GPU id is not found.");
    choice.id = -3;
    return choice;
  }
  const DeviceStatus selectStatus = leaf::SetDevice(id);
  if (!selectStatus.Ok()) {
    report("Unable to select CUDA device " + std::to_string(id) + " : " + leaf::ErrorText(selectStatus));
    return choice;
  }
  choice.id = id;
  return choice;
}

}  // namespace

int SelectCudaDevice(int deviceId) { return Select(deviceId).id; }

DeviceChoice ChooseUsableCudaDevice(int deviceId) {
  DeviceChoice choice = Select(deviceId);
  // Both -1 and -3 from Select become -1.
  if (choice.id < 0) {
    choice.id = -1;
    return choice;
  }
  const DeviceStatus image = leaf::CheckKernelImage();
  if (!image.Ok()) {
    const std::string capability = GetCudaComputeCapability(choice.id);
    // Replaces any earlier reason with this one line.
    choice.reason = "CUDA device " + std::to_string(choice.id) +
                    (capability.empty() ? "" : " (compute capability " + capability + ")") +
                    " cannot run this build's kernels: " + leaf::ErrorText(image);
    std::cerr << choice.reason << std::endl;
    choice.id = -1;
  }
  return choice;
}

std::string GetCudaDeviceName(int device) {
  const auto properties = ReadDeviceProperties(device);
  return properties ? properties->name : std::string();
}

std::string GetCudaComputeCapability(int device) {
  const auto properties = ReadDeviceProperties(device);
  if (!properties) return {};
  return std::to_string(properties->major) + "." + std::to_string(properties->minor);
}

size_t GetCudaDeviceMemoryMB(int device) {
  const auto properties = ReadDeviceProperties(device);
  // Shifting by 20 rounds the bytes down to MiB: 8589934592 bytes gives 8192.
  return properties ? properties->total_global_mem >> 20 : 0;
}

int InitializeCuda() {
  int count = 0;
  const DeviceStatus status = leaf::GetDeviceCount(&count);
  if (!status.Ok()) {
    std::cerr << "CUDA initialization failed: " << leaf::ErrorText(status) << std::endl;
    return -1;
  }
  return count;
}

ScopedCudaDevice::ScopedCudaDevice(int device) {
  int current = 0;
  const DeviceStatus got = leaf::GetDevice(&current);
  // When GetDevice fails, previous_ stays -1 and the destructor leaves the device alone.
  if (got.Ok() && current == device) return;  // nothing to change or restore
  const DeviceStatus set = leaf::SetDevice(device);
  if (!set.Ok()) {
    throw std::runtime_error("Unable to select CUDA device " + std::to_string(device) + " : " + leaf::ErrorText(set));
  }
  if (got.Ok()) previous_ = current;
}

ScopedCudaDevice::~ScopedCudaDevice() {
  // The status of the restore is not checked.
  if (previous_ >= 0) leaf::SetDevice(previous_);
}

}  // namespace zentrix
