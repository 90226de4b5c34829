#include "cuda/cuda_device.hpp"

#include <iostream>
#include <optional>

#include "cuda/device_leaf.hpp"

namespace zentrix {

namespace {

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

int SelectCudaDevice(int deviceId) {
  int count = 0;
  const DeviceStatus countStatus = leaf::GetDeviceCount(&count);
  if (!countStatus.Ok()) {
    std::cerr << "Unable to get the count of cuda devices: " << leaf::ErrorText(countStatus)
              << std::endl;
    return -1;
  }
  // With no device the id rules below still decide which failure is reported.
  if (count == 0) std::cerr << "No CUDA devices found." << std::endl;

  const int id = deviceId < 0 ? 0 : deviceId;
  if (deviceId >= count) {
    std::cerr << "Requested GPU id is not found." << std::endl;
    return -3;
  }
  const DeviceStatus selectStatus = leaf::SetDevice(id);
  if (!selectStatus.Ok()) {
    std::cerr << "Unable to select CUDA device " << id << " : " << leaf::ErrorText(selectStatus)
              << std::endl;
    return -1;
  }
  return id;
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
  return properties ? properties->totalGlobalMem >> 20 : 0;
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

}  // namespace zentrix
