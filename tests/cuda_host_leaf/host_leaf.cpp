// The host stand-in for the device seam.
#include "host_leaf.hpp"
#include "device_tally.hpp"
#include "host_svd.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include <Eigen/Core>

#include "cuda/cuda_runtime_info.hpp"
#include "cuda/device_pointer_read.hpp"

namespace zentrix {

namespace host_leaf {
namespace {

// Device addresses carry bit 62: non-canonical on x86-64, so a host read faults.
constexpr std::uintptr_t kDeviceTag = std::uintptr_t(1) << 62;
// Added after each device block's size, rounded up to 256 bytes, so no two blocks are adjacent. An
// access that runs past a block's end then lands in no block, and Find rejects it.
constexpr std::uintptr_t kGap = 4096;
constexpr unsigned char kFreshByte = 0xFF;  // every float and double made of it is a NaN

// Device blocks own storage that is reached through tagged addresses. Pinned blocks are handed out
// at their storage's real address, so Translate returns a pinned address unchanged.
enum class Kind { Device, Pinned };

// One live allocation, keyed in Registry::blocks by its start address. bytes is the size that was
// requested, and it bounds every access check and the device's memory total.
struct Block {
  size_t bytes = 0;
  Kind kind = Kind::Device;
  int device = 0;
  std::unique_ptr<unsigned char[]> storage;
};

// order is drawn from one counter shared by every stream. That lets FlushDevice interleave streams
// in the order work was submitted.
struct QueuedWork {
  std::uint64_t order = 0;
  std::function<DeviceStatus()> run;
};

// destroyed marks a stream released by StreamDestroy while it still had queued work. LiveStream
// refuses such a stream, but FlushDevice still runs its queue and then erases it.
struct Stream {
  int device = 0;
  bool destroyed = false;
  std::deque<QueuedWork> queue;
};

// The device a cuBLAS or cuSOLVER handle was created on, and its bound stream. A null stream sends
// the handle's work through Submit's run-at-once path.
struct Handle {
  int device = 0;
  DeviceStream stream = nullptr;
};

// remaining counts down on each call of the matching kind in Injected. The call that brings it to
// zero returns code, and the entry is removed.
struct Injection {
  size_t remaining = 0;
  int code = 0;
};

// All shared state sits behind one mutex. Public entry points lock it and then call other entry
// points and helpers that lock it again, which is why the mutex is recursive.
struct Registry {
  std::recursive_mutex mutex;
  std::vector<HostDevice> devices = DefaultDevices();
  std::map<std::uintptr_t, Block> blocks;            // by start address
  std::map<std::uintptr_t, size_t> freed_device;     // start -> bytes, for reports
  std::set<std::uintptr_t> freed_pinned;
  // Starts with the tag bit set, so IsDeviceAddress holds for every address Malloc hands out. It
  // only grows, so a freed address is never handed out again and freed_device can name a use after
  // free.
  std::uintptr_t next_device = kDeviceTag | 0x100000;
  std::map<Stream*, std::unique_ptr<Stream>> streams;
  std::map<BlasHandleRecord*, Handle> blas_handles;
  std::map<SolverHandleRecord*, Handle> solver_handles;
  std::map<GesvdjInfoRecord*, GesvdjRecord> gesvdj_infos;
  int solver_status_word = 0;
  GesvdjRecord last_gesvdj;
  int last_gesvd_device = -1;
  // One counter for cuBLAS handles, cuSOLVER handles and gesvdj records. Each gets a distinct
  // number 16 apart that is only ever used as a map key, never dereferenced.
  std::uintptr_t next_handle = 0x1000;
  std::uint64_t next_order = 0;
  std::map<int, int> pending_error;  // device -> error of work already run, reported at the next wait
  std::set<int> faulted;             // devices whose work hit a memory fault: sticky
  // A fixed seed gives the same thread permutations on every run until SetThreadOrderSeed reseeds
  // it.
  std::mt19937 thread_order{5489u};
  std::array<size_t, static_cast<size_t>(Call::kCount)> counts{};
  // Several injections of one call kind count down together. When two reach zero on the same call,
  // the one later in the list decides the returned code.
  std::array<std::vector<Injection>, static_cast<size_t>(Call::kCount)> injections;
  // Texts registered by FailCall. ErrorText looks here before the standard table, so a registered
  // text also replaces the standard text of that code.
  std::map<int, std::string> texts;
  std::string library_problem;
  std::vector<int> built_machine_code = {75, 80, 90};
  int built_ptx = 90;
  std::vector<std::string> faults;
};

}  // namespace

bool RegistryCheckRegistered();

namespace {

// A function-local static is initialised once, even when threads race on the first call. The heap
// registry is never deleted, so calls made during static destruction still find it.
Registry& R() {
  // Outlives every static that frees device memory; naming the check links it in.
  static Registry* registry = (RegistryCheckRegistered(), new Registry);
  return *registry;
}

// One current device per thread, as the runtime keeps it. SetDevice and ConfigureDevices change it
// only for the calling thread.
thread_local int currentDevice = 0;
// Set by Result on any nonzero code and cleared only by GetLastError. Successful calls leave it
// alone, so it holds the latest failure of this thread.
thread_local int lastError = 0;

// Formats an address the way an ostream prints a void pointer, for fault texts.
std::string Hex(const void* address) {
  std::ostringstream text;
  text << address;
  return text.str();
}

// Faults pile up until TakeFaults or ResetRegistry empties the list. Every caller already holds
// the mutex.
void AddFault(const std::string& text) { R().faults.push_back(text); }

// Every leaf entry point passes its code through here, so lastError always reflects the newest
// failure.
DeviceStatus Result(int code) {
  if (code != 0) lastError = code;
  return DeviceStatus{code};
}

// Counts the call and gives the injected failure, if this call is the one.
int Injected(Call kind) {
  Registry& r = R();
  const auto index = static_cast<size_t>(kind);
  // Every call is counted and tallied against the current device, including the one an injection
  // makes fail, before the injections are consulted.
  ++r.counts[index];
  TallyDeviceCall(kind, currentDevice);
  int code = 0;
  auto& list = r.injections[index];
  // Each entry counts down on its own. For example, FailCall(kind, 3, code) pushes remaining 3, so
  // the third call of that kind after it returns code.
  for (auto it = list.begin(); it != list.end();) {
    if (--it->remaining == 0) {
      code = it->code;
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  return code;
}

bool IsDeviceAddress(const void* address) {
  // Tests only the tag bit. Whether a live block holds the address is Find's job.
  return (reinterpret_cast<std::uintptr_t>(address) & kDeviceTag) != 0;
}

// The live block holding [address, address + bytes), of the given kind.
Block* Find(const void* address, size_t bytes, Kind kind, std::uintptr_t* start = nullptr) {
  Registry& r = R();
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  // upper_bound gives the first block starting after the address. The block just before it is the
  // only one that can contain the address.
  auto it = r.blocks.upper_bound(at);
  if (it == r.blocks.begin()) return nullptr;
  --it;
  Block& block = it->second;
  // With offset = at - start, the range fits when offset <= size and bytes <= size - offset;
  // neither test adds, so large values cannot wrap. Example: a 100-byte block and an 8-byte access
  // at offset 96 gives 8 > 4, so it is rejected. A block of the other kind is rejected too.
  if (block.kind != kind || at - it->first > block.bytes || bytes > block.bytes - (at - it->first)) return nullptr;
  if (start) *start = it->first;
  return &block;
}

// Runs the same predecessor search over freed ranges. Because addresses are never reused, a hit
// means the address lies in a block that was freed.
bool InFreedDeviceBlock(const void* address) {
  Registry& r = R();
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  auto it = r.freed_device.upper_bound(at);
  if (it == r.freed_device.begin()) return false;
  --it;
  return at - it->first < it->second;
}

// Reports why an address range is not usable as the given kind.
void ReportOutside(const char* what, const void* address, size_t bytes, Kind kind) {
  const char* kindName = kind == Kind::Device ? "device" : "pinned host";
  // Only device addresses get a use-after-free text, because freed pinned blocks keep just their
  // start address and no size.
  if (kind == Kind::Device && InFreedDeviceBlock(address)) {
    AddFault(std::string("use after free: ") + what + " at " + Hex(address));
  } else {
    AddFault(std::string(what) + " of " + std::to_string(bytes) + " bytes at " + Hex(address) +
             " is outside every live " + kindName + " block");
  }
}

// Returns null without reporting, so each caller chooses the fault text. A device address becomes
// its offset into the block's storage.
unsigned char* Translate(const void* address, size_t bytes, Kind kind) {
  std::uintptr_t start = 0;
  Block* block = Find(address, bytes, kind, &start);
  if (block == nullptr) return nullptr;
  if (kind == Kind::Pinned) return static_cast<unsigned char*>(const_cast<void*>(address));
  return block->storage.get() + (reinterpret_cast<std::uintptr_t>(address) - start);
}

// Where a copy's side points: device memory, pinned host memory, or any host memory.
unsigned char* Side(const char* what, const void* address, size_t bytes, bool device, bool pinnedOnly) {
  // A device side must lie entirely inside one live device block.
  if (device) {
    unsigned char* host = Translate(address, bytes, Kind::Device);
    if (host == nullptr) ReportOutside(what, address, bytes, Kind::Device);
    return host;
  }
  // A host side given a tagged address is refused before anything reads through it.
  if (IsDeviceAddress(address)) {
    AddFault(std::string(what) + " names device address " + Hex(address) + " as host memory");
    return nullptr;
  }
  // pinnedOnly is set by the async copies, which accept only pinned host memory. Synchronous
  // copies fall through and take any host pointer without a check.
  if (pinnedOnly) {
    unsigned char* host = Translate(address, bytes, Kind::Pinned);
    if (host == nullptr) ReportOutside(what, address, bytes, Kind::Pinned);
    return host;
  }
  return static_cast<unsigned char*>(const_cast<void*>(address));
}

// HostToHost makes both predicates false, so both sides are treated as host memory.
bool TargetIsDevice(CopyKind kind) { return kind == CopyKind::HostToDevice || kind == CopyKind::DeviceToDevice; }
bool SourceIsDevice(CopyKind kind) { return kind == CopyKind::DeviceToHost || kind == CopyKind::DeviceToDevice; }

int DoCopy(void* target, const void* source, size_t bytes, CopyKind kind, bool async) {
  // A zero-byte copy succeeds before either address is checked, so null or stale pointers pass
  // when nothing moves. The target is checked before the source, so one bad copy reports one
  // fault. memmove is used because device-to-device ranges may overlap inside one block.
  if (bytes == 0) return 0;
  unsigned char* to = Side("copy target", target, bytes, TargetIsDevice(kind), async);
  if (to == nullptr) return kErrorInvalidValue;
  const unsigned char* from = Side("copy source", source, bytes, SourceIsDevice(kind), async);
  if (from == nullptr) return kErrorInvalidValue;
  std::memmove(to, from, bytes);
  return 0;
}

// A failure is stored as the device's pending error and replaces any earlier one. An
// illegal-address failure also marks the device faulted, which Sticky and TakePendingError report
// until ClearStickyError.
int RunWork(QueuedWork& work, int device) {
  const DeviceStatus status = work.run();
  if (!status.Ok()) R().pending_error[device] = status.code;
  if (status.code == kErrorIllegalAddress) R().faulted.insert(device);
  return status.code;
}

// The sticky error of the current device, or 0.
int Sticky() { return R().faulted.count(currentDevice) != 0 ? kErrorIllegalAddress : 0; }

// Runs the queued work of every stream of the device, oldest first; destroyed
// streams whose queue is empty go.
void FlushDevice(int device) {
  Registry& r = R();
  // Each pass picks, among the device's streams, the one whose front work has the smallest order,
  // so work runs in global submission order. Example: stream A holds orders 1 and 4, B holds 2;
  // they run as 1, 2, 4.
  for (;;) {
    Stream* oldest = nullptr;
    for (auto& [key, stream] : r.streams) {
      if (stream->device != device || stream->queue.empty()) continue;
      if (oldest == nullptr || stream->queue.front().order < oldest->queue.front().order) oldest = stream.get();
    }
    if (oldest == nullptr) break;
    // Work is taken off the queue before it runs, so failing work is not run again at the next
    // flush.
    QueuedWork work = std::move(oldest->queue.front());
    oldest->queue.pop_front();
    RunWork(work, device);
  }
  // Sweeps every stream, not just this device's, once the queues are drained, and erases each
  // destroyed stream that has nothing left.
  for (auto it = r.streams.begin(); it != r.streams.end();) {
    it = it->second->destroyed && it->second->queue.empty() ? r.streams.erase(it) : std::next(it);
  }
}

int TakePendingError(int device) {
  Registry& r = R();
  // A faulted device reports an illegal address without consuming anything. Otherwise the pending
  // error is returned once and then cleared.
  if (r.faulted.count(device) != 0) return kErrorIllegalAddress;
  auto it = r.pending_error.find(device);
  if (it == r.pending_error.end()) return 0;
  const int code = it->second;
  r.pending_error.erase(it);
  return code;
}

Stream* LiveStream(DeviceStream handle) {
  // A stream handle is its Stream record's address, used only as a map key. An unknown or
  // destroyed handle gives null without being dereferenced.
  auto& streams = R().streams;
  auto it = streams.find(reinterpret_cast<Stream*>(handle));
  if (it == streams.end() || it->second->destroyed) return nullptr;
  return it->second.get();
}

// Runs work at once on the default stream (after everything queued on the
// device's blocking streams) or queues it on a stream.
int Submit(DeviceStream handle, std::function<DeviceStatus()> run) {
  Registry& r = R();
  // The null stream first drains every queued stream of the current device and then runs the work
  // at once. So work submitted earlier on any stream runs before it.
  if (handle == nullptr) {
    FlushDevice(currentDevice);
    // Its failure, like any failure of work already run, shows at the next wait.
    QueuedWork work{r.next_order++, std::move(run)};
    RunWork(work, currentDevice);
    return 0;
  }
  Stream* stream = LiveStream(handle);
  if (stream == nullptr) return kErrorInvalidResourceHandle;
  // The work takes its order number now, so a later flush places it correctly among other streams.
  // The stream's device is not compared with the current device here; LaunchChecked does that for
  // launches.
  stream->queue.push_back({r.next_order++, std::move(run)});
  return 0;
}

const std::map<int, std::string>& StandardTexts() {
  // Codes found neither here nor among registered texts get "unrecognized error code" from
  // ErrorText.
  static const std::map<int, std::string> texts = {
      {0, "no error"},
      {kErrorInvalidValue, "invalid argument"},
      {kErrorMemoryAllocation, "out of memory"},
      {kErrorInvalidConfiguration, "invalid configuration argument"},
      {kErrorInsufficientDriver, "CUDA driver version is insufficient for CUDA runtime version"},
      {kErrorInvalidDevice, "invalid device ordinal"},
      {kErrorNoKernelImage, "no kernel image is available for execution on the device"},
      {kErrorInvalidResourceHandle, "invalid resource handle"},
      {kErrorIllegalAddress, "an illegal memory access was encountered"},
      {kErrorLaunchOutOfResources, "too many resources requested for launch"},
  };
  return texts;
}

// Sums the requested sizes of this device's live device blocks. The rounding and gap between
// addresses are not counted, and pinned blocks are not counted.
size_t DeviceBytesInUse(int device) {
  size_t bytes = 0;
  for (const auto& [start, block] : R().blocks) {
    if (block.kind == Kind::Device && block.device == device) bytes += block.bytes;
  }
  return bytes;
}

template <class Record, class Map>
Record* NewHandle(Map& handles) {
  Registry& r = R();
  auto* handle = reinterpret_cast<Record*>(r.next_handle);
  r.next_handle += 16;
  handles[handle] = Handle{currentDevice, nullptr};
  return handle;
}

}  // namespace

// One device of compute capability 7.5 with 1 << 30 bytes of global memory; Malloc checks
// allocations against that memory size.
std::vector<HostDevice> DefaultDevices() { return {HostDevice{"Host stand-in", 7, 5, size_t(1) << 30}}; }

// Live blocks keep their device index even if the new list is shorter. Only the calling thread's
// current device is reset to 0.
void ConfigureDevices(std::vector<HostDevice> devices) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  R().devices = std::move(devices);
  currentDevice = 0;
}

// Read by CheckKernelImage. ClearInjections restores the values the registry starts with.
void SetBuiltArchitectures(std::vector<int> machineCode, int ptx) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  R().built_machine_code = std::move(machineCode);
  R().built_ptx = ptx;
}

void FailCall(Call kind, size_t nth, int code, const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // nth 0 counts as 1, so the very next call fails. A non-empty text stays registered for its code
  // until ClearInjections, and it applies to every status with that code.
  R().injections[static_cast<size_t>(kind)].push_back({nth == 0 ? 1 : nth, code});
  if (!text.empty()) R().texts[code] = text;
}

// A non-empty problem makes CreateHandle refuse new cuBLAS and cuSOLVER handles, and
// GpuLibraryProblem returns it.
void SetGpuLibraryProblem(const std::string& problem) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  R().library_problem = problem;
}

// Clears only the settings that steer failures. Live blocks, streams, handles and faults stay, and
// call counts are not zeroed here or in ResetRegistry.
void ClearInjections() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  for (auto& list : R().injections) list.clear();
  R().texts.clear();
  R().library_problem.clear();
  R().solver_status_word = 0;
  R().built_machine_code = {75, 80, 90};
  R().built_ptx = 90;
}

// The value the two SVD calls write to devInfo. It is read when the call is made, not when its
// queued work runs.
void SetSolverStatusWord(int value) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  R().solver_status_word = value;
}

// Captured when SolverGesvdj accepts its arguments, so it is set even if the queued job later
// faults.
GesvdjRecord LastGesvdj() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  return R().last_gesvdj;
}

int LastGesvdDevice() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  return R().last_gesvd_device;
}

// Counts run from the registry's creation. No reset zeroes them, so compare differences between
// two readings.
size_t CallCount(Call kind) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  return R().counts[static_cast<size_t>(kind)];
}

// Pinned blocks are counted but their bytes are not summed. Destroyed streams that still hold work
// count as streams, and queued_work adds up every queue.
Live LiveNow() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  Registry& r = R();
  Live live;
  for (const auto& [start, block] : r.blocks) {
    if (block.kind == Kind::Device) {
      ++live.device_blocks;
      live.device_bytes += block.bytes;
    } else {
      ++live.pinned_blocks;
    }
  }
  for (const auto& [key, stream] : r.streams) {
    ++live.streams;
    live.queued_work += stream->queue.size();
  }
  live.blas_handles = r.blas_handles.size();
  live.solver_handles = r.solver_handles.size();
  live.gesvdj_infos = r.gesvdj_infos.size();
  return live;
}

std::string Describe(const Live& live) {
  std::ostringstream text;
  text << live.device_blocks << " device blocks (" << live.device_bytes << " bytes), " << live.pinned_blocks
       << " pinned blocks, " << live.streams << " streams, " << live.queued_work << " queued works, "
       << live.blas_handles << " cuBLAS handles, " << live.solver_handles << " cuSOLVER handles, "
       << live.gesvdj_infos << " gesvdj parameter objects";
  return text.str();
}

// Hands over the faults collected so far and leaves the list empty.
std::vector<std::string> TakeFaults() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  return std::exchange(R().faults, {});
}

// Drops all state without running queued work. next_device and next_handle keep growing, so an
// address from before the reset matches no new block. Because freed_device is emptied, such an
// address is reported as outside every live block rather than as a use after free.
void ResetRegistry() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  Registry& r = R();
  r.blocks.clear();
  r.freed_device.clear();
  r.freed_pinned.clear();
  r.streams.clear();
  r.blas_handles.clear();
  r.solver_handles.clear();
  r.gesvdj_infos.clear();
  r.pending_error.clear();
  r.faulted.clear();
  r.faults.clear();
}

// Affects only the calling thread's current device. Its faulted mark and its pending error both
// go.
void ClearStickyError() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  R().faulted.erase(currentDevice);
  R().pending_error.erase(currentDevice);
}

void SetThreadOrderSeed(unsigned int seed) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  R().thread_order.seed(seed);
}

// Returns a shuffled permutation of thread indices 0 to x*y*z - 1; for example, a 4x2x1 block
// gives a shuffle of 0..7. Each call advances the shared generator.
std::vector<size_t> NextThreadOrder(KernelDim block) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  std::vector<size_t> order(size_t(block.x) * block.y * block.z);
  std::iota(order.begin(), order.end(), size_t(0));
  std::shuffle(order.begin(), order.end(), R().thread_order);
  return order;
}

namespace {

DeviceStatus LaunchChecked(DeviceStream stream, const void* const* first, const void* const* last,
                           std::function<void()> body) {
  // The order is: sticky fault, then stream validity and device, then each pointer argument.
  // Nothing is queued when any check fails.
  if (const int code = Sticky()) return Result(code);
  if (stream != nullptr) {
    Stream* live = LiveStream(stream);
    // The device refuses work on a stream of another device.
    if (live == nullptr || live->device != currentDevice) return Result(kErrorInvalidResourceHandle);
  }
  // Each argument is only checked to start inside a live device block. How far the kernel reads is
  // checked access by access through HostAddress when the body runs.
  for (const void* const* pointer = first; pointer != last; ++pointer) {
    if (Find(*pointer, 1, Kind::Device) == nullptr) {
      ReportOutside("launch argument", *pointer, 1, Kind::Device);
      return Result(kErrorInvalidValue);
    }
  }
  // A Fault thrown by HostAddress inside the body becomes an illegal-address status, which RunWork
  // turns into a faulted device. The launch itself reports only Submit's result.
  return Result(Submit(stream, [body = std::move(body)]() -> DeviceStatus {
    try {
      body();
    } catch (const Fault&) {
      return DeviceStatus{kErrorIllegalAddress};
    }
    return DeviceStatus{};
  }));
}

bool GeometryAccepted(KernelDim grid, KernelDim block) {
  // Every dimension must be nonzero, and each block dimension must fit its limit. The product must
  // also be at most 1024 threads. Example: a 32x32x2 block has 2048 threads and is rejected,
  // though each dimension fits.
  if (grid.x == 0 || grid.y == 0 || grid.z == 0 || block.x == 0 || block.y == 0 || block.z == 0) return false;
  if (block.x > 1024 || block.y > 1024 || block.z > 64) return false;
  if (std::uint64_t(block.x) * block.y * block.z > 1024) return false;
  return grid.x <= 0x7FFFFFFFu && grid.y <= 65535 && grid.z <= 65535;
}

}  // namespace

DeviceStatus Launch(DeviceStream stream, std::initializer_list<const void*> devicePointers,
                    std::function<void()> body) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // Counted as a launch and possibly failed by injection before any check. Every pointer given
  // must be a live device address; null is refused, unlike in LaunchGrid.
  if (const int code = Injected(Call::Launch)) return Result(code);
  return LaunchChecked(stream, devicePointers.begin(), devicePointers.end(), std::move(body));
}

DeviceStatus LaunchGrid(DeviceStream stream, KernelDim grid, KernelDim block,
                        const std::vector<const void*>& devicePointers, std::function<void()> body,
                        unsigned int maxThreadsPerBlock) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::Launch)) return Result(code);
  // Geometry is checked before the kernel's thread limit. A block that is both malformed and too
  // large therefore gives invalid configuration.
  if (!GeometryAccepted(grid, block)) return Result(kErrorInvalidConfiguration);
  // A kernel compiled for at most maxThreadsPerBlock threads cannot run a larger block.
  if (std::uint64_t(block.x) * block.y * block.z > maxThreadsPerBlock) return Result(kErrorLaunchOutOfResources);
  std::vector<const void*> checked;
  // Null pointers are dropped before the check, so kernels may pass null for optional arguments.
  for (const void* pointer : devicePointers) {
    if (pointer != nullptr) checked.push_back(pointer);
  }
  return LaunchChecked(stream, checked.data(), checked.data() + checked.size(), std::move(body));
}

// The path kernel bodies and library jobs use to reach device memory. It records the fault and
// then throws Fault, which LaunchChecked and RunGuarded turn into an illegal-address status.
void* HostAddress(const void* deviceAddress, size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  unsigned char* host = Translate(deviceAddress, bytes, Kind::Device);
  if (host == nullptr) {
    ReportOutside("kernel access", deviceAddress, bytes, Kind::Device);
    throw Fault("kernel access outside a live device block");
  }
  return host;
}

}  // namespace host_leaf

using namespace host_leaf;

void* HostReadDevicePointer(const void* array, size_t index) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // Entry i sits at byte offset i * sizeof(void*); with 8-byte pointers, entry 3 is at offset 24.
  // The array itself must lie in a live device block.
  const auto* slot = static_cast<const unsigned char*>(array) + index * sizeof(void*);
  void* value = nullptr;
  std::memcpy(&value, HostAddress(slot, sizeof(void*)), sizeof(void*));
  // The entry must be a tagged address inside a live device block. Only its first byte is checked;
  // the caller's later accesses through the returned host pointer are not.
  if (!IsDeviceAddress(value) || Find(value, 1, Kind::Device) == nullptr) {
    AddFault("pointer array entry " + std::to_string(index) + " holds " + Hex(value) +
             ", not an address in a live device block");
    throw Fault("pointer array entry is not a device address");
  }
  return HostAddress(value, 1);
}

int CudaRuntimeVersion() { return 13000; }

namespace leaf {

DeviceStatus Malloc(void** pointer, size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  Registry& r = R();
  *pointer = nullptr;
  // Injection is checked before the sticky fault. On every failure *pointer stays null.
  if (const int code = Injected(Call::Malloc)) return Result(code);
  if (const int code = Sticky()) return Result(code);
  // Zero bytes succeeds with a null pointer and creates no block, and Free accepts that null
  // later.
  if (bytes == 0) return Result(0);
  const int device = currentDevice;
  // The list may be empty or shorter than this thread's current device after another thread's
  // ConfigureDevices; then every allocation fails here.
  if (device >= static_cast<int>(r.devices.size())) return Result(kErrorInvalidDevice);
  const size_t used = DeviceBytesInUse(device);
  // Free memory is the capacity minus min(used, capacity), so usage beyond capacity gives 0 rather
  // than wrapping. Example: with 1 << 30 bytes and 1000 in use, up to 2^30 - 1000 bytes more are
  // granted.
  if (bytes > r.devices[device].memory_bytes - std::min(used, r.devices[device].memory_bytes)) {
    return Result(kErrorMemoryAllocation);
  }
  // nothrow new turns host exhaustion into a memory-allocation status instead of an exception.
  Block block{bytes, Kind::Device, device, std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes])};
  if (!block.storage) return Result(kErrorMemoryAllocation);
  std::memset(block.storage.get(), kFreshByte, bytes);  // the device does not clear new memory
  const std::uintptr_t start = r.next_device;
  // Example: 1000 bytes rounds to (1000 + 255) / 256 * 256 = 1024, so the next block starts 1024 +
  // 4096 bytes later.
  r.next_device += (bytes + 255) / 256 * 256 + kGap;
  r.blocks.emplace(start, std::move(block));
  *pointer = reinterpret_cast<void*>(start);
  return Result(0);
}

DeviceStatus Free(void* pointer) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  Registry& r = R();
  if (const int code = Injected(Call::Free)) return Result(code);
  if (pointer == nullptr) return Result(0);
  const auto start = reinterpret_cast<std::uintptr_t>(pointer);
  // Only the exact start of a live device block is freed. An interior address or a pinned pointer
  // is refused.
  auto it = r.blocks.find(start);
  if (it == r.blocks.end() || it->second.kind != Kind::Device) {
    // Device addresses are never reused, so a start recorded in freed_device means this block was
    // already freed.
    if (r.freed_device.count(start) != 0) {
      AddFault("double free of device block " + Hex(pointer));
    } else {
      AddFault("free of " + Hex(pointer) + ", which is not the start of a live device block");
    }
    return Result(kErrorInvalidValue);
  }
  // The freed range is kept so later accesses inside it are reported as use after free.
  r.freed_device[start] = it->second.bytes;
  r.blocks.erase(it);
  return Result(0);
}

DeviceStatus MallocHost(void** pointer, size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  Registry& r = R();
  *pointer = nullptr;
  if (const int code = Injected(Call::MallocHost)) return Result(code);
  // No sticky check and no memory limit apply. A zero-byte request still allocates one byte so the
  // block has an address of its own.
  Block block{bytes, Kind::Pinned, currentDevice,
              std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[std::max<size_t>(bytes, 1)])};
  if (!block.storage) return Result(kErrorMemoryAllocation);
  std::memset(block.storage.get(), kFreshByte, bytes);
  const auto start = reinterpret_cast<std::uintptr_t>(block.storage.get());
  // The host allocator may hand back an address freed earlier. Forgetting that old free keeps a
  // later FreeHost from being misreported as a double free.
  r.freed_pinned.erase(start);
  *pointer = block.storage.get();
  r.blocks.emplace(start, std::move(block));
  return Result(0);
}

DeviceStatus FreeHost(void* pointer) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  Registry& r = R();
  if (const int code = Injected(Call::FreeHost)) return Result(code);
  if (pointer == nullptr) return Result(0);
  const auto start = reinterpret_cast<std::uintptr_t>(pointer);
  auto it = r.blocks.find(start);
  if (it == r.blocks.end() || it->second.kind != Kind::Pinned) {
    AddFault((r.freed_pinned.count(start) != 0 ? "double free of pinned block " : "free of unknown pinned block ") +
             Hex(pointer));
    return Result(kErrorInvalidValue);
  }
  r.freed_pinned.insert(start);
  r.blocks.erase(it);
  return Result(0);
}

DeviceStatus Memset(void* pointer, int value, size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::Memset)) return Result(code);
  if (const int code = Sticky()) return Result(code);
  // Memset waits for queued work first, so it lands after that work. It accepts a device block, or
  // a pinned block when no device block matches, and reports a miss as a device range.
  FlushDevice(currentDevice);
  if (bytes == 0) return Result(0);
  unsigned char* host = Translate(pointer, bytes, Kind::Device);
  if (host == nullptr) host = Translate(pointer, bytes, Kind::Pinned);
  if (host == nullptr) {
    ReportOutside("memset", pointer, bytes, Kind::Device);
    return Result(kErrorInvalidValue);
  }
  std::memset(host, value, bytes);
  return Result(0);
}

DeviceStatus Memcpy(void* target, const void* source, size_t bytes, CopyKind kind) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::Memcpy)) return Result(code);
  if (const int code = Sticky()) return Result(code);
  // Synchronous: queued work runs first. Host sides may be any host memory.
  FlushDevice(currentDevice);
  return Result(DoCopy(target, source, bytes, kind, false));
}

DeviceStatus MemcpyAsync(void* target, const void* source, size_t bytes, CopyKind kind, DeviceStream stream) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::MemcpyAsync)) return Result(code);
  if (const int code = Sticky()) return Result(code);
  // The null stream copies at once after the flush, but it still requires pinned host memory.
  if (stream == nullptr) {
    FlushDevice(currentDevice);
    return Result(DoCopy(target, source, bytes, kind, true));
  }
  if (LiveStream(stream) == nullptr) return Result(kErrorInvalidResourceHandle);
  // Checked now, as the runtime checks its arguments, and again when the copy runs.
  if (bytes != 0 && (Side("copy target", target, bytes, TargetIsDevice(kind), true) == nullptr ||
                     Side("copy source", source, bytes, SourceIsDevice(kind), true) == nullptr)) {
    return Result(kErrorInvalidValue);
  }
  // Pointers and sizes are captured by value and checked again when the copy runs. A block freed
  // between submission and the run therefore fails at that point.
  return Result(Submit(stream, [=]() { return DeviceStatus{DoCopy(target, source, bytes, kind, true)}; }));
}

namespace {

// A strided copy as rows of a column-major block; each side checked as one span.
int DoCopy2D(void* target, size_t targetPitch, const void* source, size_t sourcePitch, size_t width, size_t height,
             CopyKind kind, bool async) {
  if (width == 0 || height == 0) return 0;
  // A width larger than either pitch would make rows overlap, so it is refused.
  if (width > targetPitch || width > sourcePitch) return kErrorInvalidValue;
  // The span runs from the first row's start to the last row's end. Example: pitch 64, width 40,
  // height 3 gives 64 * 2 + 40 = 168 bytes.
  const size_t targetSpan = targetPitch * (height - 1) + width;
  const size_t sourceSpan = sourcePitch * (height - 1) + width;
  unsigned char* to = Side("copy target", target, targetSpan, TargetIsDevice(kind), async);
  if (to == nullptr) return kErrorInvalidValue;
  const unsigned char* from = Side("copy source", source, sourceSpan, SourceIsDevice(kind), async);
  if (from == nullptr) return kErrorInvalidValue;
  for (size_t r = 0; r < height; ++r) std::memmove(to + r * targetPitch, from + r * sourcePitch, width);
  return 0;
}

}  // namespace

DeviceStatus Memcpy2D(void* target, size_t targetPitch, const void* source, size_t sourcePitch, size_t widthBytes,
                      size_t height, CopyKind kind) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::Memcpy2D)) return Result(code);
  if (const int code = Sticky()) return Result(code);
  FlushDevice(currentDevice);
  return Result(DoCopy2D(target, targetPitch, source, sourcePitch, widthBytes, height, kind, false));
}

DeviceStatus Memcpy2DAsync(void* target, size_t targetPitch, const void* source, size_t sourcePitch,
                           size_t widthBytes, size_t height, CopyKind kind, DeviceStream stream) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::Memcpy2DAsync)) return Result(code);
  if (const int code = Sticky()) return Result(code);
  if (stream == nullptr) {
    FlushDevice(currentDevice);
    return Result(DoCopy2D(target, targetPitch, source, sourcePitch, widthBytes, height, kind, true));
  }
  // On a stream, the addresses are checked only when the queued copy runs, and a failure shows at
  // the next wait.
  if (LiveStream(stream) == nullptr) return Result(kErrorInvalidResourceHandle);
  return Result(Submit(stream, [=]() {
    return DeviceStatus{DoCopy2D(target, targetPitch, source, sourcePitch, widthBytes, height, kind, true)};
  }));
}

DeviceStatus StreamCreate(DeviceStream* stream) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  *stream = nullptr;
  if (const int code = Injected(Call::StreamCreate)) return Result(code);
  // The stream belongs to the thread's current device. Its handle is the record's own address.
  auto record = std::make_unique<Stream>();
  record->device = currentDevice;
  Stream* key = record.get();
  R().streams.emplace(key, std::move(record));
  *stream = reinterpret_cast<DeviceStream>(key);
  return Result(0);
}

// Queued work stays queued: it runs at the device's next synchronisation point.
DeviceStatus StreamDestroy(DeviceStream stream) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::StreamDestroy)) return Result(code);
  Stream* record = LiveStream(stream);
  if (record == nullptr) {
    // Destroying a stream twice, or destroying an unknown handle, records a fault.
    AddFault("destroy of " + Hex(stream) + ", which is not a live stream");
    return Result(kErrorInvalidResourceHandle);
  }
  record->destroyed = true;
  // An empty stream goes at once. One with queued work is erased by FlushDevice after its queue is
  // drained.
  if (record->queue.empty()) R().streams.erase(record);
  return Result(0);
}

DeviceStatus StreamSynchronize(DeviceStream stream) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::StreamSynchronize)) return Result(code);
  if (const int code = Sticky()) return Result(code);
  // The null stream waits for every queue of the current device and returns the device's pending
  // error.
  if (stream == nullptr) {
    FlushDevice(currentDevice);
    return Result(TakePendingError(currentDevice));
  }
  Stream* record = LiveStream(stream);
  if (record == nullptr) return Result(kErrorInvalidResourceHandle);
  int failed = 0;
  // A named stream runs only its own queue in order, leaving other streams queued. The status is
  // the last failure among its work.
  while (!record->queue.empty()) {
    QueuedWork work = std::move(record->queue.front());
    record->queue.pop_front();
    if (const int code = RunWork(work, record->device)) failed = code;
  }
  // A failure seen here also clears the device's pending error, so the next wait does not report
  // it again.
  if (failed != 0) TakePendingError(record->device);
  return Result(failed);
}

DeviceStatus DeviceSynchronize() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // A failed wait still waited: the queued work has run when it returns.
  const int injected = Injected(Call::DeviceSynchronize);
  FlushDevice(currentDevice);
  if (injected != 0) return Result(injected);
  return Result(TakePendingError(currentDevice));
}

// Per thread and lock-free: returns the last failure and resets it to success.
DeviceStatus GetLastError() { return DeviceStatus{std::exchange(lastError, 0)}; }

std::string ErrorText(DeviceStatus status) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  auto injected = R().texts.find(status.code);
  // A text registered by FailCall wins over the standard text for the same code.
  if (injected != R().texts.end()) return injected->second;
  auto standard = StandardTexts().find(status.code);
  return standard != StandardTexts().end() ? standard->second : "unrecognized error code";
}

DeviceStatus GetDeviceCount(int* count) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::GetDeviceCount)) return Result(code);
  *count = static_cast<int>(R().devices.size());
  return Result(0);
}

DeviceStatus SetDevice(int device) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SetDevice)) return Result(code);
  if (device < 0 || device >= static_cast<int>(R().devices.size())) return Result(kErrorInvalidDevice);
  // Changes only the calling thread's device; streams and handles keep the device they were made
  // on.
  currentDevice = device;
  return Result(0);
}

DeviceStatus GetDevice(int* device) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::GetDevice)) return Result(code);
  *device = currentDevice;
  return Result(0);
}

DeviceStatus GetDeviceProperties(DeviceProperties* properties, int device) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::GetDeviceProperties)) return Result(code);
  if (device < 0 || device >= static_cast<int>(R().devices.size())) return Result(kErrorInvalidDevice);
  // Only the name, capability and memory size are filled.
  const HostDevice& d = R().devices[device];
  properties->name = d.name;
  properties->major = d.major;
  properties->minor = d.minor;
  properties->total_global_mem = d.memory_bytes;
  return Result(0);
}

DeviceStatus CheckKernelImage() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::CheckKernelImage)) return Result(code);
  const HostDevice& d = R().devices.at(static_cast<size_t>(currentDevice));
  // Example: the default device 7.5 gives 75. A PTX level of 90 is above it and does not count.
  // Machine code 75 has major 7 and minor 5, which is at most 5, so the image runs.
  const int capability = 10 * d.major + d.minor;
  bool runs = R().built_ptx != 0 && R().built_ptx <= capability;
  for (const int arch : R().built_machine_code) runs = runs || (arch / 10 == d.major && arch % 10 <= d.minor);
  return Result(runs ? 0 : kErrorNoKernelImage);
}

std::string GpuLibraryProblem() {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // Counted for CallCount, but any injected code is ignored.
  Injected(Call::GpuLibraryProblem);
  return R().library_problem;
}

namespace {

constexpr int kLibraryNotInitialized = 1;
constexpr int kLibraryInvalidValue = 7;

template <class Record, class Map>
LibraryStatus CreateHandle(Call kind, Map& handles, Record** handle) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  *handle = nullptr;
  if (const int code = Injected(kind)) return LibraryStatus{code};
  if (!R().library_problem.empty()) return LibraryStatus{kLibraryNotInitialized};
  *handle = NewHandle<Record>(handles);
  return LibraryStatus{};
}

template <class Record, class Map>
LibraryStatus DestroyHandle(Call kind, Map& handles, Record* handle, const char* name) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(kind)) return LibraryStatus{code};
  if (handles.erase(handle) == 0) {
    AddFault(std::string("destroy of ") + Hex(handle) + ", which is not a live " + name + " handle");
    return LibraryStatus{kLibraryNotInitialized};
  }
  return LibraryStatus{};
}

template <class Record, class Map>
LibraryStatus BindStream(Call kind, Map& handles, Record* handle, DeviceStream stream) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(kind)) return LibraryStatus{code};
  auto it = handles.find(handle);
  if (it == handles.end()) return LibraryStatus{kLibraryNotInitialized};
  if (stream != nullptr && LiveStream(stream) == nullptr) return LibraryStatus{kLibraryInvalidValue};
  it->second.stream = stream;
  return LibraryStatus{};
}

}  // namespace

LibraryStatus BlasCreate(BlasHandle* handle) { return CreateHandle(Call::BlasCreate, R().blas_handles, handle); }
// Like cublasDestroy, waits for the device first.
LibraryStatus BlasDestroy(BlasHandle handle) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // Queued work is drained before the injection check, so even a failing destroy has waited.
  FlushDevice(currentDevice);
  return DestroyHandle(Call::BlasDestroy, R().blas_handles, handle, "cuBLAS");
}
LibraryStatus BlasSetStream(BlasHandle handle, DeviceStream stream) {
  return BindStream(Call::BlasSetStream, R().blas_handles, handle, stream);
}
LibraryStatus SolverCreate(SolverHandle* handle) {
  return CreateHandle(Call::SolverCreate, R().solver_handles, handle);
}
LibraryStatus SolverDestroy(SolverHandle handle) {
  return DestroyHandle(Call::SolverDestroy, R().solver_handles, handle, "cuSOLVER");
}
LibraryStatus SolverSetStream(SolverHandle handle, DeviceStream stream) {
  return BindStream(Call::SolverSetStream, R().solver_handles, handle, stream);
}

// cuBLAS and cuSOLVER on Eigen. Arguments are checked when the call is made,
// as the libraries check them; the work itself is queued on the handle's
// stream and reaches device memory only through device addresses when it runs.
namespace {

constexpr int kBlasInvalidValue = 7;
constexpr int kSolverNotInitialized = 1;
constexpr int kSolverInvalidValue = 3;

using host_leaf::HostMatrix;

// The storage of a column-major rows x cols matrix with leading dimension ld.
template <class T>
std::complex<T>* Storage(const void* device, int rows, int cols, int ld) {
  // Returns null for an empty matrix without calling HostAddress. Otherwise it checks ld * (cols -
  // 1) + rows elements; for example, rows 3, cols 2 and ld 5 gives 8.
  if (rows == 0 || cols == 0) return nullptr;
  const size_t elements = size_t(ld) * size_t(cols - 1) + size_t(rows);
  return static_cast<std::complex<T>*>(HostAddress(device, elements * sizeof(std::complex<T>)));
}

template <class T>
HostMatrix<T> Read(const void* device, int rows, int cols, int ld) {
  // Copies into a dense matrix, skipping the rows between rows and ld in each column.
  HostMatrix<T> m(rows, cols);
  const std::complex<T>* at = Storage<T>(device, rows, cols, ld);
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) m(r, c) = at[size_t(c) * ld + r];
  }
  return m;
}

template <class T>
void Write(void* device, const HostMatrix<T>& m, int ld) {
  std::complex<T>* at = Storage<T>(device, int(m.rows()), int(m.cols()), ld);
  const std::complex<T> nan(std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::quiet_NaN());
  for (Eigen::Index c = 0; c < m.cols(); ++c) {
    // Columns are written with NaN in their padding rows, but the last column stops at its final
    // row so it stays inside Storage's span. Example: rows 3, ld 5, cols 2 writes rows 0 to 4 of
    // column 0 and rows 0 to 2 of column 1.
    for (int r = 0; r < ld && (c + 1 < m.cols() || r < m.rows()); ++r) {
      at[size_t(c) * ld + r] = r < m.rows() ? m(r, c) : nan;  // padding rows are not written by the library
    }
  }
}

template <class T>
void FillNaN(void* device, size_t elements) {
  // Zero elements touches nothing. Otherwise the whole range is checked and set to complex NaN.
  if (elements == 0) return;
  auto* at = static_cast<std::complex<T>*>(HostAddress(device, elements * sizeof(std::complex<T>)));
  std::fill(at, at + elements,
            std::complex<T>(std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::quiet_NaN()));
}

// Runs library work as a queued job: a bad address becomes an illegal-address error.
DeviceStatus RunGuarded(const std::function<void()>& body) {
  // The library jobs' counterpart to LaunchChecked's catch: a Fault from HostAddress stops the job
  // where it is.
  try {
    body();
  } catch (const Fault&) {
    return DeviceStatus{kErrorIllegalAddress};
  }
  return DeviceStatus{};
}

// A host scalar that must not be a device address.
template <class T>
bool ReadHostScalar(const CuComplex<T>* scalar, std::complex<T>* value) {
  // Null or tagged scalars record a fault. Any other host pointer is read at once, so a caller may
  // change or free it after the call.
  if (scalar == nullptr || IsDeviceAddress(scalar)) {
    AddFault("a product's scalar at " + Hex(scalar) + " is not host memory");
    return false;
  }
  *value = {scalar->x, scalar->y};
  return true;
}

bool BlasSizesAccepted(int m, int n, int k, int lda, int ldb, int ldc) {
  // Leading dimensions must be at least max(1, rows), so m = 0 still needs lda >= 1. ldb is
  // checked against k because B has k rows.
  return m >= 0 && n >= 0 && k >= 0 && lda >= std::max(1, m) && ldb >= std::max(1, k) && ldc >= std::max(1, m);
}

// C = alpha A B + beta C; C is not read when beta is 0.
template <class T>
void Gemm(int m, int n, int k, std::complex<T> alpha, const void* a, int lda, const void* b, int ldb,
          std::complex<T> beta, void* c, int ldc) {
  // Starting from zero makes k = 0 give beta C.
  HostMatrix<T> product = HostMatrix<T>::Zero(m, n);
  if (k > 0) product = alpha * (Read<T>(a, m, k, lda) * Read<T>(b, k, n, ldb));
  // NaN times zero is NaN, so skipping the read keeps never-written C memory, filled with
  // NaN-making bytes, out of the result.
  if (beta != std::complex<T>(0)) product += beta * Read<T>(c, m, n, ldc);
  Write<T>(c, product, ldc);
}

const void* PointerEntry(const void* array, int index) {
  // Unlike HostReadDevicePointer, the entry is returned unchecked. Gemm's reads and writes check
  // it through HostAddress when used.
  const auto* slot = static_cast<const unsigned char*>(array) + size_t(index) * sizeof(void*);
  void* value = nullptr;
  std::memcpy(&value, HostAddress(slot, sizeof(void*)), sizeof(void*));
  return value;
}

// Example: m 4 and n 3 need 12 + 8 + 32 = 52 elements; the BufferSize calls report it and the SVD
// calls require at least it.
int GesvdjWorkSize(int m, int n) { return std::max(1, m * n + 2 * std::max(m, n) + 32); }
// Example: m 4 and n 3 need 8 + 9 + 16 = 33 elements.
int GesvdWorkSize(int m, int n) { return std::max(1, 2 * std::max(m, n) + n * n + 16); }

template <class T>
void WriteValues(T* s, const Eigen::Matrix<T, Eigen::Dynamic, 1>& values) {
  if (values.size() == 0) return;
  // s holds real values, one per singular value, checked as a single range.
  auto* at = static_cast<T*>(HostAddress(s, size_t(values.size()) * sizeof(T)));
  for (Eigen::Index i = 0; i < values.size(); ++i) at[i] = values(i);
}

void WriteStatusWord(int* devInfo, int value) {
  std::memcpy(HostAddress(devInfo, sizeof(int)), &value, sizeof(int));
}

// Null for an unknown or destroyed cuSOLVER handle; the pointer stays valid while the map entry
// lives.
Handle* LiveSolver(SolverHandle handle) {
  auto it = R().solver_handles.find(handle);
  return it == R().solver_handles.end() ? nullptr : &it->second;
}

}  // namespace

template <class T>
LibraryStatus BlasGemm3m(BlasHandle handle, int m, int n, int k, const CuComplex<T>* alpha, const CuComplex<T>* a,
                         int lda, const CuComplex<T>* b, int ldb, const CuComplex<T>* beta, CuComplex<T>* c, int ldc) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  // The order is: injection, handle, sizes and then both scalars, which are copied now.
  if (const int code = Injected(Call::BlasGemm3m)) return LibraryStatus{code};
  auto it = R().blas_handles.find(handle);
  if (it == R().blas_handles.end()) return LibraryStatus{kLibraryNotInitialized};
  std::complex<T> al, be;
  if (!BlasSizesAccepted(m, n, k, lda, ldb, ldc) || !ReadHostScalar(alpha, &al) || !ReadHostScalar(beta, &be)) {
    return LibraryStatus{kBlasInvalidValue};
  }
  // An empty result returns success without queueing, so the matrix pointers are never checked.
  if (m == 0 || n == 0) return LibraryStatus{};
  // Everything is captured by value and runs on the handle's stream. Faults surface as an illegal
  // address at the next wait.
  const int code = Submit(it->second.stream, [=]() {
    return RunGuarded([&]() { Gemm<T>(m, n, k, al, a, lda, b, ldb, be, c, ldc); });
  });
  // Submit fails only when the bound stream was destroyed after binding; that is reported as an
  // invalid value.
  return LibraryStatus{code == 0 ? 0 : kBlasInvalidValue};
}

template <class T>
LibraryStatus BlasGemmBatched(BlasHandle handle, int m, int n, int k, const CuComplex<T>* alpha,
                              const void* aArray, int lda, const void* bArray, int ldb, const CuComplex<T>* beta,
                              void* cArray, int ldc, int batchCount) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::BlasGemmBatched)) return LibraryStatus{code};
  auto it = R().blas_handles.find(handle);
  if (it == R().blas_handles.end()) return LibraryStatus{kLibraryNotInitialized};
  std::complex<T> al, be;
  if (!BlasSizesAccepted(m, n, k, lda, ldb, ldc) || batchCount < 0 || !ReadHostScalar(alpha, &al) ||
      !ReadHostScalar(beta, &be)) {
    return LibraryStatus{kBlasInvalidValue};
  }
  if (m == 0 || n == 0 || batchCount == 0) return LibraryStatus{};
  const int code = Submit(it->second.stream, [=]() {
    return RunGuarded([&]() {
      // Each product's three pointers are read from the device arrays as the job reaches it. A
      // fault at entry i leaves the earlier products written.
      for (int i = 0; i < batchCount; ++i) {
        Gemm<T>(m, n, k, al, PointerEntry(aArray, i), lda, PointerEntry(bArray, i), ldb, be,
                const_cast<void*>(PointerEntry(cArray, i)), ldc);
      }
    });
  });
  return LibraryStatus{code == 0 ? 0 : kBlasInvalidValue};
}

LibraryStatus SolverCreateGesvdjInfo(GesvdjInfo* info) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  *info = nullptr;
  if (const int code = Injected(Call::SolverCreateGesvdjInfo)) return LibraryStatus{code};
  // Shares next_handle with the library handles. A new record holds unset parameters, which
  // SolverGesvdj turns into defaults.
  auto* created = reinterpret_cast<GesvdjInfoRecord*>(R().next_handle);
  R().next_handle += 16;
  R().gesvdj_infos[created] = GesvdjRecord{};
  *info = created;
  return LibraryStatus{};
}

LibraryStatus SolverDestroyGesvdjInfo(GesvdjInfo info) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SolverDestroyGesvdjInfo)) return LibraryStatus{code};
  if (R().gesvdj_infos.erase(info) == 0) {
    AddFault("destroy of " + Hex(info) + ", which is not a live gesvdj parameter object");
    return LibraryStatus{kSolverInvalidValue};
  }
  return LibraryStatus{};
}

LibraryStatus SolverSetGesvdjTolerance(GesvdjInfo info, double tolerance) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SolverSetGesvdjTolerance)) return LibraryStatus{code};
  auto it = R().gesvdj_infos.find(info);
  if (it == R().gesvdj_infos.end()) return LibraryStatus{kSolverInvalidValue};
  // Stored as given. A value of zero or less falls back to the default when the decomposition
  // runs.
  it->second.tolerance = tolerance;
  return LibraryStatus{};
}

LibraryStatus SolverSetGesvdjMaxSweeps(GesvdjInfo info, int sweeps) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SolverSetGesvdjMaxSweeps)) return LibraryStatus{code};
  auto it = R().gesvdj_infos.find(info);
  if (it == R().gesvdj_infos.end()) return LibraryStatus{kSolverInvalidValue};
  // Stored as given. A value of zero or less means the default sweep count.
  it->second.max_sweeps = sweeps;
  return LibraryStatus{};
}

namespace {

bool GesvdjArgumentsAccepted(int econ, int m, int n, int lda, int ldu, int ldv, GesvdjInfo info) {
  // econ must be 0 or 1, the leading dimensions must cover the rows, and info must be a live
  // parameter object.
  return (econ == 0 || econ == 1) && m >= 0 && n >= 0 && lda >= std::max(1, m) && ldu >= std::max(1, m) &&
         ldv >= std::max(1, n) && R().gesvdj_infos.count(info) != 0;
}

}  // namespace

template <class T>
LibraryStatus SolverGesvdjBufferSize(SolverHandle handle, int econ, int m, int n, const CuComplex<T>*, int lda,
                                     const T*, const CuComplex<T>*, int ldu, const CuComplex<T>*, int ldv,
                                     int* lwork, GesvdjInfo info) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SolverGesvdjBufferSize)) return LibraryStatus{code};
  // The matrix pointers are ignored; the size depends only on m and n.
  if (LiveSolver(handle) == nullptr) return LibraryStatus{kSolverNotInitialized};
  if (!GesvdjArgumentsAccepted(econ, m, n, lda, ldu, ldv, info)) return LibraryStatus{kSolverInvalidValue};
  *lwork = GesvdjWorkSize(m, n);
  return LibraryStatus{};
}

template <class T>
LibraryStatus SolverGesvdj(SolverHandle handle, int econ, int m, int n, CuComplex<T>* a, int lda, T* s,
                           CuComplex<T>* u, int ldu, CuComplex<T>* v, int ldv, CuComplex<T>* work, int lwork,
                           int* devInfo, GesvdjInfo info) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SolverGesvdj)) return LibraryStatus{code};
  Handle* solver = LiveSolver(handle);
  if (solver == nullptr) return LibraryStatus{kSolverNotInitialized};
  if (!GesvdjArgumentsAccepted(econ, m, n, lda, ldu, ldv, info) || work == nullptr ||
      lwork < GesvdjWorkSize(m, n)) {
    return LibraryStatus{kSolverInvalidValue};
  }
  // The parameters are copied now, so changing them after this call does not affect the queued
  // job.
  GesvdjRecord record = R().gesvdj_infos[info];
  record.econ = econ;
  record.device = currentDevice;
  R().last_gesvdj = record;
  const int statusWord = R().solver_status_word;
  const int code = Submit(solver->stream, [=]() {
    return RunGuarded([&]() {
      // A is read before the job overwrites A and work with NaN. A fault while writing s, U or V
      // stops the job before devInfo is written.
      const HostMatrix<T> matrix = Read<T>(a, m, n, lda);
      FillNaN<T>(work, size_t(lwork));
      FillNaN<T>(a, m == 0 || n == 0 ? 0 : size_t(lda) * (n - 1) + m);  // the input is destroyed
      // Unset parameters are the library's defaults: machine precision, 100 sweeps.
      const double tolerance = record.tolerance > 0 ? record.tolerance : double(std::numeric_limits<T>::epsilon());
      const int sweeps = record.max_sweeps > 0 ? record.max_sweeps : 100;
      bool converged = true;
      const auto svd = host_leaf::JacobiDecompose<T>(matrix, econ == 0, tolerance, sweeps, &converged);
      WriteValues<T>(s, svd.values);
      Write<T>(u, svd.u, ldu);
      Write<T>(v, svd.v, ldv);
      // Like the library: min(m, n) + 1 when the sweeps ran out before the tolerance was met.
      WriteStatusWord(devInfo, statusWord != 0 || converged ? statusWord : std::min(m, n) + 1);
    });
  });
  return LibraryStatus{code == 0 ? 0 : kSolverInvalidValue};
}

template <class T>
LibraryStatus SolverGesvdBufferSize(SolverHandle handle, int m, int n, int* lwork) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SolverGesvdBufferSize)) return LibraryStatus{code};
  if (LiveSolver(handle) == nullptr) return LibraryStatus{kSolverNotInitialized};
  if (m < 0 || n < 0) return LibraryStatus{kSolverInvalidValue};
  *lwork = GesvdWorkSize(m, n);
  return LibraryStatus{};
}

template <class T>
LibraryStatus SolverGesvd(SolverHandle handle, int m, int n, CuComplex<T>* a, int lda, T* s, CuComplex<T>* u,
                          int ldu, CuComplex<T>* vt, int ldvt, CuComplex<T>* work, int lwork, int* devInfo) {
  std::lock_guard<std::recursive_mutex> lock(R().mutex);
  if (const int code = Injected(Call::SolverGesvd)) return LibraryStatus{code};
  Handle* solver = LiveSolver(handle);
  if (solver == nullptr) return LibraryStatus{kSolverNotInitialized};
  // Like the library, only m >= n is decomposed.
  if (m < n || n < 0 || lda < std::max(1, m) || ldu < std::max(1, m) || ldvt < std::max(1, n) || work == nullptr ||
      lwork < GesvdWorkSize(m, n)) {
    return LibraryStatus{kSolverInvalidValue};
  }
  // Recorded at call time, before the job runs.
  R().last_gesvd_device = currentDevice;
  const int statusWord = R().solver_status_word;
  const int code = Submit(solver->stream, [=]() {
    return RunGuarded([&]() {
      const HostMatrix<T> matrix = Read<T>(a, m, n, lda);
      FillNaN<T>(work, size_t(lwork));
      FillNaN<T>(a, m == 0 || n == 0 ? 0 : size_t(lda) * (n - 1) + m);
      const auto svd = host_leaf::Decompose<T>(matrix, true);
      WriteValues<T>(s, svd.values);
      Write<T>(u, svd.u, ldu);
      // The library returns V's adjoint, so it is written in VT's leading dimension.
      Write<T>(vt, HostMatrix<T>(svd.v.adjoint()), ldvt);
      WriteStatusWord(devInfo, statusWord);
    });
  });
  return LibraryStatus{code == 0 ? 0 : kSolverInvalidValue};
}

ZENTRIX_INSTANTIATE_LEAF_LIBRARY_CALLS(float)
ZENTRIX_INSTANTIATE_LEAF_LIBRARY_CALLS(double)

}  // namespace leaf
}  // namespace zentrix
