/*
 * Exposes the backend, provider and qubit-properties classes to Python. run has two overloads: a
 * circuit, or an OpenQASM file path. Both parse options the same way and warn of truncation after
 * a synchronous run. A circuit run is prepared while the interpreter lock is held. It is then
 * either queued or run with the lock released and Ctrl-C checks active. Pickling keeps only a
 * backend's qubit count, next job number and output file; a provider keeps nothing. An exit hook
 * stops every live backend.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>

#include "backend/backend_v2.hpp"
#include "backend/job_v1.hpp"
#include "backend/options.hpp"
#include "backend/result.hpp"
#include "backend/zentrix_provider.hpp"
#include "bindings/interrupt_check.hpp"
#include "bindings/registration.hpp"
#include "bindings/run_option_arguments.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/run_interruption.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// qubit_properties returns these fixed values for any qubit index.
struct QubitProperties {
  double t1 = 1.0;
  double t2 = 1.0;
  double frequency = 2.5e9;
};

std::string BackendText(const BackendV2& backend) {
  return "Backend(backend_name = " + backend.name + ",backend_version = " + backend.backend_version +
         ",online_date = " + backend.online_date + ",num_qubits = " + std::to_string(backend.num_qubits) + ")";
}

// Right after a run, with the lock: the warning is Python's.
void WarnOfTruncation(const JobV1& job) {
  // When the job has no result record nothing is warned.
  if (const std::shared_ptr<Result> result = job.ResultRecord()) result->WarnOfTruncation();
}

std::shared_ptr<JobV1> RunCircuit(BackendV2& backend, QuantumCircuit* circuit, const py::args& args,
                                  const py::kwargs& kwargs) {
  // The qc argument accepts None, so None arrives here and gets this message instead of an
  // overload TypeError.
  if (circuit == nullptr) throw RunTimeError("Invalid object passed for QuantumCircuit.\n");
  const RunRequest request = ParseRunOptions(args, kwargs);
  // Prepared with the lock: the job's copy of the circuit is taken while no
  // other Python thread can change it.
  std::shared_ptr<JobV1> job = backend.PrepareRun(*circuit, request);
  // An asynchronous job is returned at once, without a truncation warning, since it has not run
  // yet.
  if (!request.sync) return backend.EnqueueJob(std::move(job));
  {
    // Locals are destroyed in reverse order. unlocked retakes the interpreter lock before the
    // interruption scope ends, so RaisePendingSignal is never the last thing to run without the
    // lock.
    const RunInterruptionScope interruptible(&RaisePendingSignal);
    WorkWithoutLock unlocked;
    job = backend.RunSync(std::move(job));
  }
  // Runs after the lock is retaken, because the warning is raised through Python.
  WarnOfTruncation(*job);
  return job;
}

std::shared_ptr<JobV1> RunFile(BackendV2& backend, const std::string& qasm_file, const py::args& args,
                               const py::kwargs& kwargs) {
  const RunRequest request = ParseRunOptions(args, kwargs);
  // The reader is given its own interrupt test alongside the run's interruption callback, so
  // Ctrl-C can stop the program while it is being read as well as while it runs.
  FileRunHooks hooks;
  hooks.interruption = &RaisePendingSignal;
  hooks.reader_interrupt = PythonInterruptPending;
  std::shared_ptr<JobV1> job = TranslateInterrupt([&] { return backend.RunFile(qasm_file, request, hooks); });
  WarnOfTruncation(*job);
  return job;
}

const char* const kRunDoc = R"(Runs a circuit and returns its job.

Keyword options (default, meaning):
  shots=1                 how many times the circuit runs
  mode="sync"             "sync" runs now; "async" queues the job and returns at once
                          (job.result() does not wait: use job.wait_for_final_state())
  precision=current       "single" or "double"; also the precision of circuits built afterwards
  performance="Automatic" bond cap rule: "HighestEfficiency", "BalancedAccuracy", "HighestAccuracy",
                          "Automatic", "Liberal", "Standard", "Fixed_128" ... "Fixed_2048", "Custom"
  threshold=64            the bond cap of performance="Custom" (0 or less means 64)
  defaults=True           Jacobi SVD for every split; False allows divide and conquer
  max_threads=10          threads of the run (at most the machine's threads minus 2, and 24)
  quiet=True              False prints a progress line per instruction (synchronous runs)
  file=""                 appends each shot's bits to this file
  generate_amplitude=False  with file, each line also carries the outcome's amplitude
  transfer_to_cpu=True    GPU backends hand the state to the CPU engine at the first measurement
  global_phase=(kept)     the run uses this global phase; the circuit keeps its own
  final_layout=[]         a final permutation of the qubits
  guide=[]                one bit string per shot fixing the measurement outcomes
  OpenQASM=None           an OpenQASM reader whose program the circuit carries: counts then show
                          its output bit registers
  inputs=None             program inputs of an OpenQASM 3 file ([{"param": name, "values": [...]}])
run(qasm_file, ...) runs an OpenQASM 2.0 or 3 file; a program that reads measured values runs
shot by shot (always synchronously).
The first eleven may be given by position: shots, sync_mode, performance (0-11), quiet, defaults,
generate_amplitude, file, transfer_to_cpu, threshold, max_threads, is_double_precision.
An unknown keyword is ignored with a UserWarning. Ctrl-C stops a synchronous run with KeyboardInterrupt.)";

BackendRequest ReadBackendRequest(const std::string& name, const py::kwargs& kwargs) {
  BackendRequest request;
  request.name = name;
  // A precision value that is not a str gets the same message GetBackend uses for an unknown word.
  if (kwargs.contains("precision")) {
    try {
      request.precision = py::cast<std::string>(kwargs["precision"]);
    } catch (const py::cast_error&) {
      throw RunTimeError("Invalid input for \"precision\". Try either \"single\" or \"double\".");
    }
  }
  if (kwargs.contains("gpu")) {
    py::handle gpu = kwargs["gpu"];
    // bool is a subclass of int in Python, so gpu=True passes this check and is read as device 1.
    if (!py::isinstance<py::int_>(gpu)) throw RunTimeError("Invalid input for \"gpu\". Try with an integer > 8.");
    request.gpu = gpu.cast<int64_t>();
  }
  return request;
}

void RegisterQubitProperties(py::module_& m) {
  py::class_<QubitProperties>(m, "QubitProperties")
      .def(py::init([](double t1, double t2, double frequency) { return QubitProperties{t1, t2, frequency}; }),
           py::arg(), py::arg(), py::arg())
      .def_readonly("t1", &QubitProperties::t1)
      .def_readonly("t2", &QubitProperties::t2)
      .def_readonly("frequency", &QubitProperties::frequency)
      .def(py::pickle([](const QubitProperties& p) { return py::make_tuple(p.t1, p.t2, p.frequency); },
                      [](const py::tuple& state) {
                        // A state tuple shorter than three items raises IndexError here rather
                        // than a custom message.
                        QubitProperties p;
                        p.t1 = state[0].cast<double>();
                        p.t2 = state[1].cast<double>();
                        p.frequency = state[2].cast<double>();
                        return p;
                      }));
}

void RegisterBackend(py::module_& m) {
  py::class_<BackendV2, std::shared_ptr<BackendV2>> backend(m, "BackendV2");
  // Overloads are tried in order. A str argument fails the circuit overload's conversion and
  // reaches RunFile.
  backend.def(py::init(&BackendV2::Make))
      .def("__str__", &BackendText)
      .def("__repr__", &BackendText)
      .def_readonly("version", &BackendV2::version)
      .def_readonly("dt", &BackendV2::dt)
      .def_readonly("dtm", &BackendV2::dtm)
      .def_readonly("max_circuits", &BackendV2::max_circuits)
      .def_readonly("num_qubits", &BackendV2::num_qubits)
      .def_readonly("name", &BackendV2::name)
      .def_readonly("description", &BackendV2::description)
      .def_readonly("online_date", &BackendV2::online_date)
      .def_readonly("backend_version", &BackendV2::backend_version)
      .def_readonly("coupling_map", &BackendV2::coupling_map)
      .def_readonly("_basis_gates", &BackendV2::_basis_gates)
      .def("_default_options", [](const BackendV2&) { return Options::DefaultRunOptions(); })
      .def("qubit_properties", [](const BackendV2&, int32_t) { return QubitProperties{}; }, py::arg())
      .def("get_coupling_map", [](const BackendV2&, int32_t n) { return AllToAllCouplingMap(n); }, py::arg())
      .def(py::pickle(
          [](const BackendV2& self) {
            // The stop flag is always saved as false; next_job_number is atomic, so load() reads
            // its current value.
            return py::make_tuple(self.num_qubits, self.next_job_number.load(), self.output_file, false);
          },
          [](const py::tuple& state) {
            // Validated before a worker starts; a stop flag of true is ignored.
            if (state.size() != 4) throw std::runtime_error("Invalid state information passed!");
            // Only these three fields come from the state; every other field keeps whatever Make
            // gives a new backend.
            const auto qubits = state[0].cast<int32_t>();
            const auto next = state[1].cast<int32_t>();
            const auto file = state[2].cast<std::string>();
            (void)state[3].cast<bool>();
            auto restored = BackendV2::Make();
            restored->num_qubits = qubits;
            restored->next_job_number = next;
            restored->output_file = file;
            return restored;
          }))
      .def("run", &RunCircuit, kRunDoc, py::arg("qc").none(true))
      .def("run", &RunFile, py::arg("qasm_file"));
}

void RegisterProvider(py::module_& m) {
  // A provider holds no state. Unpickling runs the constructor again, which rewrites the process
  // thread settings and creates a new default telemetry reporter.
  py::class_<ZentrixProvider, std::shared_ptr<ZentrixProvider>>(m, "ZentrixProvider")
      .def(py::init([] { return std::make_shared<ZentrixProvider>(); }))
      .def("__str__", &ZentrixProvider::Text)
      .def("__repr__", &ZentrixProvider::Text)
      .def(
          "backends", [](const ZentrixProvider&, const std::string&, const py::kwargs&) { return ZentrixProvider::Backends(); },
          "Get the list of supported backends", py::arg("name") = "")
      .def(
          "get_backend",
          [](ZentrixProvider& self, const std::string& name, const py::kwargs& kwargs) {
            // With the default empty name the request resolves to catalogue row 0.
            return self.GetBackend(ReadBackendRequest(name, kwargs));
          },
          "Get the backend", py::arg("name") = "")
      .def(py::pickle([](const ZentrixProvider&) { return py::tuple(); },
                      [](const py::tuple& state) {
                        if (!state.empty()) throw std::runtime_error("Invalid state information passed!");
                        return std::make_shared<ZentrixProvider>();
                      }));
}

}  // namespace

void RegisterBackendClasses(py::module_& m) {
  RegisterQubitProperties(m);
  RegisterBackend(m);
  RegisterProvider(m);
  // At interpreter exit: every live backend finishes its current job, its
  // queued jobs become CANCELLED and its worker is joined.
  py::module_::import("atexit").attr("register")(py::cpp_function([] {
    // Runs once at interpreter exit for each backend still alive at that point.
    for (const auto& live : BackendV2::LiveBackends()) live->StopAndCancelQueued();
  }));
}

}  // namespace zentrix::bindings
