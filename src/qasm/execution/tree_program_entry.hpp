// An OpenQASM 3 program text read once into a syntax tree and run by the
// executor, with the circuit side attached: the circuit it builds.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/run_settings.hpp"
#include "qasm/qasm_program_tables.hpp"

namespace zentrix {

class QuantumCircuit;

// The same contract as OpenQASM::RunProgramText: a refused program throws
// RunTimeError with the numbered report ("Error importing OpenQASM 3 source
// file." and "Error E<n>: <text> Found in line: <l> ..."), register totals
// past their bounds std::range_error. Print statements go to the user's
// printer unless the settings are quiet. interruptCheck, when given, is asked
// now and then and stops the run (QASMInterrupt) when it says so. The report
// of a refusal is printed for the user too, unless quietReport (the reader's
// own quiet setting).
std::unique_ptr<QuantumCircuit> RunProgramTextThroughTree(const std::string& text, const std::string& includePath,
                                                          const std::string& includeInputDirectory, bool strict,
                                                          std::vector<InputParam> inputs, double globalPhase,
                                                          RunSettings settings = ProcessRunSettings().Snapshot(),
                                                          std::function<bool()> interruptCheck = {},
                                                          bool quietReport = false);

// The same for a program file (OpenQASM::RunProgramFile); the circuit takes
// the file's name.
std::unique_ptr<QuantumCircuit> RunProgramFileThroughTree(const std::string& fileName, const std::string& includePath,
                                                          bool strict, std::vector<InputParam> inputs,
                                                          double globalPhase,
                                                          RunSettings settings = ProcessRunSettings().Snapshot(),
                                                          std::function<bool()> interruptCheck = {},
                                                          bool quietReport = false);

}  // namespace zentrix
