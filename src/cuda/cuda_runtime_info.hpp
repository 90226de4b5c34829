#pragma once

namespace zentrix {

// Version of the CUDA runtime linked into the module (for example 13000);
// needs no driver or device.
int CudaRuntimeVersion();

}  // namespace zentrix
