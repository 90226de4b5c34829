// Truncated singular value decompositions through cuSOLVER.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_context.hpp"
#include "cuda/cu_svd_truncation.hpp"
#include "cuda/device_errors.hpp"
#include "cuda/kernel_launch.hpp"
#include "cuda/launch_geometry.hpp"
#include "foundation/instruction_index.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

// Jacobi stops when every column pair is orthogonal within this, relative to
// the pair's norms: for double, its machine epsilon, so that a double split is
// as accurate as the precision allows.
constexpr double kFloatTolerance = static_cast<double>(1e-6f);
// Each tolerance is handed to the Jacobi parameter object by PrepareJacobi, chosen by T.
constexpr double kDoubleTolerance = std::numeric_limits<double>::epsilon();
// The sweep limit of the Jacobi solver. RequireConverged treats a positive status word after the
// run as no convergence.
constexpr int kMaxSweeps = 100;
// These texts are shared by several codes: -4 and -5 use the allocation text; -7, -9, -11 and -13
// use the copy text.
constexpr const char* kAllocateText = "Unable to allocate cuda memory";
constexpr const char* kCopyText = "Unable to copy from CUDA";

// The Jacobi path's reports: the float variant gathers them and prints them
// once when it fails; the double variant writes each at once.
class JacobiReport {
 public:
  // single true is the float variant, whose reports gather in text until Flush.
  explicit JacobiReport(bool single) : single_(single) {}

  void Error(int64_t code, const std::string& message) {
    if (single_) {
      text += "CudaBasedSVD2_2_f: Error " + std::to_string(code) + ": " + message;
    } else {
      std::cout << "CudaBasedSVD2_2_d: Error: " << code << ": " << message << std::endl;
    }
  }
  // The float variant's continuation line of an earlier report.
  void Append(const std::string& more) { text += more; }
  // Prints only gathered float text; the double variant has already written its lines.
  void Flush() {
    if (single_ && !text.empty()) PrintToUser(text);
  }
  bool Single() const { return single_; }
  // Public because FoundValues overwrites and then clears it, so its relaxation notices are not
  // printed again by Flush.
  std::string text;

 private:
  bool single_;
};

// Releases the parameter object on every way out.
class GesvdjParameters {
 public:
  GesvdjParameters() = default;
  GesvdjParameters(const GesvdjParameters&) = delete;
  GesvdjParameters& operator=(const GesvdjParameters&) = delete;
  // Only an object that Create made is destroyed.
  ~GesvdjParameters() {
    if (info_ != nullptr) leaf::SolverDestroyGesvdjInfo(info_);
  }
  LibraryStatus Create() {
    const LibraryStatus status = leaf::SolverCreateGesvdjInfo(&info_);
    // Kept null after a failed create, so the destructor does not destroy an object that was never
    // made.
    if (!status.Ok()) info_ = nullptr;
    return status;
  }
  GesvdjInfo Get() const { return info_; }

 private:
  GesvdjInfo info_ = nullptr;
};

// The solver takes int dimensions and leading dimensions, so each size must be at most INT_MAX
// before the int casts in the paths.
bool FitsInt(size_t value) { return value <= static_cast<size_t>(INT_MAX); }

// Reports, then returns the code, so a caller can write return Failed(...).
int64_t Failed(JacobiReport& report, int64_t code, const std::string& message) {
  report.Error(code, message);
  return code;
}

// The parameter object with the tolerance and sweep limit of the precision; the code
// of the first call that failed (reported), else 0.
template <class T>
int64_t PrepareJacobi(GesvdjParameters& parameters, JacobiReport& report) {
  // Each of the three setup steps has its own code (-1 create, -2 tolerance, -3 sweeps) and shares
  // this text.
  const std::string initFailed = "cuSOLVER initialization failed with error code: ";
  LibraryStatus status = parameters.Create();
  if (!status.Ok()) return Failed(report, -1, initFailed + std::to_string(status.code));
  status = leaf::SolverSetGesvdjTolerance(parameters.Get(), std::is_same_v<T, float> ? kFloatTolerance
                                                                                       : kDoubleTolerance);
  if (!status.Ok()) return Failed(report, -2, initFailed + std::to_string(status.code));
  status = leaf::SolverSetGesvdjMaxSweeps(parameters.Get(), kMaxSweeps);
  if (!status.Ok()) return Failed(report, -3, initFailed + std::to_string(status.code));
  return 0;
}

// A decomposition call the library refused: -6 with the device's status word, -7
// when that cannot be read.
int64_t ReportRefusedGesvdj(LibraryStatus status, const int* devInfo, size_t m, size_t n, JacobiReport& report) {
  // The status word is read even though the call was refused; whether that read succeeds picks the
  // returned code.
  const std::string failed = "cusolverDnZgesvdj failed with error code: " + std::to_string(status.code);
  int word = 0;
  const bool read = leaf::Memcpy(&word, devInfo, sizeof(int), CopyKind::DeviceToHost).Ok();
  if (report.Single()) {
    report.Error(-6, failed + "\n");
    if (read) {
      report.Append("Device Info after SVD: " + std::to_string(word));
    } else {
      report.Append("Error -7: " + std::string(kCopyText) + "\n");
    }
  } else {
    std::cout << "CudaBasedSVD2_2_d: Error: " << -6 << ": " << failed << std::endl;
    std::cout << "Rows: " << m << "Cols: " << n << std::endl;
    if (!read) std::cout << "CudaBasedSVD2_2_d: Error: " << -7 << ": " << kCopyText << std::endl;
  }
  // A failed read turns -6 into -7.
  return read ? -6 : -7;
}

// The device's status word after a decomposition: a wrong parameter or no convergence throws.
void RequireConverged(int word, JacobiReport& report) {
  // A negative word names the wrong parameter by position: a word of -3 gives "3" in the message.
  if (word < 0) {
    throw std::runtime_error(report.Single() ? "CudaBasedSVD2_2_f: Error -10: -10 : cusolverDnZgesvdj ith "
                                               "parameter is wrong: " + std::to_string(-static_cast<int64_t>(word))
                                             : "CudaBasedSVD2_2_d: Error -10: cusolverDnZgesvdj ith parameter is "
                                               "wrong: " + std::to_string(-static_cast<int64_t>(word)));
  }
  if (word > 0) {
    throw std::runtime_error(report.Single() ? "CudaBasedSVD2_2_f: Error -10: -10 : cusolverDnZgesvdj did not "
                                               "converge. devInfo: " + std::to_string(word)
                                             : "CudaBasedSVD2_2_d: Error-10: cusolverDnZgesvdj did not converge. "
                                               "devInfo: " + std::to_string(word));
  }
}

// How many values count as found; a single decomposition relaxes the threshold twice
// before it finds none (0), a batch's throws at once.
template <class T>
size_t FoundValues(const std::vector<T>& values, JacobiReport& report) {
  // The threshold is on the square, so 1e-8 counts values above 1e-4: for {0.5, 1e-5} the squares
  // are 0.25 and 1e-10, and found is 1.
  size_t found = CountFound(values, 1e-8);
  if (found != 0) return found;
  // The double variant does not relax and throws here.
  if (!report.Single()) throw std::runtime_error("Couldnt reliably find singular values. Try with a higher threshold");
  const std::string index = std::to_string(CurrentInstructionIndex.load());
  report.text = "CudaBasedSVD2_2_f: 2.A No Singular Values Found. @: " + index + " Relaxing";
  // Relaxed to squares above 1e-18, that is values above 1e-9; the second relaxation goes to
  // values above 1e-12.
  found = CountFound(values, 1e-18);
  std::cout << report.text << std::endl;
  if (found == 0) {
    report.text = "2.B No Singular Values Found. @: " + index + " Relaxing";
    found = CountFound(values, 1e-24);
    std::cout << report.text << std::endl;
  }
  report.text.clear();
  return found;
}

// The Jacobi decomposition for either precision: sets up the parameters, sizes economy factors,
// queries and takes the workspace, runs the solver, waits, checks the status word, reads the
// values back and truncates. It returns 0 or the code of the first step that failed, and throws
// when the status word or the found count says so. The callers check that the sizes fit in int.
template <class T>
int64_t JacobiPath(CuComplexMatrix<T>& a, CuComplexMatrix<T>* u, CuComplexMatrix<T>* v, CuRealVector<T>* s,
                   size_t maxKept, bool truncateU, JacobiReport& report, TruncationOutcome* outcome) {
  const size_t m = a.GetRows();
  const size_t n = a.GetCols();
  CuContext<T>* context = a.GetContext();
  SolverHandle handle = context->GetSolverHandle();
  GesvdjParameters parameters;
  if (const int64_t code = PrepareJacobi<T>(parameters, report); code != 0) return code;

  // Economy-size factors: U keeps min(m, n) columns and V is narrowed anyway.
  const size_t k0 = std::min(m, n);
  // Sized before the buffer query because the query is given these pointers.
  s->Resize(k0);
  u->FitShape(m, k0);
  v->FitShape(n, k0);
  int* devInfo = context->GetDevInfo();
  if (devInfo == nullptr) return Failed(report, -4, kAllocateText);
  const int econ = 1;
  int lwork = 0;
  LibraryStatus status =
      leaf::SolverGesvdjBufferSize<T>(handle, econ, int(m), int(n), a.GetData(), int(m), s->GetData(), u->GetData(),
                                      int(m), v->GetData(), int(n), &lwork, parameters.Get());
  // A negative size would wrap when cast to size_t for the scratch request.
  if (!status.Ok() || lwork < 0) return Failed(report, -5, kAllocateText);
  auto* work = context->GetScratchBuffer(size_t(lwork));
  if (work == nullptr) return Failed(report, -5, kAllocateText);
  status = leaf::SolverGesvdj<T>(handle, econ, int(m), int(n), a.GetData(), int(m), s->GetData(), u->GetData(),
                                 int(m), v->GetData(), int(n), work, lwork, devInfo, parameters.Get());
  // A refused call never ran, so no synchronize is attempted; the refusal is reported with the
  // status word read so far.
  if (!status.Ok()) return ReportRefusedGesvdj(status, devInfo, m, n, report);
  // The decomposition runs asynchronously; the status word and values are read only after it has
  // finished.
  if (!leaf::DeviceSynchronize().Ok()) return Failed(report, -8, "Device Synchronize Error");
  int word = 0;
  if (!leaf::Memcpy(&word, devInfo, sizeof(int), CopyKind::DeviceToHost).Ok()) return Failed(report, -9, kCopyText);
  RequireConverged(word, report);
  std::vector<T> values(k0);
  // The values come to the host because counting, truncation and renormalisation run there.
  if (k0 != 0 && !leaf::Memcpy(values.data(), s->GetData(), k0 * sizeof(T), CopyKind::DeviceToHost).Ok()) {
    return Failed(report, -11, kCopyText);
  }
  const size_t found = FoundValues(values, report);
  if (found == 0) return Failed(report, -12, "No Singular Values Found");
  // The Jacobi solver returns V itself, so false tells TruncateAndStore not to take its adjoint. U
  // keeps k0 columns unless truncateU.
  const auto stored = TruncateAndStore(values, found, maxKept, truncateU, k0, false, *u, *v, *s);
  if (!stored) return Failed(report, -13, kCopyText);
  if (outcome != nullptr) *outcome = *stored;
  return 0;
}

}  // namespace

// Rejects empty matrices, sends square matrices to the gesvd path and other shapes to the Jacobi
// variant of T. A nonzero code becomes std::runtime_error with the path and shape: a 3x5 double
// matrix failing with -9 gives "_2: Error Code: -9 Error working with matrices: 3X5".
template <class T>
void CuComplexMatrix<T>::SVD(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s, size_t maxKept,
                             bool truncateU, TruncationOutcome* outcome) {
  if (rows_ == 0 || cols_ == 0) throw std::runtime_error("Cannot decompose an empty matrix.");
  const bool square = rows_ == cols_;
  int64_t code = 0;
  if (square) {
    code = CudaBasedSVDSquare(u, v, s, maxKept, truncateU, outcome);
  } else if constexpr (std::is_same_v<T, float>) {
    code = CudaBasedSVD2_2_f(u, v, s, maxKept, truncateU, outcome);
  } else {
    code = CudaBasedSVD2_2_d(u, v, s, maxKept, truncateU, outcome);
  }
  if (code != 0) {
    throw std::runtime_error(std::string(square ? "_1" : "_2") + ": Error Code: " + std::to_string(code) +
                             " Error working with matrices: " + std::to_string(rows_) + "X" + std::to_string(cols_));
  }
}

template <class T>
int64_t CuComplexMatrix<T>::CudaBasedSVD2_2_f(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s,
                                              size_t maxKept, bool truncateU, TruncationOutcome* outcome) {
  // Both variants are instantiated for both T below, so the wrong precision's body is replaced by
  // this throw.
  if constexpr (!std::is_same_v<T, float>) {
    throw std::logic_error("CudaBasedSVD2_2_f decomposes single-precision matrices only.");
  } else {
    // -5 here matches the code the Jacobi path uses for a workspace failure.
    if (!FitsInt(rows_) || !FitsInt(cols_)) return -5;
    JacobiReport report(true);
    const int64_t code = JacobiPath(*this, u, v, s, maxKept, truncateU, report, outcome);
    // Gathered text goes out only on a returned failure; a success prints nothing.
    if (code != 0) report.Flush();
    return code;
  }
}

template <class T>
int64_t CuComplexMatrix<T>::CudaBasedSVD2_2_d(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s,
                                              size_t maxKept, bool truncateU, TruncationOutcome* outcome) {
  if constexpr (!std::is_same_v<T, double>) {
    throw std::logic_error("CudaBasedSVD2_2_d decomposes double-precision matrices only.");
  } else {
    if (!FitsInt(rows_) || !FitsInt(cols_)) return -5;
    JacobiReport report(false);
    return JacobiPath(*this, u, v, s, maxKept, truncateU, report, outcome);
  }
}

// Full decomposition through gesvd: U is m x m, V is n x n and every value comes back. The codes
// are -1 for fewer rows than columns, -2 for sizes beyond int or a failed buffer query, -3 for
// scratch, -4 for the status word's storage, -5 for a refused call, -6 for synchronization, -7 for
// reading the word, -8 for a nonzero word, -9 for copying values, -10 for none found and -11 for
// storing.
template <class T>
int64_t CuComplexMatrix<T>::CudaBasedSVDSquare(CuComplexMatrix* u, CuComplexMatrix* v, CuRealVector<T>* s,
                                               size_t maxKept, bool truncateU, TruncationOutcome* outcome) {
  const size_t m = rows_;
  const size_t n = cols_;
  // This path accepts only rows at least columns.
  if (m < n) return -1;
  if (!FitsInt(m) || !FitsInt(n)) return -2;
  SolverHandle handle = context_->GetSolverHandle();
  s->Resize(n);
  u->FitShape(m, m);
  v->FitShape(n, n);
  // The solver writes the adjoint of V. A pool-owned V keeps its storage, so
  // the adjoint goes to a block of the pool and V is formed from it.
  std::optional<PoolBlock> adjoint;
  complex_type* vt = v->GetData();
  if (v->IsPoolOwned()) {
    // The block holds n x n complex values and is released when adjoint leaves scope.
    adjoint.emplace(context_->Pool(), n * n * sizeof(complex_type));
    vt = adjoint->As<complex_type>();
  }
  int lwork = 0;
  // A negative size would wrap when cast to size_t for the scratch request.
  if (!leaf::SolverGesvdBufferSize<T>(handle, int(m), int(n), &lwork).Ok() || lwork < 0) return -2;
  auto* work = context_->GetScratchBuffer(size_t(lwork));
  if (work == nullptr) return -3;
  int* devInfo = context_->GetDevInfo();
  if (devInfo == nullptr) return -4;
  if (!leaf::SolverGesvd<T>(handle, int(m), int(n), data_, int(m), s->GetData(), u->GetData(), int(m), vt, int(n),
                            work, lwork, devInfo)
           .Ok()) {
    return -5;
  }
  if (!leaf::DeviceSynchronize().Ok()) return -6;
  int word = 0;
  if (!leaf::Memcpy(&word, devInfo, sizeof(int), CopyKind::DeviceToHost).Ok()) return -7;
  if (word != 0) return -8;
  std::vector<T> values(n);
  if (n != 0 && !leaf::Memcpy(values.data(), s->GetData(), n * sizeof(T), CopyKind::DeviceToHost).Ok()) return -9;
  size_t found = CountFound(values, 1e-8);
  // Falls back to any value whose square is above zero, silently, without the Jacobi path's
  // relaxation notices.
  if (found == 0) found = CountFound(values, 0.0);
  if (found == 0) return -10;
  // With a pool block, V is filled here with the adjoint of what the solver wrote, so it already
  // holds V. Otherwise the solver wrote the adjoint into V itself, and TruncateAndStore reverses
  // it because it is given !adjoint.
  if (adjoint) FinishLaunch(leaf::LaunchAdjoint(TiledGrid(n, n), kTileThreads, vt, v->GetData(), n, n));
  // U's width before truncation is n, which equals m on this path.
  const auto stored = TruncateAndStore(values, found, maxKept, truncateU, n, !adjoint, *u, *v, *s);
  if (!stored) return -11;
  if (outcome != nullptr) *outcome = *stored;
  return 0;
}

// Instantiates all four members for float and double, which is why the precision-specific variants
// guard themselves with if constexpr.
#define ZENTRIX_SVD_MEMBERS(T)                                                                                  \
  template void CuComplexMatrix<T>::SVD(CuComplexMatrix*, CuComplexMatrix*, CuRealVector<T>*, size_t, bool,     \
                                        TruncationOutcome*);                                                    \
  template int64_t CuComplexMatrix<T>::CudaBasedSVD2_2_f(CuComplexMatrix*, CuComplexMatrix*, CuRealVector<T>*,  \
                                                         size_t, bool, TruncationOutcome*);                     \
  template int64_t CuComplexMatrix<T>::CudaBasedSVD2_2_d(CuComplexMatrix*, CuComplexMatrix*, CuRealVector<T>*,  \
                                                         size_t, bool, TruncationOutcome*);                     \
  template int64_t CuComplexMatrix<T>::CudaBasedSVDSquare(CuComplexMatrix*, CuComplexMatrix*, CuRealVector<T>*, \
                                                          size_t, bool, TruncationOutcome*);
ZENTRIX_SVD_MEMBERS(float)
ZENTRIX_SVD_MEMBERS(double)
#undef ZENTRIX_SVD_MEMBERS

}  // namespace zentrix
