#pragma once
#include <cstddef>

namespace zentrix {

// Address space held back for the moment memory runs out. The first failed
// allocation gives it back before std::bad_alloc is thrown, so that unwinding,
// the error report and the interpreter (which may need fresh thread-local
// data) still find memory, and the process survives. Arming installs the
// process's new-handler and takes the reserve again once it has been spent;
// any thread may call it (and takes the thread's thread-local data, once,
// while memory is at hand). Cheap once armed: every circuit method and every
// worker thread arms it before its work.
void ArmMemoryReserve();

// Gives the reserve back (a failure path that met an allocation failure not
// made by operator new, or that wants room for its report).
void ReleaseMemoryReserve();

// The size of the reserve, in bytes.
inline constexpr std::size_t kMemoryReserveBytes = std::size_t{64} << 20;

}  // namespace zentrix
