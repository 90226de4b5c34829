/*
 * Maps an engine's precision to the shared constant matrices of that precision, so templated
 * engine code can call EngineConstants<T>::Hadamard() and get the double or float table. Only
 * double and float are specialised; the primary template is never defined, so any other T fails to
 * compile at first use.
 */
#pragma once
#include "foundation/constant_matrices.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// The shared constant matrices of the engine's own precision.
template <class T>
struct EngineConstants;

template <>
struct EngineConstants<double> {
  static const ComplexMatrixDouble& UnitComponent() { return UnitComponentMatrixDouble; }
  static const ComplexMatrixDouble& ZeroComponent() { return ZeroComponentMatrixDouble; }
  static const ComplexMatrixDouble& Hadamard() { return HadamardMatrixDouble; }
  static const ComplexMatrixDouble& CX() { return CXMatrixDouble; }
  static const ComplexMatrixDouble& CZ() { return CZMatrixDouble; }
  static const ComplexMatrixDouble& Swap() { return SwapMatrixDouble; }
};

// Each accessor returns a const reference to the shared matrix rather than a copy.
template <>
struct EngineConstants<float> {
  static const ComplexMatrixFloat& UnitComponent() { return UnitComponentMatrixFloat; }
  static const ComplexMatrixFloat& ZeroComponent() { return ZeroComponentMatrixFloat; }
  static const ComplexMatrixFloat& Hadamard() { return HadamardMatrixFloat; }
  static const ComplexMatrixFloat& CX() { return CXMatrixFloat; }
  static const ComplexMatrixFloat& CZ() { return CZMatrixFloat; }
  static const ComplexMatrixFloat& Swap() { return SwapMatrixFloat; }
};

}  // namespace zentrix
