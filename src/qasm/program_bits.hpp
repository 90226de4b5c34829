#pragma once
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrix {

class OpenQASM;
class QuantumCircuit;

// Why a copy of measured bits stopped: an element outside the register, or a
// classical bit outside the measured text.
enum class MeasuredBitFault { None, ElementOutside, BitOutside };

// Where the bits of one register go.
struct MeasuredBitTarget {
  uint64_t elementCount = 0;  // NOLINT(readability-identifier-naming)
  std::function<void(uint64_t element, uint8_t bit)> write;
};
// The target owning a register; none skips the register's bits.
using MeasuredBitLookup = std::function<std::optional<MeasuredBitTarget>(const std::string& registerName)>;

// The one copy of measured bits into a program's bit variables: for each
// classical bit in clbits, element k of the register's owner becomes character
// clbit of bits ('1' -> 1, else 0). Stops at the first bad entry and says why;
// what was written before stays.
MeasuredBitFault CopyMeasuredBits(const QuantumCircuit& circuit, const std::vector<int64_t>& clbits,
                                  const std::string& bits, const MeasuredBitLookup& lookup);

// What a shot of a program gives: its register text (highest element of the
// last contributing variable first) and amplitude.
struct ProgramOutcome {
  std::complex<double> amplitude{0.0, 0.0};
  std::string bits;
};

// A global bit variable of a program as the outcome needs it.
struct ProgramBitVariable {
  std::string name;
  uint64_t elementCount = 0;  // NOLINT(readability-identifier-naming)
  bool isOutput = false;  // NOLINT(readability-identifier-naming)
  bool isAlias = false;  // NOLINT(readability-identifier-naming)
  std::vector<uint8_t> elements;
};

// The share of a program a shot's outcome needs, copied from the reader when a
// run is prepared: every shot works on its own copy, so no run writes the
// reader (which Python may be using meanwhile).
struct ProgramBits {
  std::vector<int64_t> measured_clbits;
  std::vector<ProgramBitVariable> variables;  // global bit variables, in declaration order
  std::string lastRunBits;                    // classical bit 0 first  NOLINT(readability-identifier-naming)
  std::complex<double> amplitude{0.0, 0.0};

  static ProgramBits From(const OpenQASM& reader);
  // A shot's bits (classical bit 0 first) become the measured-bit text and go
  // into the variables; the copy stops at the first bad entry.
  void StoreShotBits(const QuantumCircuit& circuit, const std::string& bits);
  // The register text: output variables, else every bit variable, else the
  // last run's bits; aliases never count.
  ProgramOutcome Outcome() const;
};

// The outcome of the program the reader last loaded; a null circuit gives no bits.
ProgramOutcome ClassicalRegisterToBitString(const OpenQASM& reader, const QuantumCircuit* circuit);

}  // namespace zentrix
