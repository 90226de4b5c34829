// An OpenQASM 3 program text read once into a syntax tree and run by the
// executor, with the circuit side attached: the circuit it builds.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/run_settings.hpp"
#include "qasm/qasm_program_tables.hpp"
#include "qasm/syntax/parser.hpp"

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

// A program file read and parsed once, for a run that executes it again and
// again: every execution walks the one immutable tree, so executions on
// several threads may share it. A file that could not be read or parsed is
// kept with its report, given by each execution.
struct ParsedProgramFile {
  std::string fileName;  // NOLINT(readability-identifier-naming)
  qasm_syntax::ParsedProgram parsed;
};

ParsedProgramFile ParseProgramFileOnce(const std::string& fileName, const std::string& includePath);

// One execution of a parsed program file, with the contract of
// RunProgramFileThroughTree; the file is not read again.
std::unique_ptr<QuantumCircuit> RunParsedProgramFile(const ParsedProgramFile& program, std::vector<InputParam> inputs,
                                                     double globalPhase,
                                                     RunSettings settings = ProcessRunSettings().Snapshot(),
                                                     std::function<bool()> interruptCheck = {}, bool strict = false,
                                                     bool quietReport = false);

}  // namespace zentrix
