/*
 * Exposes job handling to Python: the JobV1 class with its status queries, result, cancel and
 * pickling, plus a module-level job_monitor. The two blocking calls, job_monitor and
 * wait_for_final_state, open an interruption scope with RaisePendingSignal and then release the
 * interpreter lock while the work runs.
 */
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>

#include "backend/backend_v2.hpp"
#include "backend/job_v1.hpp"
#include "backend/result.hpp"
#include "bindings/interrupt_check.hpp"
#include "bindings/registration.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/run_interruption.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

void RegisterJobMonitor(py::module_& m) {
  m.def(
      "job_monitor",
      [](const JobV1& job, int32_t interval, bool quiet) {
        // Constructed before unlocked, so it is destroyed after the lock has been taken back;
        // locals are destroyed in reverse order.
        const RunInterruptionScope interruptible(&RaisePendingSignal);
        WorkWithoutLock unlocked;  // the lines are printed with the lock taken back
        MonitorJob(job, interval, quiet);
      },
      "Installs a monitor for the submitted job", py::arg("job"),
        py::arg("interval") = 0, py::arg("quiet") = false);
}

void RegisterJobClass(py::module_& m) {
  // The shared_ptr holder lets methods take self as std::shared_ptr<JobV1> and cast it back to the
  // same Python object, as wait_for_final_state does.
  py::class_<JobV1, std::shared_ptr<JobV1>> job(m, "JobV1");
  job.def(py::init([](const std::string& identifier) { return std::make_shared<JobV1>(identifier); }),
          py::arg())
      .def_readonly("version", &JobV1::version)
      .def_readonly("_async", &JobV1::_async)
      .def_readonly("job_id", &JobV1::job_id)
      .def("__str__", &JobV1::Text)
      .def("__repr__", &JobV1::Text)
      .def("done", &JobV1::Done, "Checks whether the job is done or not")
      .def("running", &JobV1::Running, "Checks whether the job is running or not")
      .def("cancelled", &JobV1::Cancelled, "Checks whether the job is cancelled or not")
      .def("in_final_state", &JobV1::InFinalState, "Checks whether the job is in its final state of execution")
      .def(
          "wait_for_final_state",
          [](const std::shared_ptr<JobV1>& self, double timeout, double wait,
             const std::optional<py::function>& callback) {
            // The callback is held only for the duration of the call; anything
            // but a callable or None is refused before the wait begins.
            py::object job = py::cast(self);
            // Left empty when callback is None, so WaitForFinalState then receives an empty
            // std::function.
            std::function<void(JobStatus)> call;
            if (callback) {
              // Captures callback, self and job by reference, so it may only be run while this
              // frame is live.
              call = [&](JobStatus status) {
                // The callback runs while the lock is released, so it must take the lock back
                // before touching Python objects. It receives the job id as str, the status and
                // the Python job object.
                py::gil_scoped_acquire lock;
                (*callback)(py::str(self->id), status, job);
              };
            }
            const RunInterruptionScope interruptible(&RaisePendingSignal);
            // Other Python threads run while this one waits.
            WorkWithoutLock unlocked;
            WaitForFinalState(*self, timeout, wait, call);
          },
          "Waits for the job's final state", py::arg("timeout") = 0.0, py::arg("wait") = 5.0, py::arg("callback") = py::none())
      .def("submit", [](const JobV1&) { throw NotImplemented("submit"); }, "Submit a new task for execution")
      .def(
          "result",
          [](const JobV1& self) {
            // A null record reaches Python as None, and only a present record warns about
            // truncation.
            std::shared_ptr<Result> result = self.ResultRecord();
            if (result) result->WarnOfTruncation();
            return result;
          },
          "Fetches the result of the experiment")
      .def("cancel", [](JobV1& self) { self.Cancel(); }, "Cancels the Job Id")
      .def("status", &JobV1::Status, "Status of the Job")
      .def("backend", &JobV1::Backend, "Fetches the backend object")
      .def(py::pickle(
          [](const JobV1& self) { return py::make_tuple(self.id, self.Status(), static_cast<bool>(self.waiting)); },
          [](const py::tuple& state) {
            // The state must be the three items made by the pickling function: id, status and
            // waiting flag.
            if (state.size() != 3) throw std::runtime_error("Invalid state information passed!");
            auto restored = std::make_shared<JobV1>(state[0].cast<std::string>());
            restored->SetStatus(state[1].cast<JobStatus>());
            restored->waiting = state[2].cast<bool>();
            return restored;
          }));
}

}  // namespace zentrix::bindings
