/*
 * Binds the QASM readers and the circuit's QASM importers, each of which checks for a pending
 * Python interrupt while it reads. The qasm2 loaders install that check on the importer for the
 * length of one call and turn its QASMInterrupt into the Python error then set. The OpenQASM
 * loaders pass RunInterruptible a setup step and a run step; the run step sends the program
 * through the tree front end and stores the bits it recorded on the reader. The static
 * from_qasm_file and from_qasm_str build a circuit and read their options from keyword arguments
 * through callbacks.
 */
#include <pybind11/pybind11.h>

#include "bindings/circuit_methods.hpp"
#include "bindings/finite_arguments.hpp"
#include "bindings/interrupt_check.hpp"
#include "bindings/program_input_arguments.hpp"
#include "bindings/registration.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/tree_program_bits.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/qasm_import_entry_points.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// The reader keeps the bits of the program the tree front end ran for it, so
// that a run given the reader (the run option "OpenQASM") counts them.
template <class Load>
std::unique_ptr<QuantumCircuit> KeepingProgramBits(OpenQASM& reader, Load load) {
  ProgramBits bits;
  // load fills bits through the pointer; if it throws, the reader keeps the outcome of its
  // previous load.
  std::unique_ptr<QuantumCircuit> circuit = load(&bits);
  // A fresh shared outcome replaces the reader's pointer, so anything still holding the previous
  // outcome keeps it unchanged.
  reader.tree_outcome = std::make_shared<const qasm_execution::TreeProgramOutcome>(std::move(bits));
  return circuit;
}

// An import entry point of the QASM 2 importer, run with the lock held and
// Ctrl-C asked for while it reads (the check is removed again afterwards).
template <class Import>
auto Qasm2Interruptible(Import import) {
  return [import](qasm2& importer, const std::string& source, const std::string& include_path,
                  const std::string& include_input_directory, bool strict) {
    // The guard clears the check in its destructor, so the check is removed on every exit from the
    // call, including a thrown QASMInterrupt or parse error.
    struct Installed {
      qasm2& importer;
      explicit Installed(qasm2& i) : importer(i) { importer.interrupt_check = PythonInterruptPending; }
      ~Installed() { importer.interrupt_check = {}; }
    } installed{importer};
    try {
      return (importer.*import)(source, include_path, include_input_directory, strict);
    } catch (const QASMInterrupt&) {
      // error_already_set takes the Python error that is currently set, so the interrupt reaches
      // Python as that exception rather than as a C++ one.
      throw pybind11::error_already_set();
    }
  };
}

}  // namespace

void RegisterQasmReaders(py::module_& m) {
  py::class_<qasm2>(m, "qasm2")
      .def(py::init<>())
      .def("load", Qasm2Interruptible(&qasm2::ImportFile), "Loads a QASM2 file", py::arg("filename"),
           py::arg("include_path") = "", py::arg("include_input_directory") = "append", py::arg("strict") = false)
      .def("loads", Qasm2Interruptible(&qasm2::ImportText), "Loads QASM2 instructions form a character string",
           py::arg("qasm2string"), py::arg("include_path") = "", py::arg("include_input_directory") = "append",
           py::arg("strict") = false);

  // Shared ownership: a circuit that links its reader keeps it alive.
  py::class_<OpenQASM, std::shared_ptr<OpenQASM>>(m, "OpenQASM")
      .def(py::init([] { return std::make_shared<OpenQASM>(); }))
      .def(
          "load",
          // include_input_directory is accepted, as by every loader, and changes nothing.
          [](OpenQASM& reader, const std::string& filename, const std::string& include_path,
             const std::string& /*include_input_directory*/, bool strict, double global_phase,
             const py::kwargs& kwargs) {
            // The setup step fills this and the run step reads it, so the reader's file options
            // from kwargs are applied before the settings snapshot is taken and before the run
            // starts.
            RunSettings settings;
            return RunInterruptible(
                reader,
                [&] {
                  ApplyProgramFileOptions(reader, kwargs);
                  settings = ProcessRunSettings().Snapshot();
                },
                [&] {
                  return KeepingProgramBits(reader, [&](ProgramBits* bits) {
                    // inputs and quiet are read from the reader when the run step executes, after
                    // the setup step has run.
                    return RunProgramFileThroughTree(filename, include_path, strict, reader.inputs, global_phase,
                                                     settings, PythonInterruptPending, reader.quiet, bits);
                  });
                });
          },
          "Loads a OpenQASM file", py::arg("filename"), py::arg("include_path") = "",
          py::arg("include_input_directory") = "append", py::arg("strict") = false, py::arg("global_phase") = 0.0,
          RefuseNonFiniteNumbers{})
      .def(
          "loads",
          [](OpenQASM& reader, const std::string& openqasmstring, const std::string& include_path,
             const std::string& include_input_directory, bool strict, double global_phase, const py::kwargs& kwargs) {
            // Inputs and settings are read before RunInterruptible, which gets an empty setup
            // step. inputs is moved into the run, so that step must run at most once.
            std::vector<InputParam> inputs = ReadProgramInputs(kwargs);
            const RunSettings settings = ProcessRunSettings().Snapshot();
            return RunInterruptible(reader, [] {}, [&] {
              return KeepingProgramBits(reader, [&](ProgramBits* bits) {
                return RunProgramTextThroughTree(openqasmstring, include_path, include_input_directory, strict,
                                                 std::move(inputs), global_phase, settings, PythonInterruptPending,
                                                 reader.quiet, bits);
              });
            });
          },
          "Loads OpenQASM instructions form a character string", py::arg("openqasmstring"),
          py::arg("include_path") = "", py::arg("include_input_directory") = "append", py::arg("strict") = false,
          py::arg("global_phase") = 0.0, RefuseNonFiniteNumbers{});
}

// The option callbacks take the interpreter lock themselves because they read Python keyword
// objects and can be called while the lock is released.
void DefineQasmImportMethods(py::class_<QuantumCircuit>& circuit) {
  // The keyword arguments reach the OpenQASM 3 reader: "inputs", and "quiet" for files.
  circuit
      .def_static(
          "from_qasm_file",
          [](const std::string& path, double global_phase, const py::kwargs& kwargs) {
            return TranslateInterrupt([&] {
              return CircuitFromQasmFile(path, global_phase, [&kwargs](OpenQASM& reader) {
                pybind11::gil_scoped_acquire lock;
                ApplyProgramFileOptions(reader, kwargs);
              }, PythonInterruptPending);
            });
          },
          "Import a QASM source code from a file and create a quantum circuit", py::arg("path"),
          py::arg("global_phase") = 0.0, RefuseNonFiniteNumbers{})
      .def_static(
          "from_qasm_str",
          [](const std::string& qasm_str, double global_phase, const py::kwargs& kwargs) {
            return TranslateInterrupt([&] {
              return CircuitFromQasmText(qasm_str, global_phase,
                                         [&kwargs] {
                                           pybind11::gil_scoped_acquire lock;
                                           return ReadProgramInputs(kwargs);
                                         },
                                         PythonInterruptPending);
            });
          },
          "Import a QASM source code from text and create a quantum circuit", py::arg("qasm_str"),
          py::arg("global_phase") = 0.0, RefuseNonFiniteNumbers{});
}

}  // namespace zentrix::bindings
