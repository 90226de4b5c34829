// The host launchers: the same per-thread work as the device kernels, run for
// every block and thread of the grid, blocks one after another. Device
// addresses among the arguments are translated once per launch; pointer
// arrays stay device addresses, read through ReadDevicePointer.
#include "host_kernels.hpp"

#include <tuple>
#include <vector>

#include "cuda/element_kernels.hpp"
#include "cuda/kernel_launch.hpp"
#include "cuda/line_kernels.hpp"
#include "cuda/spare_kernels.hpp"
#include "host_leaf.hpp"

namespace zentrix {
namespace host_leaf {
namespace {

// Plain values reach the per-thread work unchanged. The pointer overloads below are more
// specialized and so win for pointers.
template <class V>
V Arg(V value) {
  return value;
}

// A single device pointer is translated to its host address once per launch, and null stays null
// without reaching HostAddress.
template <class E>
E* Arg(E* pointer) {
  return pointer == nullptr ? nullptr : static_cast<E*>(HostAddress(pointer, 1));
}

// This is more specialized than the E* overload, so an array of pointers passes through
// untranslated and its entries stay device addresses.
template <class E>
E* const* Arg(E* const* array) {
  return array;
}

// Only pointers are gathered for LaunchGrid. A pointer array also matches the E* overload here (E
// deduced as a const pointer), so it is collected as one pointer.
template <class V>
void Collect(std::vector<const void*>&, V) {}

template <class E>
void Collect(std::vector<const void*>& pointers, E* pointer) {
  pointers.push_back(pointer);
}

// Blocks are visited with x fastest and z outermost. One KernelThread carries the grid and block
// sizes, and only block_index changes between calls; thread_index is left for ForEachThreadOfBlock
// to set.
template <class F>
void ForEachBlock(KernelDim grid, KernelDim block, F&& perBlock) {
  KernelThread t;
  t.grid_size = grid;
  t.block_size = block;
  for (unsigned int z = 0; z < grid.z; ++z) {
    for (unsigned int y = 0; y < grid.y; ++y) {
      for (unsigned int x = 0; x < grid.x; ++x) {
        t.block_index = KernelDim{x, y, z};
        perBlock(t);
      }
    }
  }
}

// One phase: every thread of the block t names, in a shuffled order, as a
// device gives no order between the threads of a block.
template <class F>
void ForEachThreadOfBlock(KernelThread t, F&& perThread) {
  const size_t x = t.block_size.x;
  const size_t y = t.block_size.y;
  for (const size_t slot : NextThreadOrder(t.block_size)) {
    // This decodes a linear slot, x fastest. For a 4x2x2 block, slot 13 gives x = 13 % 4 = 1, y =
    // 13 / 4 % 2 = 1 and z = 13 / 8 = 1, the inverse of ThreadSlot.
    t.thread_index = KernelDim{unsigned(slot % x), unsigned(slot / x % y), unsigned(slot / (x * y))};
    perThread(t);
  }
}

// Pointer arguments are collected before the launch. LaunchGrid then gets a closure holding copies
// of every argument, and each thread of every block receives the same translated arguments,
// unpacked from the tuple by std::apply. Each thread runs its work in one phase, with nothing
// between the threads of a block.
template <class PerThread, class... Args>
DeviceStatus RunKernel(DeviceStream stream, unsigned int bounds, KernelDim grid, KernelDim block, PerThread perThread,
                       Args... args) {
  std::vector<const void*> pointers;
  (Collect(pointers, args), ...);
  return LaunchGrid(stream, grid, block, pointers, [=] {
    // Translation happens here, once per launch, rather than once per thread.
    const auto host = std::make_tuple(Arg(args)...);
    ForEachBlock(grid, block, [&](const KernelThread& b) {
      ForEachThreadOfBlock(b, [&](const KernelThread& t) {
        std::apply([&](auto... translated) { perThread(t, translated...); }, host);
      });
    });
  }, bounds);
}

// The sum runs in phases for each block: every thread loads into partialSum, then halving phases
// fold it, then a finish phase writes into sum. Each phase completes for all threads before the
// next starts, taking the place of the block barriers between them. The launch is bounded by
// kSumBlock.
template <class T>
DeviceStatus RunSumMatrix(KernelDim grid, KernelDim block, const CuComplex<T>* elements, CuComplex<T>* result,
                          std::uint64_t rows, std::uint64_t cols) {
  return LaunchGrid(nullptr, grid, block, {elements, result}, [=] {
    const CuComplex<T>* data = Arg(elements);
    CuComplex<T>* sum = Arg(result);
    ForEachBlock(grid, block, [&](const KernelThread& b) {
      // This is fresh for each block and shared by that block's threads across all phases, like
      // block-shared memory.
      CuComplex<T> partialSum[per_thread::kSumBlock];
      ForEachThreadOfBlock(b, [&](const KernelThread& t) {
        per_thread::sumMatrixLoad<T>(t, data, rows, cols, partialSum);
      });
      // s runs from block.x / 2 down to 1. With block.x = 256 there are eight halving phases, with
      // s = 128, 64, 32, 16, 8, 4, 2, 1.
      for (unsigned int s = block.x / 2; s > 0; s >>= 1) {
        ForEachThreadOfBlock(b, [&](const KernelThread& t) { per_thread::sumMatrixHalve<T>(t, partialSum, s); });
      }
      ForEachThreadOfBlock(b, [&](const KernelThread& t) { per_thread::sumMatrixFinish<T>(t, partialSum, sum); });
    });
  }, per_thread::kSumBlock);
}

// A block's threads keep their accumulators between phases, indexed like the threads.
size_t ThreadSlot(const KernelThread& t) {
  // The inverse of the decoding in ForEachThreadOfBlock. For a 4x2x2 block, thread (1, 1, 1) gives
  // (1 * 2 + 1) * 4 + 1 = 13.
  return (size_t(t.thread_index.z) * t.block_size.y + t.thread_index.y) * t.block_size.x + t.thread_index.x;
}

// The sides are widened to size_t before multiplying, so that large blocks don't overflow
// unsigned.
size_t ThreadsPerBlock(KernelDim block) { return size_t(block.x) * block.y * block.z; }

}  // namespace

// This is a tiled multiply of a by b into c using kWideTile-square tiles. For each of the
// WideTiles(aCols) tiles, a load phase fills sA and sB, and then a multiply phase adds into each
// thread's accumulator. The store runs once, after the last tile. Keeping load and multiply as
// separate phases means no thread multiplies a tile before every thread of the block has loaded
// it.
template <class T>
DeviceStatus LaunchSharedMemoryMultiply(KernelDim grid, KernelDim block, const CuComplex<T>* a, int aRows, int aCols,
                                        const CuComplex<T>* b, int bRows, int bCols, CuComplex<T>* c, int cRows,
                                        int cCols) {
  return LaunchGrid(nullptr, grid, block, {a, b, c}, [=] {
    const CuComplex<T>* ha = Arg(a);
    const CuComplex<T>* hb = Arg(b);
    CuComplex<T>* hc = Arg(c);
    ForEachBlock(grid, block, [&](const KernelThread& blk) {
      std::vector<CuComplex<T>> sA(per_thread::kWideTile * per_thread::kWideTile);
      std::vector<CuComplex<T>> sB(per_thread::kWideTile * per_thread::kWideTile);
      // The tiles are reused across tiles, while the accumulators persist across them, one per
      // thread slot, starting from zero for each block.
      std::vector<CuComplex<T>> accumulators(ThreadsPerBlock(block), CuComplex<T>{T(0), T(0)});
      for (int tile = 0; tile < per_thread::WideTiles(aCols); ++tile) {
        ForEachThreadOfBlock(blk, [&](const KernelThread& t) {
          per_thread::SharedMemoryLoadTile<T>(t, tile, ha, aRows, aCols, hb, bRows, bCols, sA.data(), sB.data());
        });
        ForEachThreadOfBlock(blk, [&](const KernelThread& t) {
          per_thread::SharedMemoryMultiplyTile<T>(t, sA.data(), sB.data(), &accumulators[ThreadSlot(t)]);
        });
      }
      ForEachThreadOfBlock(blk, [&](const KernelThread& t) {
        per_thread::SharedMemoryStore<T>(t, accumulators[ThreadSlot(t)], hc, cRows, cCols);
      });
    });
  });
}

// This has the same phase structure as the wide multiply, with kNarrowTile tiles over the shared
// dimension k, storing an m by n result. The launch is bounded by 256.
template <class T>
DeviceStatus LaunchSharedColumnMajorMultiply(KernelDim grid, KernelDim block, const CuComplex<T>* a,
                                             const CuComplex<T>* b, CuComplex<T>* c, std::uint64_t m,
                                             std::uint64_t k, std::uint64_t n) {
  return LaunchGrid(nullptr, grid, block, {a, b, c}, [=] {
    const CuComplex<T>* ha = Arg(a);
    const CuComplex<T>* hb = Arg(b);
    CuComplex<T>* hc = Arg(c);
    ForEachBlock(grid, block, [&](const KernelThread& blk) {
      std::vector<CuComplex<T>> aSub(per_thread::kNarrowTile * per_thread::kNarrowTile);
      std::vector<CuComplex<T>> bSub(per_thread::kNarrowTile * per_thread::kNarrowTile);
      // These accumulators are kept per thread slot across all NarrowTiles(k) tiles and are zeroed
      // for each new block.
      std::vector<CuComplex<T>> accumulators(ThreadsPerBlock(block), CuComplex<T>{T(0), T(0)});
      for (std::uint64_t tile = 0; tile < per_thread::NarrowTiles(k); ++tile) {
        ForEachThreadOfBlock(blk, [&](const KernelThread& t) {
          per_thread::ColumnMajorLoadTile<T>(t, tile, ha, hb, m, k, n, aSub.data(), bSub.data());
        });
        ForEachThreadOfBlock(blk, [&](const KernelThread& t) {
          per_thread::ColumnMajorMultiplyTile<T>(t, aSub.data(), bSub.data(), &accumulators[ThreadSlot(t)]);
        });
      }
      ForEachThreadOfBlock(blk, [&](const KernelThread& t) {
        per_thread::ColumnMajorStore<T>(t, accumulators[ThreadSlot(t)], hc, m, n);
      });
    });
  }, 256);
}

// Arg would pass first through untranslated, since it matches the pointer-array overload. Calling
// HostAddress directly makes both arrays readable on the host, while counts goes through Arg as a
// single pointer.
template <class T>
DeviceStatus LaunchCopyMemoryBlocks(KernelDim grid, KernelDim block, CuComplex<T>* const* first,
                                    const std::uint64_t* counts, CuComplex<T>** third, std::uint64_t n) {
  return LaunchGrid(nullptr, grid, block, {first, counts, third}, [=] {
    // The entries are plain 8-byte values here: translated as memory, never followed.
    auto* hostFirst = static_cast<CuComplex<T>* const*>(HostAddress(first, 1));
    const std::uint64_t* hostCounts = Arg(counts);
    auto* hostThird = static_cast<CuComplex<T>**>(HostAddress(third, 1));
    ForEachBlock(grid, block, [&](const KernelThread& blk) {
      ForEachThreadOfBlock(blk, [&](const KernelThread& t) {
        per_thread::copyMemoryBlocks<T>(t, hostFirst, hostCounts, hostThird, n);
      });
    });
  });
}

// These are explicit instantiations for float and double, so that callers elsewhere can link
// against these template launchers.
template DeviceStatus LaunchSharedMemoryMultiply<float>(KernelDim, KernelDim, const CuComplex<float>*, int, int,
                                                        const CuComplex<float>*, int, int, CuComplex<float>*, int,
                                                        int);
template DeviceStatus LaunchSharedMemoryMultiply<double>(KernelDim, KernelDim, const CuComplex<double>*, int, int,
                                                         const CuComplex<double>*, int, int, CuComplex<double>*, int,
                                                         int);
template DeviceStatus LaunchSharedColumnMajorMultiply<float>(KernelDim, KernelDim, const CuComplex<float>*,
                                                             const CuComplex<float>*, CuComplex<float>*,
                                                             std::uint64_t, std::uint64_t, std::uint64_t);
template DeviceStatus LaunchSharedColumnMajorMultiply<double>(KernelDim, KernelDim, const CuComplex<double>*,
                                                              const CuComplex<double>*, CuComplex<double>*,
                                                              std::uint64_t, std::uint64_t, std::uint64_t);
template DeviceStatus LaunchCopyMemoryBlocks<float>(KernelDim, KernelDim, CuComplex<float>* const*,
                                                    const std::uint64_t*, CuComplex<float>**, std::uint64_t);
template DeviceStatus LaunchCopyMemoryBlocks<double>(KernelDim, KernelDim, CuComplex<double>* const*,
                                                     const std::uint64_t*, CuComplex<double>**, std::uint64_t);

// This defines one launcher per entry of a kernel list: params becomes the launcher's parameters
// and args the values forwarded to RunKernel, both passed through ZENTRIX_UNWRAP. The generic
// lambda calls the per_thread kernel of the same name with no stream.
#define ZENTRIX_DEFINE_HOST_LAUNCHER(launcher, kernel, bounds, params, args)                                  \
  DeviceStatus launcher(KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params) {                            \
    return RunKernel(                                                                                         \
        nullptr, bounds, grid, block, [](const KernelThread& t, auto... a) { per_thread::kernel(t, a...); },          \
        ZENTRIX_UNWRAP args);                                                                                 \
  }
// Each list is expanded once per element type, giving float and double launchers in host_leaf.
ZENTRIX_SPARE_KERNELS(ZENTRIX_DEFINE_HOST_LAUNCHER, float)
ZENTRIX_SPARE_KERNELS(ZENTRIX_DEFINE_HOST_LAUNCHER, double)
#undef ZENTRIX_DEFINE_HOST_LAUNCHER

}  // namespace host_leaf

namespace leaf {

using host_leaf::RunKernel;

// This is the same launcher definition for namespace leaf. The stream variant below passes the
// caller's DeviceStream to RunKernel instead of nullptr.
#define ZENTRIX_DEFINE_HOST_LAUNCHER(launcher, kernel, bounds, params, args)                                  \
  DeviceStatus launcher(KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params) {                            \
    return RunKernel(                                                                                         \
        nullptr, bounds, grid, block, [](const KernelThread& t, auto... a) { per_thread::kernel(t, a...); },          \
        ZENTRIX_UNWRAP args);                                                                                 \
  }
#define ZENTRIX_DEFINE_HOST_STREAM_LAUNCHER(launcher, kernel, bounds, params, args)                            \
  DeviceStatus launcher(DeviceStream stream, KernelDim grid, KernelDim block, ZENTRIX_UNWRAP params) {        \
    return RunKernel(                                                                                         \
        stream, bounds, grid, block, [](const KernelThread& t, auto... a) { per_thread::kernel(t, a...); },           \
        ZENTRIX_UNWRAP args);                                                                                 \
  }
// Plain and stream launchers are produced for both element types.
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_DEFINE_HOST_LAUNCHER, float)
ZENTRIX_LAUNCHED_KERNELS(ZENTRIX_DEFINE_HOST_LAUNCHER, double)
ZENTRIX_STREAM_KERNELS(ZENTRIX_DEFINE_HOST_STREAM_LAUNCHER, float)
ZENTRIX_STREAM_KERNELS(ZENTRIX_DEFINE_HOST_STREAM_LAUNCHER, double)
#undef ZENTRIX_DEFINE_HOST_LAUNCHER
#undef ZENTRIX_DEFINE_HOST_STREAM_LAUNCHER

DeviceStatus LaunchSumMatrix(KernelDim grid, KernelDim block, const CuComplex<float>* elements,
                             CuComplex<float>* result, std::uint64_t rows, std::uint64_t cols) {
  // Both overloads forward to the shared template, which bounds the launch by kSumBlock.
  return host_leaf::RunSumMatrix<float>(grid, block, elements, result, rows, cols);
}

DeviceStatus LaunchSumMatrix(KernelDim grid, KernelDim block, const CuComplex<double>* elements,
                             CuComplex<double>* result, std::uint64_t rows, std::uint64_t cols) {
  return host_leaf::RunSumMatrix<double>(grid, block, elements, result, rows, cols);
}

}  // namespace leaf
}  // namespace zentrix
