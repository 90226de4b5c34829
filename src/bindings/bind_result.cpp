/*
 * Binds the simulation Result to Python, held by shared_ptr. Record fields and the dict forms come
 * first, then readouts of the shots and the final state. Readouts are turned into Python objects
 * inside the binding through PythonValue. Those that read the engine do so with the interpreter
 * lock released and take it back before any Python object is made. Several experiment and decimals
 * arguments are accepted and then ignored.
 */
#include <pybind11/complex.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <array>
#include <complex>
#include <new>
#include <string>
#include <utility>

#include "backend/result.hpp"
#include "bindings/registration.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// A readout made a Python object here rather than by the binding's return:
// running out of memory while its values are made is MemoryError (a failed
// conversion of a return value would be TypeError).
template <class Value>
py::object PythonValue(const Value& value) {
  py::object converted = py::cast(value);
  // A null result with a Python error set rethrows that error. A null result without one is
  // treated as lack of memory, and pybind11 raises std::bad_alloc as MemoryError.
  if (converted) return converted;
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  throw std::bad_alloc();
}

// Reads from the result's engine without the interpreter lock: the result
// (held by the call) and its engine record (a shared_ptr it holds under its
// mutex) outlive the read, which touches no Python object and no circuit.
template <class Read>
py::object EngineReadout(Read read) {
  // The lambda runs at once and the release guard lives only inside it, so the lock is held again
  // before PythonValue builds the object. Reversing this would create Python objects without the
  // lock.
  auto value = [&] {
    const py::gil_scoped_release unlocked;
    return read();
  }();
  return PythonValue(value);
}

// A readout's list, typed so that its signature shows what the list holds.
template <class Element>
py::typing::List<Element> TypedList(py::object values) {
  // The list built by PythonValue is moved in, labelled with its element type.
  return py::typing::List<Element>(std::move(values));
}
using ComplexList = py::typing::List<std::complex<double>>;  // a row of the density matrix

py::dict CountsDict(const std::map<std::string, uint64_t>& counts) {
  py::dict dict;
  // std::map keeps its keys in string order, so the dict is filled in sorted order, e.g. "00",
  // "01", "10", "11"; each count is converted through PythonValue.
  for (const auto& [bits, count] : counts) dict[py::str(bits)] = PythonValue(count);
  return dict;
}

py::object RealImaginaryPairs(const std::vector<std::complex<double>>& values) {
  std::vector<std::array<double, 2>> pairs;
  pairs.reserve(values.size());
  // Each complex number becomes a two-element list, so 0.5-0.5i gives [0.5, -0.5].
  for (const auto& value : values) pairs.push_back({value.real(), value.imag()});
  return PythonValue(pairs);
}

py::dict DataDict(const ResultData& gathered) {
  py::dict dict;
  dict["counts"] = CountsDict(gathered.counts);
  // Without an engine record only counts are given. With one, statevector appears only when the
  // result holds one, and the other entries always appear.
  if (!gathered.has_engine) return dict;
  if (gathered.statevector) dict["statevector"] = RealImaginaryPairs(*gathered.statevector);
  dict["probabilities"] = PythonValue(gathered.probabilities);
  dict["amplitudes"] = RealImaginaryPairs(gathered.amplitudes);
  dict["densitymatrix"] = PythonValue(gathered.density_matrix);
  dict["creg"] = gathered.classical_register;
  return dict;
}

py::dict SummaryDict(const ResultSummary& summary) {
  py::dict dict;
  for (const auto& [key, text] : summary.texts) dict[py::str(key)] = text;
  // Set after the texts, so it replaces any text stored under the key "results".
  dict["results"] = PythonValue(summary.results);
  return dict;
}

// The run's record: who ran it, when, whether it succeeded, and its summary.
void RegisterResultRecord(py::class_<Result, std::shared_ptr<Result>>& result) {
  // __len__ is always 1, and data ignores its integer argument.
  result.def(py::init<>())
      .def("__str__", &Result::Text)
      .def("__repr__", &Result::Text)
      .def_readonly("backend_name", &Result::backend_name)
      .def_readonly("backend_version", &Result::backend_version)
      .def_readonly("qobj_id", &Result::qobj_id)
      .def_readonly("job_id", &Result::job_id)
      .def_property_readonly("success", &Result::Success)
      .def_property_readonly("results", &Result::Results)
      .def_readonly("date", &Result::date)
      .def_readonly("status", &Result::status)
      .def_readonly("header", &Result::header)
      .def(
          "to_dict", [](const Result& r) { return SummaryDict(r.to_dict()); },
          "Obtains a Python dictionary of the results")
      .def(
          "data", [](const Result& r, int32_t) { return DataDict(r.data()); }, "Obtains the experiment data")
      .def("__len__", [](const Result&) { return 1; });
}

// What the shots and the final state give.
void RegisterResultReadouts(py::class_<Result, std::shared_ptr<Result>>& result) {
  result
      .def(
          "get_memory", [](const Result& r) { return TypedList<std::string>(PythonValue(r.get_memory())); },
          "Gets a dictionar of the current memory variables")
      .def(
          "get_counts", [](const Result& r) { return CountsDict(r.get_counts()); },
          "Gets the count of the experiment")
      .def(
          "get_statevector",
          [](const Result& r, int32_t, int32_t) {
            return TypedList<std::complex<double>>(PythonValue(r.get_statevector()));
          },
          "Gets the statevector of the referred qubits", py::arg("experiment") = 0, py::arg("decimals") = 0)
      .def(
          "from_dict", [](const Result& r, const py::dict&) { r.from_dict(); }, "Imports a Python dictionary")
      .def(
          "get_pauliexpectationvalue",
          [](const Result& r, const std::string& pauli, const std::vector<uint64_t>& qubits, int32_t, int32_t) {
            return r.get_pauliexpectationvalue(pauli, qubits);
          },
          "Gets the Pauli Expectation Value")
      .def(
          "get_probabilities",
          [](const Result& r, int32_t, int32_t, const std::optional<std::vector<uint64_t>>& qubits) {
            // A qubits_list of None reaches get_probabilities as an empty optional.
            return TypedList<double>(EngineReadout([&] { return r.get_probabilities(qubits); }));
          },
          "Gets the probabilities", py::arg("experiment") = 0, py::arg("decimals") = 0,
          py::arg("qubits_list") = py::none())
      .def(
          "get_densitymatrix",
          [](const Result& r, int32_t, int32_t) {
            // The density matrix is returned as a list of rows, each row a list of complex
            // numbers.
            return TypedList<ComplexList>(EngineReadout([&] { return r.get_densitymatrix(); }));
          },
          "Gets the density matrix", py::arg("experiment") = 0, py::arg("decimals") = 0)
      .def("get_classicalregister", &Result::get_classicalregister, "Gets the classical register")
      .def(
          "get_amplitude",
          [](const Result& r, int32_t, int32_t) {
            return TypedList<std::complex<double>>(EngineReadout([&] { return r.get_amplitude(); }));
          },
          "Returns the amplitude vector")
      .def(
          "get_peakmemorysize", [](const Result& r, int32_t) { return r.get_peakmemorysize(); },
          "Returns the peak data size of the simulation", py::arg("experiment") = 0)
      .def("SaveSystemStateToDiskFile", &Result::SaveSystemStateToDiskFile)
      .def("get_fidelity", &Result::get_fidelity, "Obtains the fidelity of the circuit which is |<0|psi>|^2")
      .def("get_discardedweight", &Result::get_discardedweight,
           "Obtains the weight the cuts discarded, in [0, 1]: 1 - the product over the splits of the share each kept");
}

}  // namespace

void RegisterResult(py::module_& m) {
  py::class_<Result, std::shared_ptr<Result>> result(m, "Result");
  RegisterResultRecord(result);
  RegisterResultReadouts(result);
}

}  // namespace zentrix::bindings
