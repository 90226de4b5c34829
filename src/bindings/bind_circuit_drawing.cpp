/*
 * Gives the Python circuit class its text form and a draw method; str, repr and draw all go
 * through the text drawing code.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bindings/circuit_methods.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_text_drawing.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

void DefineTextConversionMethods(py::class_<QuantumCircuit>& circuit) {
  // One operation under both names.
  auto text = [](const QuantumCircuit& c) -> py::object { return py::str(CircuitDrawingText(c)); };
  // repr returning the whole drawing is why argument error messages summarise circuits instead of
  // showing their repr.
  circuit.def("__str__", text).def("__repr__", text);
}

// Only filename, plot_barriers, idle_wires and fold reach DrawCircuit; fold defaults to 80
// columns.
void DefineDrawMethod(py::class_<QuantumCircuit>& circuit) {
  // Only filename, plot_barriers, idle_wires and fold act; the others are accepted for compatibility.
  circuit.def(
      "draw",
      [](const QuantumCircuit& c, const std::string& /*output*/, double /*scale*/, const std::string& filename,
         const py::dict& /*style*/, bool /*interactive*/, bool plot_barriers, bool /*reverse_bits*/,
         const std::string& /*justify*/, const std::string& /*vertical_compression*/, bool idle_wires,
         bool /*with_layout*/, int32_t fold, bool /*initial_state*/, bool /*cregbundle*/,
         const std::vector<int64_t>& /*wire_order*/) { DrawCircuit(c, filename, plot_barriers, idle_wires, fold); },
      "Draws the quantum circuit", py::arg("output") = "text", py::arg("scale") = 1.0, py::arg("filename") = "",
      py::arg("style") = py::dict(), py::arg("interactive") = false, py::arg("plot_barriers") = true,
      py::arg("reverse_bits") = false, py::arg("justify") = "left", py::arg("vertical_compression") = "medium",
      py::arg("idle_wires") = true, py::arg("with_layout") = true, py::arg("fold") = 80,
      py::arg("initial_state") = false, py::arg("cregbundle") = true,
      py::arg("wire_order") = std::vector<int64_t>());
}

}  // namespace zentrix::bindings
