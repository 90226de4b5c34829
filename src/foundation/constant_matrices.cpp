/*
 * Builds every shared gate matrix twice, once with double and once with float elements, from one
 * symbolic table, and publishes each through a reference bound at compile time to raw union
 * storage. A table row names the constant's slot, its shape and its entries as symbols. EntryValue
 * turns each symbol into a complex number in the target precision, so the float twin is computed
 * in float rather than narrowed from double. The first guard constructed anywhere fills both slot
 * arrays in place with BuildAll, and the last guard destroyed runs every destructor with
 * DestroyAll. Between those two points the references read fully built matrices.
 */
#include "foundation/constant_matrices.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <numbers>

namespace zentrix {
namespace {

// Symbolic entries; each is evaluated in the precision of the constant it fills.
enum class Entry : uint8_t {
  // These enumerators are the only symbols the table may use. A new one also needs a case in
  // EntryValue, which otherwise falls through to a zero entry.
  Zero,
  One,
  MinusOne,
  I,          // exact 0 + 1i
  MinusI,     // exact 0 - 1i
  S,          // 1/sqrt(2)
  MinusS,
  Omega,      // cos(pi/4) + i sin(pi/4)
  OmegaBar,   // its conjugate
  Sigma,      // cos(pi/2) + i sin(pi/2), real part as computed
  HalfPlus,   // 0.5 + 0.5i
  HalfMinus,  // 0.5 - 0.5i
};

// Slot of each constant in both slot arrays. The enumerators start at 0, so kConstantCount, after
// the last, is their number (32) and sizes the table and the arrays.
enum ConstantIndex : std::size_t {
  kHadamard, kPauliX, kPauliY, kPauliZ, kIdentity, kT, kTdg, kS, kSdg, kSX, kSXdg,
  kProjectorZero, kProjectorOne, kUnitComponent, kZeroComponent,
  kCX, kCY, kCZ, kCH, kCS, kCSdg, kCSX, kCT, kCPTemplate, kCRXTemplate, kCRYTemplate,
  kCRZTemplate, kCUTemplate, kDCX, kECR, kISwap, kSwap,
  kConstantCount
};

// One constant's recipe: the slot it fills, its shape, and its entries as symbols.
struct ConstantDefinition {
  ConstantIndex index;
  int rows;
  int cols;
  // Sixteen places fit the largest shape, 4x4. Entries left out of a shorter initialiser are
  // value-initialised, which gives Entry::Zero.
  std::array<Entry, 16> row_major;  // the first rows * cols are used
};

// One- and two-letter aliases of the entries keep each 4x4 row of the table on one line.
constexpr Entry O = Entry::Zero, L = Entry::One, N = Entry::MinusOne, I = Entry::I,
                NI = Entry::MinusI, S = Entry::S, NS = Entry::MinusS, W = Entry::Omega,
                WB = Entry::OmegaBar, SG = Entry::Sigma, HP = Entry::HalfPlus,
                HM = Entry::HalfMinus;

constexpr std::array<ConstantDefinition, kConstantCount> kDefinitions = {{
    {kHadamard, 2, 2, {S, S, S, NS}},
    {kPauliX, 2, 2, {O, L, L, O}},
    {kPauliY, 2, 2, {O, NI, I, O}},
    {kPauliZ, 2, 2, {L, O, O, N}},
    {kIdentity, 2, 2, {L, O, O, L}},
    {kT, 2, 2, {L, O, O, W}},
    {kTdg, 2, 2, {L, O, O, WB}},
    {kS, 2, 2, {L, O, O, SG}},
    {kSdg, 2, 2, {L, O, O, NI}},
    {kSX, 2, 2, {HP, HM, HM, HP}},
    {kSXdg, 2, 2, {HM, HP, HP, HM}},
    {kProjectorZero, 2, 2, {L, O, O, O}},
    {kProjectorOne, 2, 2, {O, O, O, L}},
    {kUnitComponent, 1, 1, {L}},
    {kZeroComponent, 1, 1, {O}},
    {kCX, 4, 4, {L, O, O, O,   O, O, O, L,   O, O, L, O,   O, L, O, O}},
    {kCY, 4, 4, {L, O, O, O,   O, O, O, NI,  O, O, L, O,   O, I, O, O}},
    {kCZ, 4, 4, {L, O, O, O,   O, L, O, O,   O, O, L, O,   O, O, O, N}},
    {kCH, 4, 4, {L, O, O, O,   O, S, O, S,   O, O, L, O,   O, S, O, NS}},
    {kCS, 4, 4, {L, O, O, O,   O, L, O, O,   O, O, L, O,   O, O, O, I}},
    {kCSdg, 4, 4, {L, O, O, O,   O, L, O, O,   O, O, L, O,   O, O, O, NI}},
    {kCSX, 4, 4, {L, O, O, O,   O, HP, O, HM, O, O, L, O,   O, HM, O, HP}},
    {kCT, 4, 4, {L, O, O, O,   O, L, O, O,   O, O, L, O,   O, O, O, W}},
    {kCPTemplate, 4, 4, {L, O, O, O,   O, L, O, O,   O, O, L, O,   O, O, O, O}},
    {kCRXTemplate, 4, 4, {L, O, O, O,   O, O, O, O,   O, O, L, O,   O, O, O, O}},
    {kCRYTemplate, 4, 4, {L, O, O, O,   O, O, O, O,   O, O, L, O,   O, O, O, O}},
    {kCRZTemplate, 4, 4, {L, O, O, O,   O, O, O, O,   O, O, L, O,   O, O, O, O}},
    {kCUTemplate, 4, 4, {L, O, O, O,   O, O, O, O,   O, O, L, O,   O, O, O, O}},
    {kDCX, 4, 4, {L, O, O, O,   O, O, O, L,   O, L, O, O,   O, O, L, O}},
    {kECR, 4, 4, {O, L, O, I,   L, O, NI, O,  O, I, O, L,   NI, O, L, O}},
    {kISwap, 4, 4, {L, O, O, O,   O, O, I, O,   O, I, O, O,   O, O, O, L}},
    {kSwap, 4, 4, {L, O, O, O,   O, O, L, O,   O, L, O, O,   O, O, O, L}},
}};

// Checks at compile time that row k fills slot k. The table has exactly kConstantCount rows, so
// this also means each slot is built once. A row out of place would construct one slot twice and
// leave another unconstructed for DestroyAll.
constexpr bool DefinitionsFollowIndexOrder() {
  for (std::size_t k = 0; k < kDefinitions.size(); ++k)
    if (kDefinitions[k].index != k) return false;
  return true;
}
static_assert(DefinitionsFollowIndexOrder(), "one definition per constant, in index order");

// Evaluates a symbol in Real: float entries come from float sqrt, cos and sin of a float pi, not
// from rounding the double results.
template <class Real>
std::complex<Real> EntryValue(Entry entry) {
  using Complex = std::complex<Real>;
  // sqrt(0.5) equals 1/sqrt(2), about 0.70710678. It serves both S and MinusS.
  const Real s = std::sqrt(Real(0.5));
  const Real quarter_pi = std::numbers::pi_v<Real> / Real(4);
  const Real half_pi = std::numbers::pi_v<Real> / Real(2);
  switch (entry) {
    case Entry::Zero: return Complex(0, 0);
    case Entry::One: return Complex(1, 0);
    case Entry::MinusOne: return Complex(-1, 0);
    case Entry::I: return Complex(0, 1);
    case Entry::MinusI: return Complex(0, -1);
    case Entry::S: return Complex(s, 0);
    case Entry::MinusS: return Complex(-s, 0);
    case Entry::Omega: return Complex(std::cos(quarter_pi), std::sin(quarter_pi));
    case Entry::OmegaBar: return Complex(std::cos(quarter_pi), -std::sin(quarter_pi));
    case Entry::Sigma: return Complex(std::cos(half_pi), std::sin(half_pi));
    case Entry::HalfPlus: return Complex(Real(0.5), Real(0.5));
    case Entry::HalfMinus: return Complex(Real(0.5), Real(-0.5));
  }
  // Reached only by a value outside the enumerators.
  return Complex(0, 0);
}

// Raw storage that the guard constructs in place. The constexpr constructor makes the
// storage, and the references below, constant-initialised: both exist before any
// dynamic initialiser runs, whatever the order of units.
template <class Real>
union ConstantSlots {
  // Making the trivial member the active one keeps this constructor constexpr and leaves every
  // matrix unconstructed until BuildAll places one.
  constexpr ConstantSlots() : unused() {}
  // The body is empty, and must be written out: a union whose member has a nontrivial destructor
  // gets a deleted implicit destructor. The matrices are destroyed by DestroyAll, never here.
  ~ConstantSlots() {}
  char unused;
  ComplexMatrix<Real> matrices[kConstantCount];
};

// One slot array per precision. Both have static storage, so their constant initialisation is
// complete before the first guard runs.
ConstantSlots<double> double_slots;
ConstantSlots<float> float_slots;
int guard_count = 0;  // only touched by static initialisation and exit, one thread

// Constructs each slot with its shape and then fills it entry by entry. For kUnitComponent, a 1x1
// shape, it reads row_major[0], which is L, giving (1, 0). Slots are reached through
// definition.index, which the static_assert ties to the row order.
template <class Real>
void BuildAll(ConstantSlots<Real>& slots) {
  for (const ConstantDefinition& definition : kDefinitions) {
    // Placement new starts the matrix's lifetime in the union's storage. Without it, the element
    // would be an object that was never constructed.
    auto* matrix = new (&slots.matrices[definition.index])
        ComplexMatrix<Real>(definition.rows, definition.cols);
    for (int r = 0; r < definition.rows; ++r)
      for (int c = 0; c < definition.cols; ++c)
        (*matrix)(r, c) = EntryValue<Real>(definition.row_major[r * definition.cols + c]);
  }
}

// Calls every slot's destructor. It may run only after BuildAll has constructed all of them, which
// the guard count ensures.
template <class Real>
void DestroyAll(ConstantSlots<Real>& slots) {
  for (auto& matrix : slots.matrices) matrix.~ComplexMatrix<Real>();
}

}  // namespace

namespace detail {

// The post-increment tests the old value, so only the guard that finds 0 builds both arrays. Every
// later guard only counts.
ConstantMatricesGuard::ConstantMatricesGuard() {
  if (guard_count++ == 0) {
    BuildAll(double_slots);
    BuildAll(float_slots);
  }
}

// Pre-decrement: only the guard that brings the count back to 0 destroys both arrays. After that,
// none of the references below may be read.
ConstantMatricesGuard::~ConstantMatricesGuard() {
  if (--guard_count == 0) {
    DestroyAll(double_slots);
    DestroyAll(float_slots);
  }
}

}  // namespace detail

// Taking a slot's address is a constant expression, so each reference meets constinit and needs no
// dynamic initialiser. The matrix behind a reference exists only while a guard is alive.
constinit const ComplexMatrixDouble& HadamardMatrixDouble = double_slots.matrices[kHadamard];
constinit const ComplexMatrixFloat& HadamardMatrixFloat = float_slots.matrices[kHadamard];
constinit const ComplexMatrixDouble& PauliXMatrixDouble = double_slots.matrices[kPauliX];
constinit const ComplexMatrixFloat& PauliXMatrixFloat = float_slots.matrices[kPauliX];
constinit const ComplexMatrixDouble& PauliYMatrixDouble = double_slots.matrices[kPauliY];
constinit const ComplexMatrixFloat& PauliYMatrixFloat = float_slots.matrices[kPauliY];
constinit const ComplexMatrixDouble& PauliZMatrixDouble = double_slots.matrices[kPauliZ];
constinit const ComplexMatrixFloat& PauliZMatrixFloat = float_slots.matrices[kPauliZ];
constinit const ComplexMatrixDouble& IdentityMatrixDouble = double_slots.matrices[kIdentity];
constinit const ComplexMatrixFloat& IdentityMatrixFloat = float_slots.matrices[kIdentity];
constinit const ComplexMatrixDouble& TMatrixDouble = double_slots.matrices[kT];
constinit const ComplexMatrixFloat& TMatrixFloat = float_slots.matrices[kT];
constinit const ComplexMatrixDouble& TdgMatrixDouble = double_slots.matrices[kTdg];
constinit const ComplexMatrixFloat& TdgMatrixFloat = float_slots.matrices[kTdg];
constinit const ComplexMatrixDouble& SMatrixDouble = double_slots.matrices[kS];
constinit const ComplexMatrixFloat& SMatrixFloat = float_slots.matrices[kS];
constinit const ComplexMatrixDouble& SdgMatrixDouble = double_slots.matrices[kSdg];
constinit const ComplexMatrixFloat& SdgMatrixFloat = float_slots.matrices[kSdg];
constinit const ComplexMatrixDouble& SXMatrixDouble = double_slots.matrices[kSX];
constinit const ComplexMatrixFloat& SXMatrixFloat = float_slots.matrices[kSX];
constinit const ComplexMatrixDouble& SXdgMatrixDouble = double_slots.matrices[kSXdg];
constinit const ComplexMatrixFloat& SXdgMatrixFloat = float_slots.matrices[kSXdg];
constinit const ComplexMatrixDouble& ProjectorZeroMatrixDouble = double_slots.matrices[kProjectorZero];
constinit const ComplexMatrixFloat& ProjectorZeroMatrixFloat = float_slots.matrices[kProjectorZero];
constinit const ComplexMatrixDouble& ProjectorOneMatrixDouble = double_slots.matrices[kProjectorOne];
constinit const ComplexMatrixFloat& ProjectorOneMatrixFloat = float_slots.matrices[kProjectorOne];
constinit const ComplexMatrixDouble& UnitComponentMatrixDouble = double_slots.matrices[kUnitComponent];
constinit const ComplexMatrixFloat& UnitComponentMatrixFloat = float_slots.matrices[kUnitComponent];
constinit const ComplexMatrixDouble& ZeroComponentMatrixDouble = double_slots.matrices[kZeroComponent];
constinit const ComplexMatrixFloat& ZeroComponentMatrixFloat = float_slots.matrices[kZeroComponent];
constinit const ComplexMatrixDouble& CXMatrixDouble = double_slots.matrices[kCX];
constinit const ComplexMatrixFloat& CXMatrixFloat = float_slots.matrices[kCX];
constinit const ComplexMatrixDouble& CYMatrixDouble = double_slots.matrices[kCY];
constinit const ComplexMatrixFloat& CYMatrixFloat = float_slots.matrices[kCY];
constinit const ComplexMatrixDouble& CZMatrixDouble = double_slots.matrices[kCZ];
constinit const ComplexMatrixFloat& CZMatrixFloat = float_slots.matrices[kCZ];
constinit const ComplexMatrixDouble& CHMatrixDouble = double_slots.matrices[kCH];
constinit const ComplexMatrixFloat& CHMatrixFloat = float_slots.matrices[kCH];
constinit const ComplexMatrixDouble& CSMatrixDouble = double_slots.matrices[kCS];
constinit const ComplexMatrixFloat& CSMatrixFloat = float_slots.matrices[kCS];
constinit const ComplexMatrixDouble& CSdgMatrixDouble = double_slots.matrices[kCSdg];
constinit const ComplexMatrixFloat& CSdgMatrixFloat = float_slots.matrices[kCSdg];
constinit const ComplexMatrixDouble& CSXMatrixDouble = double_slots.matrices[kCSX];
constinit const ComplexMatrixFloat& CSXMatrixFloat = float_slots.matrices[kCSX];
constinit const ComplexMatrixDouble& CTMatrixDouble = double_slots.matrices[kCT];
constinit const ComplexMatrixFloat& CTMatrixFloat = float_slots.matrices[kCT];
constinit const ComplexMatrixDouble& CPTemplateDouble = double_slots.matrices[kCPTemplate];
constinit const ComplexMatrixFloat& CPTemplateFloat = float_slots.matrices[kCPTemplate];
constinit const ComplexMatrixDouble& CRXTemplateDouble = double_slots.matrices[kCRXTemplate];
constinit const ComplexMatrixFloat& CRXTemplateFloat = float_slots.matrices[kCRXTemplate];
constinit const ComplexMatrixDouble& CRYTemplateDouble = double_slots.matrices[kCRYTemplate];
constinit const ComplexMatrixFloat& CRYTemplateFloat = float_slots.matrices[kCRYTemplate];
constinit const ComplexMatrixDouble& CRZTemplateDouble = double_slots.matrices[kCRZTemplate];
constinit const ComplexMatrixFloat& CRZTemplateFloat = float_slots.matrices[kCRZTemplate];
constinit const ComplexMatrixDouble& CUTemplateDouble = double_slots.matrices[kCUTemplate];
constinit const ComplexMatrixFloat& CUTemplateFloat = float_slots.matrices[kCUTemplate];
constinit const ComplexMatrixDouble& DCXMatrixDouble = double_slots.matrices[kDCX];
constinit const ComplexMatrixFloat& DCXMatrixFloat = float_slots.matrices[kDCX];
constinit const ComplexMatrixDouble& ECRMatrixDouble = double_slots.matrices[kECR];
constinit const ComplexMatrixFloat& ECRMatrixFloat = float_slots.matrices[kECR];
constinit const ComplexMatrixDouble& ISwapMatrixDouble = double_slots.matrices[kISwap];
constinit const ComplexMatrixFloat& ISwapMatrixFloat = float_slots.matrices[kISwap];
constinit const ComplexMatrixDouble& SwapMatrixDouble = double_slots.matrices[kSwap];
constinit const ComplexMatrixFloat& SwapMatrixFloat = float_slots.matrices[kSwap];

}  // namespace zentrix
