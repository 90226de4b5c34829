/*
 * Maps unit text to an index in a fixed table, converts a value in that unit to nanoseconds, and
 * checks that a nanosecond count fits a signed 64-bit whole count.
 */
#include "circuit/delay_units.hpp"

#include <cmath>

#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

struct DelayUnit {
  const char* text;
  double factor;  // nanoseconds per unit, applied as a product ...
  bool divides;   // ... or as a quotient (1 / factor nanoseconds per unit)
};

// PS divides, so 1500 ps gives 1.5 ns. DT reuses the millisecond factor.
constexpr DelayUnit kDelayUnits[] = {
    {"S", 1e9, false},  {"MS", 1e6, false}, {"US", 1e3, false},
    {"NS", 1.0, false}, {"PS", 1e3, true},  {"DT", 1e6, false},
};
constexpr int64_t kUnitCount = sizeof(kDelayUnits) / sizeof(kDelayUnits[0]);
constexpr int64_t kMillisecondIndex = 1;

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

int32_t DelayUnitIndex(const std::string& unit) {
  const std::string upper = AsciiUpper(unit);
  for (int32_t index = 0; index < kUnitCount; ++index) {
    // Matching is exact after upper-casing, so "usec" or " us" throws.
    if (upper == kDelayUnits[index].text) return index;
  }
  throw RunTimeError("Invalid input for \"unit\". Try one of - \"s\", \"ms\", \"us\", \"ns\",\"ps\", or , \"dt\".");
}

double DelayToNanoseconds(double value, int64_t unit_index) {
  const DelayUnit& unit = kDelayUnits[unit_index >= 0 && unit_index < kUnitCount ? unit_index : kMillisecondIndex];
  return unit.divides ? value / unit.factor : value * unit.factor;
}

// 2^63 is exact in a double, so -2^63 passes and 2^63 fails. nan fails both comparisons.
bool IsWaitableDelay(double nanoseconds) {
  constexpr double kPastLongestWait = 0x1p63;  // 2^63 ns, the first count past int64
  const double whole = std::trunc(nanoseconds);
  return whole >= -kPastLongestWait && whole < kPastLongestWait;
}

}  // namespace zentrix
