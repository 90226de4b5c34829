// The host stand-in itself: it must be no kinder than a device.
#include "host_leaf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <Eigen/Core>
#include <complex>

#include "cuda/device_leaf.hpp"
#include "cuda/device_pointer_read.hpp"
#include "cuda/kernel_launch.hpp"

namespace zentrix::host_leaf {
namespace {

// Allocation failure is recorded through EXPECT instead of ending the test. In that case the
// caller receives nullptr.
void* DeviceBlock(size_t bytes) {
  void* pointer = nullptr;
  EXPECT_TRUE(leaf::Malloc(&pointer, bytes).Ok());
  return pointer;
}

// Matches a substring in any recorded fault, so checks depend on a distinctive fragment rather
// than on the full message.
bool HasFault(const std::vector<std::string>& faults, const std::string& part) {
  for (const auto& fault : faults) {
    if (fault.find(part) != std::string::npos) return true;
  }
  return false;
}

// A 65-byte read from a 64-byte block ends one byte past it. The device-to-device copy has a host
// source. A memset of 8 bytes at offset 60 covers bytes 60..67 of a 64-byte block. Each call
// returns kErrorInvalidValue and records a fault that names the misuse.
TEST(HostLeaf, MisusedMemoryIsReported) {
  void* block = DeviceBlock(64);
  std::vector<char> host(128);
  EXPECT_EQ(leaf::Memcpy(host.data(), block, 65, CopyKind::DeviceToHost).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "outside every live device block"));
  EXPECT_EQ(leaf::Memcpy(block, host.data(), 64, CopyKind::DeviceToDevice).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "outside every live device block"));
  EXPECT_EQ(leaf::Memset(static_cast<char*>(block) + 60, 0, 8).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "memset"));

  // Once the block is freed, freeing it again, reading from it, and freeing a host address that
  // never came from Malloc are each refused with their own fault text.
  ASSERT_TRUE(leaf::Free(block).Ok());
  EXPECT_EQ(leaf::Free(block).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "double free"));
  EXPECT_EQ(leaf::Memcpy(host.data(), block, 8, CopyKind::DeviceToHost).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "use after free"));
  EXPECT_EQ(leaf::Free(host.data()).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "not the start of a live device block"));
}

// Allocating one 16-byte block and one stream moves the live counts by exactly +1 block, +16 bytes
// and +1 stream. ResetRegistry brings every count back to a default Live.
TEST(HostLeaf, LeaksShowInTheRegistry) {
  const Live before = LiveNow();
  DeviceBlock(16);
  DeviceStream stream = nullptr;
  ASSERT_TRUE(leaf::StreamCreate(&stream).Ok());
  const Live after = LiveNow();
  EXPECT_EQ(after.device_blocks, before.device_blocks + 1);
  EXPECT_EQ(after.device_bytes, before.device_bytes + 16);
  EXPECT_EQ(after.streams, before.streams + 1);
  EXPECT_FALSE(after == before);
  ResetRegistry();  // the leak was on purpose
  EXPECT_TRUE(LiveNow() == Live{});
}

// The leaf's device address cannot be dereferenced on the host, so the read kills the child
// process. The threadsafe style runs the statement in a freshly started process, and the empty
// pattern accepts any output.
TEST(HostLeafDeathTest, HostReadThroughADeviceAddressFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* block = nullptr;
        leaf::Malloc(&block, 8);
        std::printf("%d\n", *static_cast<volatile int*>(block));
      },
      "");
}

// Fresh device and pinned memory read as NaN whether viewed as doubles or as floats, so code that
// relies on zeroed allocations fails here. A second FreeHost of the same block is reported.
TEST(HostLeaf, FreshBlocksReadAsNaN) {
  void* block = DeviceBlock(4 * sizeof(double));
  double values[4] = {};
  ASSERT_TRUE(leaf::Memcpy(values, block, sizeof values, CopyKind::DeviceToHost).Ok());
  for (double value : values) EXPECT_TRUE(std::isnan(value));
  float singles[8] = {};
  ASSERT_TRUE(leaf::Memcpy(singles, block, sizeof singles, CopyKind::DeviceToHost).Ok());
  for (float value : singles) EXPECT_TRUE(std::isnan(value));
  void* pinned = nullptr;
  ASSERT_TRUE(leaf::MallocHost(&pinned, sizeof(double)).Ok());
  EXPECT_TRUE(std::isnan(*static_cast<double*>(pinned)));
  ASSERT_TRUE(leaf::FreeHost(pinned).Ok());
  EXPECT_EQ(leaf::FreeHost(pinned).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "double free of pinned block"));
  ASSERT_TRUE(leaf::Free(block).Ok());
}

// Queued async work runs only when its own stream is synchronised. Syncing s1 first runs its copy
// from device before s0's pending write of new_value, so copy still receives old_value (1).
TEST(HostLeaf, QueuedWorkWaitsForItsSynchronisationPoint) {
  const int64_t old_value = 1, new_value = 2;
  void* device = DeviceBlock(sizeof(int64_t));
  void* copy = DeviceBlock(sizeof(int64_t));
  ASSERT_TRUE(leaf::Memcpy(device, &old_value, sizeof old_value, CopyKind::HostToDevice).Ok());
  ASSERT_TRUE(leaf::Memcpy(copy, &old_value, sizeof old_value, CopyKind::HostToDevice).Ok());
  void* pinned = nullptr;
  ASSERT_TRUE(leaf::MallocHost(&pinned, sizeof(int64_t)).Ok());
  std::memcpy(pinned, &new_value, sizeof new_value);
  DeviceStream s0 = nullptr, s1 = nullptr;
  ASSERT_TRUE(leaf::StreamCreate(&s0).Ok());
  ASSERT_TRUE(leaf::StreamCreate(&s1).Ok());

  // Worker stream 1 reads the target of a copy still queued on worker stream 0.
  ASSERT_TRUE(leaf::MemcpyAsync(device, pinned, sizeof(int64_t), CopyKind::HostToDevice, s0).Ok());
  ASSERT_TRUE(leaf::MemcpyAsync(copy, device, sizeof(int64_t), CopyKind::DeviceToDevice, s1).Ok());
  ASSERT_TRUE(leaf::StreamSynchronize(s1).Ok());
  ASSERT_TRUE(leaf::StreamSynchronize(s0).Ok());
  int64_t read = 0;
  ASSERT_TRUE(leaf::Memcpy(&read, copy, sizeof read, CopyKind::DeviceToHost).Ok());
  EXPECT_EQ(read, old_value);

  // A pinned buffer filled by a queued copy holds its old contents until the stream is synchronised.
  std::memcpy(pinned, &old_value, sizeof old_value);
  // The device already holds new_value (2) from the first s0 copy. The pinned target keeps 1 until
  // s0 is synchronised.
  ASSERT_TRUE(leaf::MemcpyAsync(pinned, device, sizeof(int64_t), CopyKind::DeviceToHost, s0).Ok());
  EXPECT_EQ(*static_cast<int64_t*>(pinned), old_value);
  ASSERT_TRUE(leaf::StreamSynchronize(s0).Ok());
  EXPECT_EQ(*static_cast<int64_t*>(pinned), new_value);

  // Default-stream work runs after everything queued on the blocking streams.
  std::memcpy(pinned, &old_value, sizeof old_value);
  // The blocking Memcpy reads only after s1's queued copy of 1 has run, so it sees 1 rather than
  // the 2 the device held before.
  ASSERT_TRUE(leaf::MemcpyAsync(device, pinned, sizeof(int64_t), CopyKind::HostToDevice, s1).Ok());
  ASSERT_TRUE(leaf::Memcpy(&read, device, sizeof read, CopyKind::DeviceToHost).Ok());
  EXPECT_EQ(read, old_value);

  // Async copies need pinned host memory; queued work never runs at a release.
  int64_t pageable = 0;
  // A pageable host address is refused for async copies. The copy queued next on s0 outlives
  // StreamDestroy: one item stays queued until DeviceSynchronize runs it, and the count then
  // returns to 0.
  EXPECT_EQ(leaf::MemcpyAsync(&pageable, device, sizeof pageable, CopyKind::DeviceToHost, s0).code,
            kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "pinned host"));
  ASSERT_TRUE(leaf::MemcpyAsync(pinned, device, sizeof(int64_t), CopyKind::DeviceToHost, s0).Ok());
  ASSERT_TRUE(leaf::StreamDestroy(s0).Ok());
  EXPECT_EQ(LiveNow().queued_work, 1u);
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  EXPECT_EQ(LiveNow().queued_work, 0u);

  ASSERT_TRUE(leaf::StreamDestroy(s1).Ok());
  ASSERT_TRUE(leaf::FreeHost(pinned).Ok());
  ASSERT_TRUE(leaf::Free(device).Ok());
  ASSERT_TRUE(leaf::Free(copy).Ok());
}

// The device array holds a device address at entry 0 and a host address at entry 1. A kernel
// reading entry 0 writes 4.5 through the translated pointer, and each Launch adds one to the
// launch count.
TEST(HostLeaf, LaunchesCheckStreamsAndPointers) {
  ConfigureDevices({HostDevice{"A"}, HostDevice{"B"}});
  void* array = DeviceBlock(2 * sizeof(void*));
  void* target = DeviceBlock(sizeof(double));
  int host_value = 0;
  void* entries[2] = {target, &host_value};
  ASSERT_TRUE(leaf::Memcpy(array, entries, sizeof entries, CopyKind::HostToDevice).Ok());

  // The shared pointer read translates device addresses and refuses host ones.
  const size_t launches = CallCount(Call::Launch);
  ASSERT_TRUE(Launch(nullptr, {array}, [&] {
                double* element = ReadDevicePointer(static_cast<double* const*>(array), 0);
                *element = 4.5;
              }).Ok());
  EXPECT_EQ(CallCount(Call::Launch), launches + 1);
  double read = 0;
  ASSERT_TRUE(leaf::Memcpy(&read, target, sizeof read, CopyKind::DeviceToHost).Ok());
  EXPECT_EQ(read, 4.5);
  // The bad read does not fail at launch. It surfaces at the next DeviceSynchronize as
  // kErrorIllegalAddress, as asynchronous device errors do.
  ASSERT_TRUE(Launch(nullptr, {array}, [&] { ReadDevicePointer(static_cast<int* const*>(array), 1); }).Ok());
  EXPECT_EQ(leaf::DeviceSynchronize().code, kErrorIllegalAddress);
  EXPECT_TRUE(HasFault(TakeFaults(), "pointer array entry 1"));
  // The fault is sticky, as on a device: later waits, copies, allocations and launches fail with it.
  EXPECT_EQ(leaf::DeviceSynchronize().code, kErrorIllegalAddress);
  EXPECT_EQ(leaf::Memcpy(&read, target, sizeof read, CopyKind::DeviceToHost).code, kErrorIllegalAddress);
  void* refused = nullptr;
  EXPECT_EQ(leaf::Malloc(&refused, 8).code, kErrorIllegalAddress);
  EXPECT_EQ(Launch(nullptr, {target}, [] {}).code, kErrorIllegalAddress);
  // Only ClearStickyError ends the sticky state. After it, synchronisation succeeds again.
  host_leaf::ClearStickyError();
  EXPECT_TRUE(leaf::DeviceSynchronize().Ok());

  // A host address among the launch arguments is refused at launch time with kErrorInvalidValue,
  // not later.
  EXPECT_EQ(Launch(nullptr, {&host_value}, [] {}).code, kErrorInvalidValue);
  EXPECT_TRUE(HasFault(TakeFaults(), "launch argument"));

  // A stream of device 1: copies on it are allowed from device 0, launches are not.
  ASSERT_TRUE(leaf::SetDevice(1).Ok());
  DeviceStream other = nullptr;
  ASSERT_TRUE(leaf::StreamCreate(&other).Ok());
  ASSERT_TRUE(leaf::SetDevice(0).Ok());
  // The launch on another device's stream is refused at once, but the async copy returns Ok.
  // GetLastError then reports the pending error once and returns 0 on the next call.
  EXPECT_EQ(Launch(other, {target}, [] {}).code, kErrorInvalidResourceHandle);
  EXPECT_TRUE(leaf::MemcpyAsync(target, array, sizeof(double), CopyKind::DeviceToDevice, other).Ok());
  EXPECT_EQ(leaf::GetLastError().code, kErrorInvalidResourceHandle);
  EXPECT_EQ(leaf::GetLastError().code, 0);
  ASSERT_TRUE(leaf::StreamSynchronize(other).Ok());
  ASSERT_TRUE(leaf::StreamDestroy(other).Ok());
  ASSERT_TRUE(leaf::Free(array).Ok());
  ASSERT_TRUE(leaf::Free(target).Ok());
}

TEST(HostLeaf, LaunchesAreRefusedAboveTheThreadsAKernelWasCompiledFor) {
  // zcopy is compiled for blocks of 32 threads.
  auto* elements = static_cast<CuComplex<double>*>(DeviceBlock(64 * sizeof(CuComplex<double>)));
  // With blocks of 64 threads, zcopy is refused with kErrorLaunchOutOfResources. That error is not
  // sticky, so the following DeviceSynchronize succeeds.
  EXPECT_TRUE(leaf::LaunchZcopy(KernelDim{1}, KernelDim{32}, elements, elements + 32, 32).Ok());
  EXPECT_EQ(leaf::LaunchZcopy(KernelDim{1}, KernelDim{64}, elements, elements + 32, 32).code,
            kErrorLaunchOutOfResources);
  EXPECT_EQ(leaf::ErrorText(DeviceStatus{kErrorLaunchOutOfResources}), "too many resources requested for launch");
  EXPECT_TRUE(leaf::DeviceSynchronize().Ok());
  ASSERT_TRUE(leaf::Free(elements).Ok());
}

TEST(HostLeaf, ThreadsOfABlockRunInASeededShuffledOrder) {
  // A copy onto its own source shifted by one element is right only if the
  // threads run in index order: in that order element 0 spreads to all.
  auto shifted = [](unsigned int seed) {
    // Thirty-two threads copy element i to i+1. In index order, thread 0 writes 0 to element 1,
    // thread 1 then copies that 0 on, and so on, so all 33 values become 0. A shuffled order
    // leaves other values, the same seed repeats the same result and another seed changes it.
    SetThreadOrderSeed(seed);
    std::vector<CuComplex<double>> values(33);
    for (size_t i = 0; i < values.size(); ++i) values[i] = {double(i), 0};
    auto* elements = static_cast<CuComplex<double>*>(DeviceBlock(values.size() * sizeof(CuComplex<double>)));
    EXPECT_TRUE(leaf::Memcpy(elements, values.data(), values.size() * sizeof(values[0]), CopyKind::HostToDevice).Ok());
    EXPECT_TRUE(leaf::LaunchZcopy(KernelDim{1}, KernelDim{32}, elements, elements + 1, 32).Ok());
    EXPECT_TRUE(leaf::Memcpy(values.data(), elements, values.size() * sizeof(values[0]), CopyKind::DeviceToHost).Ok());
    EXPECT_TRUE(leaf::Free(elements).Ok());
    std::vector<double> real;
    for (const auto& value : values) real.push_back(value.x);
    return real;
  };
  const std::vector<double> inIndexOrder(33, 0.0);
  const auto first = shifted(7);
  EXPECT_NE(first, inIndexOrder);
  EXPECT_EQ(shifted(7), first);
  EXPECT_NE(shifted(8), first);
}

TEST(HostLeaf, TheJacobiDecompositionKeepsItsToleranceAndSweepLimit) {
  using Matrix = Eigen::MatrixXcd;
  // The helper below runs a Jacobi SVD of the same random 12 x 7 matrix with a chosen tolerance
  // and sweep limit. It returns the status word and how far U's columns are from orthonormal,
  // measured as the norm of U^H U - I.
  const int m = 12;
  const int n = 7;
  const Matrix a = Matrix::Random(m, n);
  SolverHandle solver = nullptr;
  ASSERT_TRUE(leaf::SolverCreate(&solver).Ok());
  struct Outcome {
    int status_word;
    double orthogonality;  // of U's columns
  };
  auto decompose = [&](double tolerance, int sweeps) {
    GesvdjInfo info = nullptr;
    EXPECT_TRUE(leaf::SolverCreateGesvdjInfo(&info).Ok());
    EXPECT_TRUE(leaf::SolverSetGesvdjTolerance(info, tolerance).Ok());
    EXPECT_TRUE(leaf::SolverSetGesvdjMaxSweeps(info, sweeps).Ok());
    const size_t element = sizeof(std::complex<double>);
    // A is m x n and U is m x n, V is n x n, S holds n values and the status is one int. The
    // workspace is sized by the buffer-size query's lwork, and every block is freed before
    // returning.
    auto* da = static_cast<CuComplex<double>*>(DeviceBlock(size_t(m) * n * element));
    auto* du = static_cast<CuComplex<double>*>(DeviceBlock(size_t(m) * n * element));
    auto* dv = static_cast<CuComplex<double>*>(DeviceBlock(size_t(n) * n * element));
    auto* ds = static_cast<double*>(DeviceBlock(size_t(n) * sizeof(double)));
    auto* word = static_cast<int*>(DeviceBlock(sizeof(int)));
    EXPECT_TRUE(leaf::Memcpy(da, a.data(), size_t(m) * n * element, CopyKind::HostToDevice).Ok());
    int lwork = 0;
    EXPECT_TRUE(leaf::SolverGesvdjBufferSize<double>(solver, 1, m, n, da, m, ds, du, m, dv, n, &lwork, info).Ok());
    auto* work = static_cast<CuComplex<double>*>(DeviceBlock(size_t(lwork) * element));
    EXPECT_TRUE(leaf::SolverGesvdj<double>(solver, 1, m, n, da, m, ds, du, m, dv, n, work, lwork, word, info).Ok());
    EXPECT_TRUE(leaf::DeviceSynchronize().Ok());
    Outcome outcome{};
    Matrix u(m, n);
    EXPECT_TRUE(leaf::Memcpy(&outcome.status_word, word, sizeof(int), CopyKind::DeviceToHost).Ok());
    EXPECT_TRUE(leaf::Memcpy(u.data(), du, size_t(m) * n * element, CopyKind::DeviceToHost).Ok());
    outcome.orthogonality = (u.adjoint() * u - Matrix::Identity(n, n)).norm();
    for (void* block : {static_cast<void*>(da), static_cast<void*>(du), static_cast<void*>(dv),
                        static_cast<void*>(ds), static_cast<void*>(word), static_cast<void*>(work)}) {
      EXPECT_TRUE(leaf::Free(block).Ok());
    }
    EXPECT_TRUE(leaf::SolverDestroyGesvdjInfo(info).Ok());
    return outcome;
  };
  // With the tightest tolerance the decomposition converges within 100 sweeps: status 0 and
  // orthogonality below 1e-13. Tolerance 1e-2 also reports 0 but leaves an error above 1e-9. A
  // limit of one sweep gives status min(12, 7) + 1 = 8.
  const Outcome exact = decompose(2.220446049250313e-16, 100);
  EXPECT_EQ(exact.status_word, 0);
  EXPECT_LT(exact.orthogonality, 1e-13);
  const Outcome loose = decompose(1e-2, 100);
  EXPECT_EQ(loose.status_word, 0);
  EXPECT_GT(loose.orthogonality, 1e-9);  // stopped at its tolerance
  // One sweep cannot orthogonalise a random 12 x 7 matrix: min(m, n) + 1, as the library says.
  EXPECT_EQ(decompose(2.220446049250313e-16, 1).status_word, n + 1);
  EXPECT_TRUE(leaf::SolverDestroy(solver).Ok());
}

TEST(HostLeaf, InjectedFailuresHitTheNthCallOfTheirKind) {
  // Only the second Malloc fails: the first and third succeed. The failing call leaves its pointer
  // nullptr, and ErrorText returns the injected text. Without injected text, a code maps to its
  // standard message.
  FailCall(Call::Malloc, 2, kErrorMemoryAllocation, "out of device memory (injected)");
  void* first = DeviceBlock(8);
  void* second = nullptr;
  const DeviceStatus status = leaf::Malloc(&second, 8);
  EXPECT_EQ(status.code, kErrorMemoryAllocation);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(leaf::ErrorText(status), "out of device memory (injected)");
  void* third = DeviceBlock(8);
  EXPECT_EQ(leaf::ErrorText(DeviceStatus{kErrorInsufficientDriver}),
            "CUDA driver version is insufficient for CUDA runtime version");
  ASSERT_TRUE(leaf::Free(first).Ok());
  ASSERT_TRUE(leaf::Free(third).Ok());

  // More than the device holds fails as the device does.
  ConfigureDevices({HostDevice{"small", 7, 5, 1024}});
  void* big = nullptr;
  EXPECT_EQ(leaf::Malloc(&big, 1025).code, kErrorMemoryAllocation);
}

// Four threads each run 200 allocate, write, read and free rounds with sizes 32 to 35 bytes. A
// round whose read-back differs returns before Free and leaves its block live, so the final count
// of zero also catches wrong reads and not only a broken registry.
TEST(HostLeaf, WorkersOnSeveralThreadsShareTheRegistry) {
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        void* block = nullptr;
        if (!leaf::Malloc(&block, 32 + t).Ok()) return;
        const int value = i;
        leaf::Memcpy(block, &value, sizeof value, CopyKind::HostToDevice);
        int read = -1;
        leaf::Memcpy(&read, block, sizeof read, CopyKind::DeviceToHost);
        if (read != value) return;
        leaf::Free(block);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(LiveNow().device_blocks, 0u);
}

}  // namespace
}  // namespace zentrix::host_leaf
