// The comparison of a program's definition with the built-in gate of its
// name: which exceptions leave the definition in place and which pass.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <variant>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/builtin_definition_check.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix {
namespace {

bool AppendX(QuantumCircuit& circuit, const std::vector<double>&) { return circuit.x(0) != nullptr; }
bool AppendH(QuantumCircuit& circuit, const std::vector<double>&) { return circuit.h(0) != nullptr; }

template <class Exception>
ScratchApplication Throwing(Exception exception) {
  return [exception](QuantumCircuit&, const std::vector<double>&) -> bool { throw exception; };
}

TEST(BuiltinDefinitionCheck, ComparesTheUnitaries) {
  EXPECT_TRUE(DefinitionComputesBuiltin(1, 0, AppendX, AppendX));
  EXPECT_FALSE(DefinitionComputesBuiltin(1, 0, AppendH, AppendX));
}

// A gate the circuit refuses leaves the two uncompared, on either side: the
// definition runs as written. Any other exception is no answer to the
// question and passes, so that it cannot pick the gate that runs.
TEST(BuiltinDefinitionCheck, OnlyTheCircuitsRefusalsMeanADifferentGate) {
  for (const bool definitionThrows : {true, false}) {
    SCOPED_TRACE(definitionThrows);
    const auto compare = [&](const ScratchApplication& thrower) {
      return definitionThrows ? DefinitionComputesBuiltin(1, 0, thrower, AppendX)
                              : DefinitionComputesBuiltin(1, 0, AppendX, thrower);
    };
    EXPECT_FALSE(compare(Throwing(RunTimeError("refused"))));
    EXPECT_FALSE(compare(Throwing(InvalidStateError("not finite"))));
    EXPECT_FALSE(compare(Throwing(NotImplemented("QuantumCircuit.none"))));
    EXPECT_THROW(compare(Throwing(std::bad_alloc())), std::bad_alloc);
    EXPECT_THROW(compare(Throwing(std::out_of_range("internal"))), std::out_of_range);
    EXPECT_THROW(compare(Throwing(std::bad_variant_access())), std::bad_variant_access);
    EXPECT_THROW(compare(Throwing(QASMInterrupt())), QASMInterrupt);
  }
}

}  // namespace
}  // namespace zentrix
