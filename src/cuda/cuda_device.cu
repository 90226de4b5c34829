#include "cuda/cuda_device.hpp"

#include <cuda_runtime.h>

#include <iostream>
#include <optional>

namespace zentrix {

namespace {

std::optional<cudaDeviceProp> ReadDeviceProperties(int device) {
  cudaDeviceProp properties{};
  const cudaError_t status = cudaGetDeviceProperties(&properties, device);
  if (status != cudaSuccess) {
    std::cerr << "Unable to get Device Properties: " << cudaGetErrorString(status) << std::endl;
    return std::nullopt;
  }
  return properties;
}

}  // namespace

int SelectCudaDevice(int deviceId) {
  int count = 0;
  const cudaError_t countStatus = cudaGetDeviceCount(&count);
  if (countStatus != cudaSuccess) {
    std::cerr << "Unable to get the count of cuda devices: " << cudaGetErrorString(countStatus)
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
  const cudaError_t selectStatus = cudaSetDevice(id);
  if (selectStatus != cudaSuccess) {
    std::cerr << "Unable to select CUDA device " << id << " : " << cudaGetErrorString(selectStatus)
              << std::endl;
    return -1;
  }
  return id;
}

std::string GetCudaDeviceName(int device) {
  const auto properties = ReadDeviceProperties(device);
  return properties ? std::string(properties->name) : std::string();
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
  const cudaError_t status = cudaGetDeviceCount(&count);
  if (status != cudaSuccess) {
    std::cerr << "CUDA initialization failed: " << cudaGetErrorString(status) << std::endl;
    return -1;
  }
  return count;
}

}  // namespace zentrix
