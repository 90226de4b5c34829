#include "foundation/memory_reserve.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <new>

#include "foundation/run_interruption.hpp"

namespace zentrix {

namespace {

std::atomic<void*> reserve{nullptr};

void FailAllocation() {
  ReleaseMemoryReserve();
  // The allocation that ran out fails all the same: only what follows it gains.
  throw std::bad_alloc();
}

// Thread-local data of a library loaded with the module is made on a thread's
// first use, and a thread that cannot have it is ended by the loader: the
// calling thread takes what a failure path needs while memory is at hand.
void TakeThreadLocalData() {
  try {
    throw std::bad_alloc();  // the exception-handling state
  } catch (const std::bad_alloc&) {
  }
  CheckRunInterruption();  // the module's own
}

}  // namespace

void ReleaseMemoryReserve() {
  if (void* block = reserve.exchange(nullptr)) munmap(block, kMemoryReserveBytes);
}

void ArmMemoryReserve() {
  // Once per thread: the flag is the module's own thread-local data, taken here too.
  thread_local bool threadLocalDataTaken = false;
  if (!threadLocalDataTaken) {
    TakeThreadLocalData();
    threadLocalDataTaken = true;
  }
  std::set_new_handler(&FailAllocation);
  if (reserve.load() != nullptr) return;
  // Address space only: the pages are never touched.
  const auto map = [] {
    return mmap(nullptr, kMemoryReserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  };
  void* block = map();
  if (block == MAP_FAILED) {
    // After memory ran out, what the failed work freed may still be held by the heap.
    malloc_trim(0);
    block = map();
  }
  if (block == MAP_FAILED) return;
  void* expected = nullptr;
  if (!reserve.compare_exchange_strong(expected, block)) munmap(block, kMemoryReserveBytes);
}

}  // namespace zentrix
