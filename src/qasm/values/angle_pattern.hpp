#pragma once
#include <cstdint>

namespace zentrix::qasm {

// angle[n] holds an n-bit unsigned pattern k meaning 2*pi*k / 2^n radians.

// Radians of a pattern, in [0, 2*pi).
double AngleRadians(uint64_t pattern, uint32_t n);

// The nearest angle[n] to x radians modulo 2*pi, ties to the even pattern.
// x must be finite.
uint64_t AngleFromRadians(double x, uint32_t n);

// The same for a float[32] value: reduced modulo 2*pi as float[32] holds it.
uint64_t AngleFromSingleRadians(double x, uint32_t n);

// A pattern of n bits as one of m bits: zero bits appended below when m > n;
// rounded to nearest, ties to even, when m < n.
uint64_t ResizeAngle(uint64_t pattern, uint32_t n, uint32_t m);

}  // namespace zentrix::qasm
