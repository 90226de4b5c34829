/*
 * Turns the positional tuple and keyword dictionary of a Python run call into a RunRequest.
 * ParseRunOptions first warns once per unrecognised keyword, then starts from a RunRequest whose
 * double_precision comes from DoublePrecisionEnabled. It reads up to eleven positional places and
 * then the keywords, so a keyword given alongside its positional place wins. Positional places are
 * type-tested exactly before conversion, while keywords use the binding library's implicit
 * conversion, and every failure raises RunTimeError with that option's own message. The request is
 * a local, so a caller that sees an exception gets no partly filled request.
 */
#include "bindings/run_option_arguments.hpp"

#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <string>
#include <cctype>

#include "bindings/program_input_arguments.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/finite_values.hpp"
#include "qasm/openqasm.hpp"
#include "foundation/run_settings.hpp"
#include "foundation/text_formatting.hpp"
#include "foundation/thread_counts.hpp"

namespace py = pybind11;

namespace zentrix::bindings {

namespace {

// Shared by place 0, the shots keyword and CheckedShots, so every way of giving a bad shot count
// raises the same text.
const char* const kShotsMessage = "Invalid input for \"shots\". Try with an integer > 1.";

// Every keyword ReadKeywords reads, in its order.
constexpr std::array<const char*, 16> kRunKeywords{
    "shots", "mode", "performance", "quiet", "defaults", "generate_amplitude", "file", "transfer_to_cpu",
    "threshold", "max_threads", "precision", "global_phase", "final_layout", "guide", "OpenQASM", "inputs",
};

// A keyword run() does not read would otherwise leave the run on its defaults unnoticed
// (a typo such as shot=1000): one UserWarning per such keyword.
void WarnOfUnknownKeywords(const py::dict& kwargs) {
  for (const auto& item : kwargs) {
    // The key is turned into text with str(), so a non-string key is compared and reported by its
    // text form.
    const std::string key = py::str(item.first);
    // A linear search over the sixteen names that is case-sensitive, so Shots=10 draws a warning
    // and then has no effect.
    const bool known = std::any_of(kRunKeywords.begin(), kRunKeywords.end(),
                                   [&](const char* name) { return key == name; });
    if (known) continue;
    std::string names;
    // Joins the names with ", "; the separator is left out only while names is still empty, that
    // is, before the first name.
    for (const char* name : kRunKeywords) names += std::string(names.empty() ? "" : ", ") + name;
    const std::string text = "run() ignores the unknown keyword \"" + key + "\"; its options are: " + names + ".";
    // PyErr_WarnEx returns nonzero when a warnings filter turns the warning into an exception;
    // rethrowing error_already_set lets that exception reach the caller instead of being dropped.
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
  }
}

// bool is a subclass of int in Python, so True and False pass this test and convert to 1 and 0.
bool IsInteger(const py::handle& value) { return py::isinstance<py::int_>(value); }
// Only the two bool objects pass; 0 and 1 are refused wherever this test is used.
bool IsExactBool(const py::handle& value) { return PyBool_Check(value.ptr()) != 0; }
bool IsText(const py::handle& value) { return py::isinstance<py::str>(value); }

// A positional place: the type test and its message; the conversion is the binding library's.
template <class T, class Test>
T Place(const py::tuple& args, size_t index, Test test, const char* message) {
  // The test runs before the cast, so a float given for shots, for instance, raises the option's
  // message rather than a conversion error.
  py::handle value = args[index];
  if (!test(value)) throw RunTimeError(message);
  return value.cast<T>();
}

// A keyword's implicit conversion; any failure raises the keyword's message.
template <class T>
T Keyword(const py::handle& value, const std::string& message) {
  // py::cast converts implicitly, and both of the binding library's failure kinds are caught so
  // that any refusal surfaces as the keyword's own message.
  try {
    return py::cast<T>(value);
  } catch (const py::cast_error&) {
  } catch (const py::error_already_set&) {
  }
  throw RunTimeError(message);
}

// Zero passes and only negatives are refused; the check comes before the widening to uint64_t, so
// -1 cannot wrap to a huge count.
uint64_t CheckedShots(int32_t shots) {
  if (shots < 0) throw RunTimeError(kShotsMessage);
  return static_cast<uint64_t>(shots);
}

std::string MaxThreadsMessage() {
  // The bound only appears in the message: the hardware thread count minus two, kept within 1..10,
  // so 16 threads give 10 and 2 threads give 1.
  const int64_t bound = std::clamp<int64_t>(HardwareThreadCount() - 2, 1, 10);
  return "Invalid input for \"max_threads\". Try with an integer 1 or an integer less than " + std::to_string(bound);
}

// Places are read in a fixed order: shots, sync, performance, quiet, defaults, generate_amplitude,
// file, transfer_to_cpu, threshold, max_threads, double precision. Each is read only when the
// tuple is long enough, and places past the eleventh are not read.
void ReadPositional(const py::tuple& args, RunRequest& options) {
  const size_t n = args.size();
  if (n > 0) options.shots = CheckedShots(Place<int32_t>(args, 0, IsInteger, kShotsMessage));
  if (n > 1) {
    options.sync = Place<bool>(args, 1, IsExactBool,
                               "Invalid input for \"sync_mode\" of operation. Try with \"True\" or \"False\" value.");
  }
  if (n > 2) {
    // The positional performance is an integer 0..11 cast straight to PerformanceMode, unlike the
    // keyword form, which takes a name; 12 or -1 is refused.
    const char* message = "Invalid input for \"Performance\". Try with an integer value between 0 and 11.";
    py::handle value = args[2];
    if (!IsInteger(value)) throw RunTimeError(message);
    const auto mode = value.cast<int64_t>();
    if (mode < 0 || mode > 11) throw RunTimeError(message);
    options.performance = static_cast<PerformanceMode>(mode);
    // performance_given records that a mode was chosen, separately from the value itself.
    options.performance_given = true;
  }
  if (n > 3) options.quiet = Place<bool>(args, 3, IsExactBool, "Invalid input for \"quiet\". Try either \"True\" or \"False\".");
  if (n > 4) {
    options.defaults = Place<bool>(args, 4, IsExactBool, "Invalid input for \"defaults\". Try either \"True\" or \"False\".");
  }
  if (n > 5) {
    options.generate_amplitude = Place<bool>(args, 5, IsExactBool,
                                             "Invalid input for \"generate_amplitude\". Try either \"True\" or \"False\".");
  }
  if (n > 6) options.file = Place<std::string>(args, 6, IsText, "Invalid input for \"file\". Try with a filename.");
  if (n > 7) {
    options.transfer_to_cpu = Place<bool>(args, 7, IsExactBool,
                                          "Invalid input for \"transfer_to_cpu\". Try either \"True\" or \"False\".");
  }
  if (n > 8) {
    options.threshold = Place<int32_t>(args, 8, IsInteger, "Invalid input for \"threshold\". Try a value greater than 2.");
  }
  if (n > 9) {
    options.max_threads =
        Place<int32_t>(args, 9, IsInteger, "Invalid input for \"max_threads\". Try a value greater than 1.");
  }
  if (n > 10) {
    options.double_precision = Place<bool>(args, 10, IsExactBool,
                                           "Invalid input for \"is_double_precision\". Try either \"True\" or \"False\".");
  }
}

// How the run goes: shots, mode, accuracy, output and threads.
void ReadHowToRunKeywords(const py::dict& kwargs, RunRequest& options) {
  const auto given = [&](const char* key) { return kwargs.contains(key); };
  // The shots keyword goes through CheckedShots as well, so shots=-5 fails with the same message
  // as a negative first place.
  if (given("shots")) options.shots = CheckedShots(Keyword<int32_t>(kwargs["shots"], kShotsMessage));
  if (given("mode")) {
    const std::string message = "Invalid input for \"mode\". Try either \"async\" or \"sync\".";
    // Upper-casing first makes the comparison ignore case, so "Sync" and "async" both pass.
    const std::string mode = UpperCase(Keyword<std::string>(kwargs["mode"], message));
    if (mode != "SYNC" && mode != "ASYNC") throw RunTimeError(message);
    options.sync = mode == "SYNC";
  }
  if (given("performance")) {
    const std::string message =
        "Invalid input for \"performance\". Try one of - \"HighestEfficiency\", \"BalancedAccuracy\", "
        "\"HighestAccuracy\", or , \"Automatic\".";
    py::handle value = kwargs["performance"];
    // Only str or bytes reach conversion; the name is upper-cased and looked up with
    // PerformanceModeFromName, and an empty result is refused.
    if (!IsText(value) && !py::isinstance<py::bytes>(value)) throw RunTimeError(message);
    const auto mode = PerformanceModeFromName(UpperCase(Keyword<std::string>(value, message)));
    if (!mode) throw RunTimeError(message);
    options.performance = *mode;
    options.performance_given = true;
  }
  // Each flag builds its message from its own key, so the text names the keyword that failed.
  const auto flag = [&](const char* key, bool& target) {
    if (given(key)) {
      target = Keyword<bool>(kwargs[key], std::string("Invalid input for \"") + key + "\". Try either True or False.");
    }
  };
  flag("quiet", options.quiet);
  flag("defaults", options.defaults);
  flag("generate_amplitude", options.generate_amplitude);
  if (given("file")) options.file = Keyword<std::string>(kwargs["file"], "Invalid input for \"file\". Try with a filename.");
  flag("transfer_to_cpu", options.transfer_to_cpu);
  if (given("threshold")) {
    options.threshold = Keyword<int64_t>(kwargs["threshold"], "Invalid input for \"threshold\". Try with an integer > 8.");
  }
  // The value is only converted here; the message carries the computed thread bound.
  if (given("max_threads")) options.max_threads = Keyword<int32_t>(kwargs["max_threads"], MaxThreadsMessage());
  if (given("precision")) {
    const std::string message = "Invalid input for \"precision\". Try either \"single\" or \"double\".";
    // The precision keyword overrides both place 10 and the DoublePrecisionEnabled starting value.
    const std::string precision = UpperCase(Keyword<std::string>(kwargs["precision"], message));
    if (precision != "SINGLE" && precision != "DOUBLE") throw RunTimeError(message);
    options.double_precision = precision == "DOUBLE";
  }
}

// What the run takes beside the circuit: its phase, layout, guide and program.
void ReadRunInputKeywords(const py::dict& kwargs, RunRequest& options) {
  const auto given = [&](const char* key) { return kwargs.contains(key); };
  if (given("global_phase")) {
    options.global_phase =
        Keyword<double>(kwargs["global_phase"], "Invalid input for \"global_phase\". Try with a floating point value.");
    // Any value the binding library converts to double is accepted and then handed to
    // RequireFinite under the run() name.
    RequireFinite("run", ArgumentPhrase("global_phase"), *options.global_phase);
  }
  if (given("final_layout")) {
    options.final_layout = Keyword<std::vector<int64_t>>(
        kwargs["final_layout"], "Invalid input for \"final_layout\". Try with an integer vector.");
  }
  if (given("guide")) {
    const std::string message = "Invalid input for \"guide\". Try bitstrings of 0s and 1s.";
    // A str is itself a sequence of strings and would convert to one entry per character, so text
    // is refused before the vector conversion.
    if (IsText(kwargs["guide"])) throw RunTimeError(message);
    options.guide = Keyword<std::vector<std::string>>(kwargs["guide"], message);
  }
  // OpenQASM=None and inputs=None count as not given and leave the request's own values.
  if (given("OpenQASM") && !kwargs["OpenQASM"].is_none()) {
    options.program = Keyword<std::shared_ptr<OpenQASM>>(kwargs["OpenQASM"], "Invalid input for \"OpenQASM\".");
  }
  if (given("inputs") && !kwargs["inputs"].is_none()) {
    // ReadProgramInputs reads from the whole keyword dictionary; its results are moved onto the
    // end of options.inputs, after any entries already there.
    std::vector<InputParam> inputs = ReadProgramInputs(kwargs);
    options.inputs.insert(options.inputs.end(), std::make_move_iterator(inputs.begin()),
                          std::make_move_iterator(inputs.end()));
  }
}

void ReadKeywords(const py::dict& kwargs, RunRequest& options) {
  // The how-to-run keywords are read before the run inputs, so a bad mode is reported ahead of a
  // bad global_phase.
  ReadHowToRunKeywords(kwargs, options);
  ReadRunInputKeywords(kwargs, options);
}

}  // namespace

RunRequest ParseRunOptions(const py::tuple& args, const py::dict& kwargs) {
  // Warnings come first, so an unknown keyword is reported even when a later value raises.
  WarnOfUnknownKeywords(kwargs);
  RunRequest options;
  // The precision default is set before both reads, and either of them may override it.
  options.double_precision = DoublePrecisionEnabled;
  ReadPositional(args, options);
  ReadKeywords(kwargs, options);
  return options;
}

}  // namespace zentrix::bindings
