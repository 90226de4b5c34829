#pragma once
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "qasm/qasm_program_tables.hpp"

namespace zentrix {
class OpenQASM;
class QuantumCircuit;
}  // namespace zentrix

namespace zentrix::bindings {

// The program inputs under the keyword "inputs": a list (or any iterable) of
// dictionaries (or key/value sequences) holding "param" and "values"; values
// are flattened through lists and tuples and taken as the texts of str().
std::vector<InputParam> ReadProgramInputs(const pybind11::dict& kwargs);

// The keyword "quiet" as a truth value (absent: false).
bool ReadQuietKeyword(const pybind11::dict& kwargs);

// The same reading for a reader that is about to run a file.
void ApplyProgramFileOptions(OpenQASM& reader, const pybind11::dict& kwargs);

}  // namespace zentrix::bindings
