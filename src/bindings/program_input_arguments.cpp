/*
 * Reads the program options a caller passes as keyword arguments: "inputs" becomes a list of
 * InputParam, and "quiet" becomes a truth value. A malformed input is refused as RunTimeError with
 * the expected format appended, except that a record without "values" raises Python's KeyError.
 * ApplyProgramFileOptions stores the inputs on the reader and then writes quiet into the
 * process-wide run settings.
 */
#include "bindings/program_input_arguments.hpp"

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/run_settings.hpp"
#include "qasm/openqasm.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// The form the three texts below refuse, said after each of them.
const std::string kInputsFormat =
    " Expected a list of {\"param\": name, \"values\": [value, ...]} dictionaries, for example"
    " inputs=[{\"param\": \"theta\", \"values\": [0.5]}].";
const std::string kInputsMessage = "Unable to process \"inputs\". Please check format." + kInputsFormat;
const std::string kElementMessage =
    "Unable to parse the contained data in \"inputs\". Please check format." + kInputsFormat;
const std::string kParamMessage = "Key value \"param\" not found in \"inputs\"." + kInputsFormat;
const char* const kQuietMessage = "Invalid input for \"quiet\". Try either True or False.";
// Lists nested deeper than this (or holding themselves) are no input values.
constexpr int kMaxValueNesting = 64;

// Depth-first and in order, so values=[1, [2.5, "a"]] gives the texts "1", "2.5", "a"; a list
// holding itself recurses until the nesting limit and is refused.
void Flatten(const py::handle& value, std::vector<std::string>& texts, int depth) {
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    if (depth >= kMaxValueNesting) throw RunTimeError(kElementMessage);
    for (const py::handle item : value) Flatten(item, texts, depth + 1);
    return;
  }
  texts.push_back(py::str(value).cast<std::string>());
}

// Accepts str, bytes and bytearray; bytes are taken as raw bytes without decoding, and any other
// kind is refused like a missing key.
std::string ParamText(const py::dict& record) {
  if (!record.contains("param")) throw RunTimeError(kParamMessage);
  const py::object param = record["param"];
  if (py::isinstance<py::str>(param)) return param.cast<std::string>();
  if (py::isinstance<py::bytes>(param)) return std::string(param.cast<py::bytes>());
  if (PyByteArray_Check(param.ptr()) != 0) {
    return std::string(PyByteArray_AsString(param.ptr()), static_cast<size_t>(PyByteArray_Size(param.ptr())));
  }
  throw RunTimeError(kParamMessage);
}

}  // namespace

std::vector<InputParam> ReadProgramInputs(const py::dict& kwargs) {
  std::vector<InputParam> inputs;
  if (!kwargs.contains("inputs")) return inputs;
  py::list list;
  try {
    const py::object value = kwargs["inputs"];
    // A tuple, generator or other iterable is copied into a new list, while a non-iterable fails
    // here and becomes the inputs message.
    list = py::isinstance<py::list>(value) ? py::reinterpret_borrow<py::list>(value) : py::list(value);
  } catch (const py::error_already_set&) {
    throw RunTimeError(kInputsMessage);
  }
  for (const py::handle element : list) {
    py::dict record;
    try {
      // A non-dict element converts if it is a mapping or a sequence of key/value pairs, as in
      // [("param", "theta"), ("values", [0.5])].
      record = py::isinstance<py::dict>(element) ? py::reinterpret_borrow<py::dict>(element)
                                                 : py::dict(py::reinterpret_borrow<py::object>(element));
    } catch (const py::error_already_set&) {
      throw RunTimeError(kElementMessage);
    }
    InputParam input;
    input.param = ParamText(record);
    if (!record.contains("values")) {
      PyErr_SetObject(PyExc_KeyError, py::str("values").ptr());
      throw py::error_already_set();
    }
    Flatten(record["values"], input.values, 0);
    inputs.push_back(std::move(input));
  }
  return inputs;
}

// None and absence read as false, a bool as itself, and any other number by its truth (0 false, 2
// true); texts and non-numbers are refused.
bool ReadQuietKeyword(const py::dict& kwargs) {
  if (!kwargs.contains("quiet")) return false;
  const py::object value = kwargs["quiet"];
  if (value.is_none()) return false;
  if (PyBool_Check(value.ptr()) != 0) return value.ptr() == Py_True;
  if (PyNumber_Check(value.ptr()) == 0 || PyUnicode_Check(value.ptr()) != 0) throw RunTimeError(kQuietMessage);
  const int truth = PyObject_IsTrue(value.ptr());
  // A negative result means the object's truth test raised; that error is cleared and replaced by
  // the quiet message.
  if (truth < 0) {
    PyErr_Clear();
    throw RunTimeError(kQuietMessage);
  }
  return truth == 1;
}

void ApplyProgramFileOptions(OpenQASM& reader, const py::dict& kwargs) {
  // The inputs are stored on the reader before quiet is read, so a refused quiet still leaves the
  // new inputs in place.
  reader.inputs = ReadProgramInputs(kwargs);
  const bool quiet = ReadQuietKeyword(kwargs);
  ProcessRunSettings().Update([quiet](RunSettings& settings) { settings.quiet = quiet; });
}

}  // namespace zentrix::bindings
